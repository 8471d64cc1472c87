#!/usr/bin/env python3
"""Writes the soak scenario (stdout) and its plan (the file named by --plan):
what was scripted, for the log check to compare against.

  failed state, utility running   retries at cycles 10, 20, ... 1000
  failed state, utility stopped   retries at cycles 1010, 1020, ... 2000
  connected                       the retry at cycle 2010 succeeds; then
                                  camera toggles at irregular gaps (some
                                  two in one dispatch, some long stretches
                                  off or on), re-centre events, irregular
                                  clock advances; quit at the last cycle
  resources                       sampled through each phase

Usage: make_soak_scenario.py --cycles N --start-tick T --plan FILE > SCENARIO
"""
import argparse
import sys

RETRIES = 100          # failed retries in each failed phase
TOGGLES = 1001         # odd: control ends off, the item reads Enable
CONNECT_CYCLE = 2010
MIN_CYCLES = 60000


class ParkMiller:
    """0 .. m-1, the same every run."""

    def __init__(self, seed=20240229):
        self.seed = seed

    def below(self, m):
        self.seed = (self.seed * 16807) % 2147483647
        return self.seed % m


def scenario(cycles, start_tick):
    """The scenario's lines and the plan's lines."""
    if cycles < MIN_CYCLES:
        raise ValueError(f"at least {MIN_CYCLES} cycles")
    rnd = ParkMiller().below
    out = [f"# Generated soak scenario: {cycles} cycles from tick {start_tick}",
           f"sim clock {start_tick}",
           "headset period 30",
           "headset attitude 0.25 -0.125 0.0625",
           "headset new" + " null" * (2 * RETRIES + 1) + " object"]  # start, then every failed retry

    out.append("sim at 0 start_utility @UTILITY@\\plain\\Halvex.exe")
    out += [f"sim at {10 * i} event 0 0 0" for i in range(1, RETRIES + 1)]
    out.append(f"sim at {10 * RETRIES + 1} stop_utility")
    out += [f"sim at {10 * RETRIES + 10 * i} event 0 0 0" for i in range(1, RETRIES + 1)]
    out.append(f"sim at {CONNECT_CYCLE} event 0 0 0")

    # Camera toggles; state on at connect.
    c, n, on, k = CONNECT_CYCLE + 20, 0, True, 1
    while n < TOGGLES:
        times = 2 if k % 40 == 0 and TOGGLES - n >= 2 else 1
        for _ in range(times):
            out.append(f"sim at {c} event 1 3 0")
            n += 1
            on = not on
        if k % 97 == 0:
            c += 2000 + rnd(500) if on else 800 + rnd(1000)  # longer than a keep-alive period
        else:
            c += 1 + rnd(150)
        k += 1
    if c >= cycles - 100:
        raise ValueError(f"toggles do not fit in {cycles} cycles")

    # Re-centre events: data 0 re-centres, data 1 is ignored.
    recenters = ignored = 0
    c = CONNECT_CYCLE + 490
    while c + 3 < cycles:
        out.append(f"sim at {c} event 1 2 0")
        recenters += 1
        out.append(f"sim at {c + 3} event 1 2 1")
        ignored += 1
        c += 997

    # Clock advances on top of the 20 ms sleeps: mostly whole cycles (so the
    # time since a keep-alive can land on the threshold exactly), now and
    # then an odd amount or nearly a whole keep-alive half-period.
    j = 0
    for c in range(CONNECT_CYCLE + 30, cycles, 61):
        j += 1
        amount = 20 * rnd(5)
        if j % 30 == 0:
            amount = 1 + rnd(37)
        if j % 25 == 0:
            amount = 14990 + rnd(20) if j % 50 == 0 else 14980
        if amount > 0:
            out.append(f"sim at {c} advance {amount}")

    # Resource samples: start, then windows each judged against its first sample.
    out.append("sim at 5 resources")
    out += [f"sim at {c} resources" for c in range(105, 10 * RETRIES, 100)]
    out.append(f"sim at {10 * RETRIES} resources")
    out += [f"sim at {c} resources" for c in range(10 * RETRIES + 105, 20 * RETRIES, 100)]
    out.append(f"sim at {20 * RETRIES} resources")
    out.append(f"sim at {CONNECT_CYCLE + 490} resources")
    out += [f"sim at {c} resources" for c in range(10000, cycles + 1, 5000)]
    if (cycles - 10000) % 5000 != 0:
        out.append(f"sim at {cycles} resources")
    out.append(f"sim at {cycles} quit")

    plan = [f"cycles {cycles}", f"toggles {TOGGLES}", f"retries_utility {RETRIES}", f"retries_plain {RETRIES}",
            f"recenters {recenters}", f"recenters_ignored {ignored}",
            f"window 105 {10 * RETRIES}", f"window {10 * RETRIES + 105} {20 * RETRIES}", f"window 10000 {cycles}"]
    return out, plan


def main(argv):
    parser = argparse.ArgumentParser(description="Write the soak scenario and its plan.")
    parser.add_argument("--cycles", type=int, required=True)
    parser.add_argument("--start-tick", type=int, required=True)
    parser.add_argument("--plan", required=True, help="file for the plan")
    args = parser.parse_args(argv)
    try:
        lines, plan = scenario(args.cycles, args.start_tick)
    except ValueError as e:
        print(f"make_soak_scenario: {e}", file=sys.stderr)
        return 2
    with open(args.plan, "w") as f:
        f.write("".join(p + "\n" for p in plan))
    sys.stdout.write("".join(line + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
