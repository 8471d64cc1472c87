# Checks the call log of a soak run against the program's rules and the
# scenario's plan, and prints the figures.
#
# The virtual clock is replayed from the log (start tick, every logged sleep
# and advance), so each cycle's tick is known without the program's help.
# Checked:
#   - cycles numbered 1..N, exit 0, no crash, timeout or stand-in complaint;
#   - a poll and a camera update in exactly the cycles with a headset and
#     camera control on;
#   - keep-alives: in every cycle with a poll, a keep-alive goes out exactly
#     when the time since the last one, as a 32-bit unsigned difference, is
#     greater than half the period (so never early, never a cycle late), and
#     at least one interval spans the tick counter's wrap;
#   - the menu replayed from its add and delete calls: no item added twice
#     or deleted when absent, each retry item worded for whether the utility
#     runs, each re-added toggle item naming the action it would take, and
#     at the end exactly the reset item and the toggle item; notification
#     groups replayed the same way;
#   - retries, toggles and re-centres as planned;
#   - handles and memory: within each window of the plan no sample above the
#     window's first by more than the allowance.
# Usage: awk -v plan=FILE -v start_tick=T -v keys=K -v allow_handles=H -v allow_private=P
#            -v allow_heap=B -v allow_working_set=W -f check_soak.awk CALL_LOG
function fail(text) {
    failures++
    if (failures <= 20) print "FAIL line " NR ": " text
}
function field(name,    i) {  # value of name=... on the current line
    for (i = 2; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2)
    return ""
}
function num(x) {  # integers beyond 2^31 print in full
    return sprintf("%.0f", x)
}
function elapsed_since(from) {
    return (poll_tick - from + TWO32) % TWO32
}
function menu_text(    s) {  # the quoted text= of a MenuAddItem line
    s = $0
    sub(/^.* text="/, "", s)
    sub(/" event=[0-9]+ data=[0-9]+$/, "", s)
    return s
}
BEGIN {
    TWO32 = 4294967296
    while ((getline line < plan) > 0) {
        split(line, part, " ")
        if (part[1] == "window") { windows++; window_lo[windows] = part[2]; window_hi[windows] = part[3] }
        else expected[part[1]] = part[2]
    }
    tick = start_tick + 0
    threshold = -1; last_ka = 0
    camera_on = 1; attached = 0; utility = 0
    DISABLE = "Disable Halvex Camera Control"; ENABLE = "Enable Halvex Camera Control"
    RETRY_UTILITY = "Halvex Connection Failed (Shutdown Halvex Software Utility!), Click To Try Again "
    RETRY_PLAIN = "Halvex Connection Failed, Click To Try Again"
    ka_min = -1; ka_max = -1
}
/UNKNOWN|NOT PATCHED|BAD-HANDLE|BAD-THIS|^crash|^timeout|^start failed/ { fail("unexpected: " $0) }
/^kernel32 Sleep / || /^sim advance / {
    if (tick + $3 >= TWO32) clock_wrapped++
    tick = (tick + $3) % TWO32
    next
}
/^kesto KestoDevice object/ { attached = 1; connects++; next }
/^kesto PollHeadTrackerRawData/ { cycle_polls++; poll_tick = tick; next }
/^sim CameraSetRelative6DOF/ { cycle_cameras++; next }
/^kesto GetProperty/ { threshold = $NF * 500; next }
/^kesto KeepAlive/ {
    if (cycle_polls != 1 || cycle_ka) { fail("keep-alive outside a polled cycle"); next }
    cycle_ka = 1
    e = elapsed_since(last_ka)
    if (threshold >= 0 && e <= threshold) fail("keep-alive early: " num(e) " ms after the last, threshold " threshold)
    if (keepalives > 0) {
        if (ka_min < 0 || e < ka_min) ka_min = e
        if (e > ka_max) ka_max = e
        if (poll_tick < last_ka) { wrap_intervals++; wrap_from = last_ka; wrap_to = poll_tick }
    }
    keepalives++
    last_ka = poll_tick
    next
}
/^sim CallDispatch / {
    n = substr($4, 2) + 0
    if (n != dispatches + 1) fail("dispatch #" n " after #" dispatches)
    dispatches = n
    want = attached && camera_on ? 1 : 0
    if (cycle_polls != want || cycle_cameras != want)
        fail("cycle " n ": " cycle_polls " polls, " cycle_cameras " camera updates, expected " want)
    if (cycle_polls == 1) {
        polled_cycles++
        e = elapsed_since(last_ka)
        if (!cycle_ka && (threshold < 0 || e > threshold))
            fail("cycle " n ": no keep-alive " num(e) " ms after the last, threshold " threshold)
        if (!cycle_ka && e == threshold) boundary_cycles++
    }
    cycle_polls = 0; cycle_cameras = 0; cycle_ka = 0
    next
}
/^sim deliver event / {
    id = field("id"); data = field("data")
    if (id == 3) { camera_on = !camera_on; toggles++; toggle_pending = 1 }
    else if (id == 2 && data == 0) recenters_sent++
    else if (id == 2) recenters_ignored++
    else if (id == 0) retries++
    next
}
/^sim MenuAddItem / {
    ev = field("event"); text = menu_text()
    if (ev in items) fail("item " ev " added twice")
    items[ev] = text
    if (ev == 3 && toggle_pending) {
        if (text != (camera_on ? DISABLE : ENABLE)) fail("toggle item reads \"" text "\" with control " (camera_on ? "on" : "off"))
        toggle_pending = 0; toggle_items++
    }
    if (ev == 0) {
        if (text != (utility ? RETRY_UTILITY : RETRY_PLAIN)) fail("retry item \"" text "\" with utility " (utility ? "running" : "stopped"))
        if (utility) retry_items_utility++; else retry_items_plain++
    }
    if (ev == 2) connected_menus++
    next
}
/^sim MenuDeleteItem / {
    ev = field("event")
    if (!(ev in items)) fail("item " ev " deleted but absent")
    delete items[ev]
    next
}
/^sim AddClientEventToNotificationGroup / {
    k = field("group") "/" field("event")
    if (k in groups) fail("event added twice to group: " k)
    groups[k] = 1
    next
}
/^sim RemoveClientEvent / {
    k = field("group") "/" field("event")
    if (!(k in groups)) fail("event removed from a group it is not in: " k)
    delete groups[k]
    next
}
/^sim MapInputEventToClientEvent / { keys_bound++; next }
/^sim start_utility running/ { utility = 1; next }
/^sim start_utility/ { fail("the utility stand-in did not start"); next }
/^sim stop_utility/ { utility = 0; next }
/^kesto ResetMouseTracking/ { resets++; next }
/^w?message "Reset headset center\\n"$/ { reset_messages++; next }
/^sim resources / {
    samples++
    sample_cycle[samples] = dispatches
    sample_handles[samples] = field("handles")
    sample_private[samples] = field("private_bytes")
    sample_heap[samples] = field("heap_bytes")
    sample_ws[samples] = field("working_set")
    next
}
/^exit / { exit_code = $2; exited = 1; next }
function check_count(what, got, want) {
    if (got != want) fail(what ": " got ", expected " want)
}
function check_growth(name, got, base, allowance, cycle) {
    if (got - base > allowance) fail(name " " num(got) " at cycle " cycle " grew by " num(got - base) " over " num(base) " (allowance " allowance ")")
}
END {
    if (!exited) fail("no exit line")
    else if (exit_code != 0) fail("exit code " exit_code)
    check_count("cycles", dispatches, expected["cycles"])
    check_count("toggles", toggles, expected["toggles"])
    check_count("toggle items re-added", toggle_items, expected["toggles"])
    check_count("retries", retries, expected["retries_utility"] + expected["retries_plain"] + 1)
    check_count("retry items with the utility text (start included)", retry_items_utility, expected["retries_utility"] + 1)
    check_count("retry items with the plain text", retry_items_plain, expected["retries_plain"])
    check_count("headset connections", connects, 1)
    check_count("connected menus", connected_menus, 1)
    check_count("keys bound", keys_bound, keys)
    check_count("re-centre events", recenters_sent, expected["recenters"])
    check_count("ignored re-centre events", recenters_ignored, expected["recenters_ignored"])
    check_count("re-centres", resets, expected["recenters"])
    check_count("re-centre messages", reset_messages, expected["recenters"])
    if (camera_on != (toggles % 2 == 0)) fail("camera control state after " toggles " toggles")

    final = ""
    for (ev in items) final = final " " ev
    if (length(items) != 2 || items[2] != "Reset Halvex Center" || items[3] != (camera_on ? DISABLE : ENABLE))
        fail("final menu: events" final)
    if (length(groups) != 2 || !("1/2" in groups) || !("1/3" in groups)) fail("final notification groups")

    if (keepalives < 2) fail("only " keepalives " keep-alives")
    if (!clock_wrapped) fail("the tick counter never wrapped")
    if (!wrap_intervals) fail("no keep-alive interval across the wrap")

    for (w = 1; w <= windows; w++) {
        base = 0
        for (s = 1; s <= samples; s++) {
            if (sample_cycle[s] < window_lo[w] || sample_cycle[s] > window_hi[w]) continue
            if (!base) { base = s; window_samples[w] = 0 }
            window_samples[w]++
            check_growth("handles", sample_handles[s], sample_handles[base], allow_handles, sample_cycle[s])
            check_growth("private bytes", sample_private[s], sample_private[base], allow_private, sample_cycle[s])
            check_growth("heap bytes", sample_heap[s], sample_heap[base], allow_heap, sample_cycle[s])
            check_growth("working set", sample_ws[s], sample_ws[base], allow_working_set, sample_cycle[s])
            window_last[w] = s
        }
        if (!base || window_samples[w] < 2) fail("too few resource samples in cycles " window_lo[w] "-" window_hi[w])
        window_base[w] = base
    }

    printf "cycles:           %.0f (%.0f with a poll and camera update), %.0f toggles, %.0f retries (%.0f failed while the utility ran, %.0f failed after, 1 succeeded), %.0f re-centres\n",
        dispatches, polled_cycles, toggles, retries, retry_items_utility - 1, retry_items_plain, resets
    printf "keep-alives:      %.0f; intervals %.0f..%.0f ms (threshold %.0f ms); %.0f cycle(s) at exactly the threshold sent none\n",
        keepalives, ka_min, ka_max, threshold, boundary_cycles
    printf "tick wrap:        keep-alive at %.0f, next at %.0f (%.0f ms later, unsigned)\n", wrap_from, wrap_to, (wrap_to - wrap_from + TWO32) % TWO32
    printf "resources:        %-16s %8s %14s %12s %14s\n", "cycle", "handles", "private bytes", "heap bytes", "working set"
    for (w = 1; w <= windows; w++) {
        b = window_base[w]; l = window_last[w]
        if (w == 1 && sample_cycle[1] < window_lo[1])
            printf "                  %-16s %8.0f %14.0f %12.0f %14.0f\n", "start " sample_cycle[1], sample_handles[1], sample_private[1], sample_heap[1], sample_ws[1]
        printf "                  %-16s %8.0f %14.0f %12.0f %14.0f\n", "baseline " sample_cycle[b], sample_handles[b], sample_private[b], sample_heap[b], sample_ws[b]
        hi_h = 0; hi_p = 0; hi_b = 0; hi_w = 0
        for (s = b; s <= l; s++) {
            if (sample_handles[s] > hi_h) hi_h = sample_handles[s]
            if (sample_private[s] > hi_p) hi_p = sample_private[s]
            if (sample_heap[s] > hi_b) hi_b = sample_heap[s]
            if (sample_ws[s] > hi_w) hi_w = sample_ws[s]
        }
        printf "                  %-16s %8.0f %14.0f %12.0f %14.0f\n", "highest to " sample_cycle[l], hi_h, hi_p, hi_b, hi_w
        printf "                  %-16s %8.0f %14.0f %12.0f %14.0f\n", "end " sample_cycle[l], sample_handles[l], sample_private[l], sample_heap[l], sample_ws[l]
    }
    printf "allowance:        %.0f handles, %.0f private bytes, %.0f heap bytes, %.0f working-set bytes over each window's first sample\n",
        allow_handles, allow_private, allow_heap, allow_working_set
    if (failures) { print failures " check(s) failed"; exit 1 }
    print "soak checks passed"
}
