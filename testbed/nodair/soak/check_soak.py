#!/usr/bin/env python3
"""Checks the call log of a soak run against the program's rules and the
scenario's plan, and prints the figures.

The virtual clock is replayed from the log (start tick, every logged sleep
and advance), so each cycle's tick is known without the program's help.
Checked:
  - cycles numbered 1..N, exit 0, no crash, timeout or stand-in complaint;
  - a poll and a camera update in exactly the cycles with a headset and
    camera control on;
  - keep-alives: in every cycle with a poll, a keep-alive goes out exactly
    when the time since the last one, as a 32-bit unsigned difference, is
    greater than half the period (so never early, never a cycle late), and
    at least one interval spans the tick counter's wrap;
  - the menu replayed from its add and delete calls: no item added twice
    or deleted when absent, each retry item worded for whether the utility
    runs, each re-added toggle item naming the action it would take, and
    at the end exactly the reset item and the toggle item; notification
    groups replayed the same way;
  - retries, toggles and re-centres as planned (re-centre events with data 0
    re-centre, with data 1 are ignored);
  - handles and memory: within each window of the plan no sample above the
    window's first by more than the allowance.

Usage: check_soak.py --plan FILE --start-tick T --keys K --allow-handles H
           --allow-private P --allow-heap B --allow-working-set W CALL_LOG
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "calllog"))
import calllog  # noqa: E402
import nodair_texts  # noqa: E402

TWO32 = 1 << 32
SHOWN_FAILURES = 20

_TEXTS = nodair_texts.texts()
DISABLE = _TEXTS["MENU_DISABLE_CAMERA"]
ENABLE = _TEXTS["MENU_ENABLE_CAMERA"]
RESET = _TEXTS["MENU_RESET_CENTER"]
RETRY_UTILITY = _TEXTS["MENU_RETRY_UTILITY_RUNNING"]
RETRY_PLAIN = _TEXTS["MENU_RETRY"]
RESET_MESSAGE = _TEXTS["MSG_RESET_CENTER"]

EVENT_RETRY, EVENT_RESET_CENTER, EVENT_TOGGLE = 0, 2, 3
RESOURCES = ("handles", "private_bytes", "heap_bytes", "working_set")


def read_plan(path):
    """Expected counts by name and the resource windows (first, last cycle)."""
    expected, windows = {}, []
    with open(path) as f:
        for line in f:
            part = line.split()
            if not part:
                continue
            if part[0] == "window":
                windows.append((int(part[1]), int(part[2])))
            else:
                expected[part[0]] = int(part[1])
    return expected, windows


class Soak:
    """The log replayed: clock, cycles, keep-alives, menu, groups, samples."""

    def __init__(self, start_tick):
        self.failures = []
        self.line = 0
        self.tick = start_tick % TWO32
        self.clock_wrapped = 0
        self.threshold = -1            # keep-alive threshold, ms
        self.last_ka = 0               # tick of the last keep-alive
        self.poll_tick = 0
        self.camera_on = True
        self.attached = False
        self.utility = False
        self.connects = 0
        self.dispatches = 0
        self.polled_cycles = 0
        self.cycle_polls = self.cycle_cameras = 0
        self.cycle_ka = False
        self.keepalives = 0
        self.ka_min = self.ka_max = -1
        self.wrap_intervals = 0
        self.wrap_from = self.wrap_to = 0
        self.boundary_cycles = 0
        self.toggles = 0
        self.toggle_pending = False
        self.toggle_items = 0
        self.recenters_sent = self.recenters_ignored = 0
        self.retries = 0
        self.retry_items_utility = self.retry_items_plain = 0
        self.connected_menus = 0
        self.items = {}                # menu event -> text
        self.groups = set()            # (group, event)
        self.keys_bound = 0
        self.resets = 0
        self.reset_messages = 0
        self.samples = []              # (cycle, {resource: value})
        self.exit_code = None

    def fail(self, text):
        self.failures.append(f"FAIL line {self.line}: {text}")

    def elapsed_since(self, since):
        return (self.poll_tick - since) % TWO32

    def feed(self, e):
        self.line = e.number
        if e.complaint():
            self.fail(f"unexpected: {e.line}")
        handler = HANDLERS.get((e.source, e.call))
        if handler:
            handler(self, e)
        elif e.source in calllog.MESSAGES:
            if e.text == RESET_MESSAGE:
                self.reset_messages += 1
        elif e.source == "exit":
            self.exit_code = int(e.words[0])

    def on_clock(self, e):  # a logged sleep or clock advance
        amount = int(e.words[0])
        if self.tick + amount >= TWO32:
            self.clock_wrapped += 1
        self.tick = (self.tick + amount) % TWO32

    def on_device(self, e):
        self.attached = True
        self.connects += 1

    def on_poll(self, e):
        self.cycle_polls += 1
        self.poll_tick = self.tick

    def on_camera(self, e):
        self.cycle_cameras += 1

    def on_property(self, e):
        self.threshold = int(e.result) * 500

    def on_keepalive(self, e):
        if self.cycle_polls != 1 or self.cycle_ka:
            self.fail("keep-alive outside a polled cycle")
            return
        self.cycle_ka = True
        elapsed = self.elapsed_since(self.last_ka)
        if self.threshold >= 0 and elapsed <= self.threshold:
            self.fail(f"keep-alive early: {elapsed} ms after the last, threshold {self.threshold}")
        if self.keepalives > 0:
            if self.ka_min < 0 or elapsed < self.ka_min:
                self.ka_min = elapsed
            self.ka_max = max(self.ka_max, elapsed)
            if self.poll_tick < self.last_ka:
                self.wrap_intervals += 1
                self.wrap_from, self.wrap_to = self.last_ka, self.poll_tick
        self.keepalives += 1
        self.last_ka = self.poll_tick

    def on_dispatch(self, e):
        n = int(e.words[0].lstrip("#"))
        if n != self.dispatches + 1:
            self.fail(f"dispatch #{n} after #{self.dispatches}")
        self.dispatches = n
        want = 1 if self.attached and self.camera_on else 0
        if self.cycle_polls != want or self.cycle_cameras != want:
            self.fail(f"cycle {n}: {self.cycle_polls} polls, {self.cycle_cameras} camera updates, expected {want}")
        if self.cycle_polls == 1:
            self.polled_cycles += 1
            elapsed = self.elapsed_since(self.last_ka)
            if not self.cycle_ka and (self.threshold < 0 or elapsed > self.threshold):
                self.fail(f"cycle {n}: no keep-alive {elapsed} ms after the last, threshold {self.threshold}")
            if not self.cycle_ka and elapsed == self.threshold:
                self.boundary_cycles += 1
        self.cycle_polls = self.cycle_cameras = 0
        self.cycle_ka = False

    def on_deliver(self, e):
        if e.words[:1] != ["event"]:
            return
        event, data = int(e.field("id")), int(e.field("data"))
        if event == EVENT_TOGGLE:
            self.camera_on = not self.camera_on
            self.toggles += 1
            self.toggle_pending = True
        elif event == EVENT_RESET_CENTER and data == 0:
            self.recenters_sent += 1
        elif event == EVENT_RESET_CENTER:
            self.recenters_ignored += 1
        elif event == EVENT_RETRY:
            self.retries += 1

    def toggle_text(self):
        return DISABLE if self.camera_on else ENABLE

    def on_menu_add(self, e):
        event, text = int(e.field("event")), e.field("text")
        if event in self.items:
            self.fail(f"item {event} added twice")
        self.items[event] = text
        if event == EVENT_TOGGLE and self.toggle_pending:
            if text != self.toggle_text():
                self.fail(f"toggle item reads \"{text}\" with control {'on' if self.camera_on else 'off'}")
            self.toggle_pending = False
            self.toggle_items += 1
        if event == EVENT_RETRY:
            if text != (RETRY_UTILITY if self.utility else RETRY_PLAIN):
                self.fail(f"retry item \"{text}\" with utility {'running' if self.utility else 'stopped'}")
            if self.utility:
                self.retry_items_utility += 1
            else:
                self.retry_items_plain += 1
        if event == EVENT_RESET_CENTER:
            self.connected_menus += 1

    def on_menu_delete(self, e):
        event = int(e.field("event"))
        if event not in self.items:
            self.fail(f"item {event} deleted but absent")
        self.items.pop(event, None)

    def on_group_add(self, e):
        key = (int(e.field("group")), int(e.field("event")))
        if key in self.groups:
            self.fail(f"event added twice to group: {key[0]}/{key[1]}")
        self.groups.add(key)

    def on_group_remove(self, e):
        key = (int(e.field("group")), int(e.field("event")))
        if key not in self.groups:
            self.fail(f"event removed from a group it is not in: {key[0]}/{key[1]}")
        self.groups.discard(key)

    def on_key(self, e):
        self.keys_bound += 1

    def on_start_utility(self, e):
        if e.words[:1] == ["running"]:
            self.utility = True
        else:
            self.fail("the utility stand-in did not start")

    def on_stop_utility(self, e):
        self.utility = False

    def on_reset(self, e):
        self.resets += 1

    def on_resources(self, e):
        self.samples.append((self.dispatches, {r: int(e.field(r)) for r in RESOURCES}))

    def check_count(self, what, got, want):
        if got != want:
            self.fail(f"{what}: {got}, expected {want}")

    def finish(self, expected, windows, keys, allowance):
        """The end-of-log checks; the windows' figures for the report."""
        if self.exit_code is None:
            self.fail("no exit line")
        elif self.exit_code != 0:
            self.fail(f"exit code {self.exit_code}")
        self.check_count("cycles", self.dispatches, expected["cycles"])
        self.check_count("toggles", self.toggles, expected["toggles"])
        self.check_count("toggle items re-added", self.toggle_items, expected["toggles"])
        self.check_count("retries", self.retries, expected["retries_utility"] + expected["retries_plain"] + 1)
        self.check_count("retry items with the utility text (start included)", self.retry_items_utility,
                         expected["retries_utility"] + 1)
        self.check_count("retry items with the plain text", self.retry_items_plain, expected["retries_plain"])
        self.check_count("headset connections", self.connects, 1)
        self.check_count("connected menus", self.connected_menus, 1)
        self.check_count("keys bound", self.keys_bound, keys)
        self.check_count("re-centre events", self.recenters_sent, expected["recenters"])
        self.check_count("ignored re-centre events", self.recenters_ignored, expected["recenters_ignored"])
        self.check_count("re-centres", self.resets, expected["recenters"])
        self.check_count("re-centre messages", self.reset_messages, expected["recenters"])
        if self.camera_on != (self.toggles % 2 == 0):
            self.fail(f"camera control state after {self.toggles} toggles")

        if (len(self.items) != 2 or self.items.get(EVENT_RESET_CENTER) != RESET
                or self.items.get(EVENT_TOGGLE) != self.toggle_text()):
            self.fail("final menu: events" + "".join(f" {ev}" for ev in self.items))
        if self.groups != {(1, EVENT_RESET_CENTER), (1, EVENT_TOGGLE)}:
            self.fail("final notification groups")

        if self.keepalives < 2:
            self.fail(f"only {self.keepalives} keep-alives")
        if not self.clock_wrapped:
            self.fail("the tick counter never wrapped")
        if not self.wrap_intervals:
            self.fail("no keep-alive interval across the wrap")

        figures = []
        for lo, hi in windows:
            inside = [s for s in self.samples if lo <= s[0] <= hi]
            if len(inside) < 2:
                self.fail(f"too few resource samples in cycles {lo}-{hi}")
            if not inside:
                continue
            base = inside[0][1]
            for cycle, values in inside:
                for name, label in zip(RESOURCES, ("handles", "private bytes", "heap bytes", "working set")):
                    growth = values[name] - base[name]
                    if growth > allowance[name]:
                        self.fail(f"{label} {values[name]} at cycle {cycle} grew by {growth} over {base[name]} "
                                  f"(allowance {allowance[name]})")
            highest = {name: max(v[name] for _, v in inside) for name in RESOURCES}
            figures.append((lo, inside[0], highest, inside[-1]))
        return figures


HANDLERS = {
    ("kernel32", "Sleep"): Soak.on_clock,
    ("sim", "advance"): Soak.on_clock,
    ("kesto", "KestoDevice"): Soak.on_device,
    ("kesto", "PollHeadTrackerRawData"): Soak.on_poll,
    ("sim", "CameraSetRelative6DOF"): Soak.on_camera,
    ("kesto", "GetProperty"): Soak.on_property,
    ("kesto", "KeepAlive"): Soak.on_keepalive,
    ("sim", "CallDispatch"): Soak.on_dispatch,
    ("sim", "deliver"): Soak.on_deliver,
    ("sim", "MenuAddItem"): Soak.on_menu_add,
    ("sim", "MenuDeleteItem"): Soak.on_menu_delete,
    ("sim", "AddClientEventToNotificationGroup"): Soak.on_group_add,
    ("sim", "RemoveClientEvent"): Soak.on_group_remove,
    ("sim", "MapInputEventToClientEvent"): Soak.on_key,
    ("sim", "start_utility"): Soak.on_start_utility,
    ("sim", "stop_utility"): Soak.on_stop_utility,
    ("kesto", "ResetMouseTracking"): Soak.on_reset,
    ("sim", "resources"): Soak.on_resources,
}


def resource_row(label, values):
    return (f"                  {label:<16} {values['handles']:8d} {values['private_bytes']:14d} "
            f"{values['heap_bytes']:12d} {values['working_set']:14d}")


def report(soak, figures, allowance):
    lines = [f"cycles:           {soak.dispatches} ({soak.polled_cycles} with a poll and camera update), "
             f"{soak.toggles} toggles, {soak.retries} retries ({soak.retry_items_utility - 1} failed while the "
             f"utility ran, {soak.retry_items_plain} failed after, 1 succeeded), {soak.resets} re-centres "
             f"({soak.recenters_sent + soak.recenters_ignored} re-centre events: {soak.recenters_sent} with "
             f"data 0 re-centred, {soak.recenters_ignored} with data 1 ignored)",
             f"keep-alives:      {soak.keepalives}; intervals {soak.ka_min}..{soak.ka_max} ms (threshold "
             f"{soak.threshold} ms); {soak.boundary_cycles} cycle(s) at exactly the threshold sent none",
             f"tick wrap:        keep-alive at {soak.wrap_from}, next at {soak.wrap_to} "
             f"({(soak.wrap_to - soak.wrap_from) % TWO32} ms later, unsigned)",
             f"resources:        {'cycle':<16} {'handles':>8} {'private bytes':>14} {'heap bytes':>12} "
             f"{'working set':>14}"]
    for w, (lo, (base_cycle, base), highest, (last_cycle, last)) in enumerate(figures):
        if w == 0 and soak.samples and soak.samples[0][0] < lo:
            first_cycle, first = soak.samples[0]
            lines.append(resource_row(f"start {first_cycle}", first))
        lines.append(resource_row(f"baseline {base_cycle}", base))
        lines.append(resource_row(f"highest to {last_cycle}", highest))
        lines.append(resource_row(f"end {last_cycle}", last))
    lines.append(f"allowance:        {allowance['handles']} handles, {allowance['private_bytes']} private bytes, "
                 f"{allowance['heap_bytes']} heap bytes, {allowance['working_set']} working-set bytes over each "
                 "window's first sample")
    return lines


def check(entries, expected, windows, start_tick, keys, allowance):
    """The printed lines and whether every check passed."""
    soak = Soak(start_tick)
    for e in entries:
        soak.feed(e)
    figures = soak.finish(expected, windows, keys, allowance)
    lines = soak.failures[:SHOWN_FAILURES] + report(soak, figures, allowance)
    if soak.failures:
        lines.append(f"{len(soak.failures)} check(s) failed")
    else:
        lines.append("soak checks passed")
    return lines, not soak.failures


def main(argv):
    parser = argparse.ArgumentParser(description="Check a soak run's call log and print its figures.")
    parser.add_argument("--plan", required=True)
    parser.add_argument("--start-tick", type=int, required=True)
    parser.add_argument("--keys", type=int, required=True, help="key definitions on the command line")
    for name in ("handles", "private", "heap", "working-set"):
        parser.add_argument(f"--allow-{name}", type=int, required=True)
    parser.add_argument("call_log")
    args = parser.parse_args(argv)
    allowance = {"handles": args.allow_handles, "private_bytes": args.allow_private,
                 "heap_bytes": args.allow_heap, "working_set": args.allow_working_set}
    try:
        expected, windows = read_plan(args.plan)
        entries = calllog.read(args.call_log)
        lines, passed = check(entries, expected, windows, args.start_tick, args.keys, allowance)
    except (OSError, KeyError, ValueError, IndexError, calllog.LogError) as e:
        print(f"check_soak: {e}")
        return 1
    print("\n".join(lines))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
