# Writes the soak scenario (stdout) and its plan (the file named by plan):
# what was scripted, for the log check to compare against.
#
#   failed state, utility running   retries at cycles 10, 20, ... 1000
#   failed state, utility stopped   retries at cycles 1010, 1020, ... 2000
#   connected                       the retry at cycle 2010 succeeds; then
#                                   camera toggles at irregular gaps (some
#                                   two in one dispatch, some long stretches
#                                   off or on), re-centre events, irregular
#                                   clock advances; quit at the last cycle
#   resources                       sampled through each phase
# Usage: awk -v cycles=N -v start_tick=T -v plan=FILE -f make_soak_scenario.awk
function rnd(m) {  # 0 .. m-1, Park-Miller, the same every run
    seed = (seed * 16807) % 2147483647
    return seed % m
}
BEGIN {
    seed = 20240229
    retries = 100          # failed retries in each failed phase
    toggles = 1001         # odd: control ends off, the item reads Enable
    connect_cycle = 2010
    if (cycles < 60000) { print "make_soak_scenario: at least 60000 cycles" > "/dev/stderr"; exit 2 }

    print "# Generated soak scenario: " cycles " cycles from tick " start_tick
    print "sim clock " start_tick
    print "headset period 30"
    print "headset attitude 0.25 -0.125 0.0625"
    line = "headset new"
    for (i = 0; i <= 2 * retries; i++) line = line " null"  # start, then every failed retry
    print line " object"

    print "sim at 0 start_utility @UTILITY@\\plain\\Halvex.exe"
    for (i = 1; i <= retries; i++) print "sim at " 10 * i " event 0 0 0"
    print "sim at " 10 * retries + 1 " stop_utility"
    for (i = 1; i <= retries; i++) print "sim at " 10 * retries + 10 * i " event 0 0 0"
    print "sim at " connect_cycle " event 0 0 0"

    # Camera toggles; state on at connect.
    c = connect_cycle + 20; n = 0; on = 1
    for (k = 1; n < toggles; k++) {
        times = (k % 40 == 0 && toggles - n >= 2) ? 2 : 1
        for (t = 0; t < times; t++) { print "sim at " c " event 1 3 0"; n++; on = !on }
        if (k % 97 == 0) c += on ? 2000 + rnd(500) : 800 + rnd(1000)  # longer than a keep-alive period
        else c += 1 + rnd(150)
    }
    if (c >= cycles - 100) { print "make_soak_scenario: toggles do not fit in " cycles " cycles" > "/dev/stderr"; exit 2 }

    # Re-centre events: data 0 re-centres, data 1 is ignored.
    recenters = 0; ignored = 0
    for (c = connect_cycle + 490; c + 3 < cycles; c += 997) {
        print "sim at " c " event 1 2 0"; recenters++
        print "sim at " c + 3 " event 1 2 1"; ignored++
    }

    # Clock advances on top of the 20 ms sleeps: mostly whole cycles (so the
    # time since a keep-alive can land on the threshold exactly), now and
    # then an odd amount or nearly a whole keep-alive half-period.
    j = 0
    for (c = connect_cycle + 30; c < cycles; c += 61) {
        j++
        amount = 20 * rnd(5)
        if (j % 30 == 0) amount = 1 + rnd(37)
        if (j % 25 == 0) amount = (j % 50 == 0) ? 14990 + rnd(20) : 14980
        if (amount > 0) print "sim at " c " advance " amount
    }

    # Resource samples: start, then windows each judged against its first sample.
    print "sim at 5 resources"
    for (c = 105; c < 10 * retries; c += 100) print "sim at " c " resources"
    print "sim at " 10 * retries " resources"
    for (c = 10 * retries + 105; c < 20 * retries; c += 100) print "sim at " c " resources"
    print "sim at " 20 * retries " resources"
    print "sim at " connect_cycle + 490 " resources"
    for (c = 10000; c <= cycles; c += 5000) print "sim at " c " resources"
    if ((cycles - 10000) % 5000 != 0) print "sim at " cycles " resources"
    print "sim at " cycles " quit"

    print "cycles " cycles > plan
    print "toggles " toggles > plan
    print "retries_utility " retries > plan
    print "retries_plain " retries > plan
    print "recenters " recenters > plan
    print "recenters_ignored " ignored > plan
    print "window 105 " 10 * retries > plan
    print "window " 10 * retries + 105 " " 20 * retries > plan
    print "window 10000 " cycles > plan
}
