#!/usr/bin/env bash
# Writes the expected call logs (and console texts) of Nodair's scenarios from
# runs of the current build, for review in the diff.
# Usage: testbed/nodair/bless.sh [NAME...]   (default: every scenario)
#   NAME is a scenario's file name without .scenario, e.g. recenter; a new
#   scenario needs only its .scenario file. Builds the linux and mingw presets
#   first. Exit 0 when every run was written, 1 otherwise, 2 on a usage error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scenarios="$root/testbed/nodair/scenarios"
usage() { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; }
names=()
for a in "$@"; do
    case "$a" in
    -h | --help) usage; exit 0 ;;
    -*) echo "bless.sh: unknown option $a" >&2; usage >&2; exit 2 ;;
    *)
        [ -f "$scenarios/$a.scenario" ] || { echo "bless.sh: no scenario $scenarios/$a.scenario" >&2; exit 2; }
        names+=("$a") ;;
    esac
done
cd "$root"
for preset in linux mingw; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >/dev/null
done
if [ ${#names[@]} -eq 0 ]; then
    pattern='^nodair_(scenario|console)_'
else
    # The console tests are named after what they show, not the scenario they run.
    pattern="^nodair_scenario_($(IFS='|'; echo "${names[*]}"))\$"
fi
status=0
TESTBED_BLESS=1 ctest --preset mingw -R "$pattern" --output-on-failure || status=1
git -C "$root" status --short -- testbed/nodair/scenarios
exit $status
