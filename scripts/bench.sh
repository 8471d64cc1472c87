#!/usr/bin/env bash
# Builds the benchmarks in Release mode (build/bench), runs them and prints
# ns/sample and samples/s per mode (calc_options 15) and per stage alone,
# beside a single-precision AHRS update; then counts instructions per sample
# with valgrind --tool=callgrind, which is stable on a noisy machine; then
# the pipeline against its floor (its own math-library calls, logged by
# orvo_libm_log and made alone) on the shipped recording and the synthetic
# stream, in ns per sample (median and minimum of ORVO_RATIO_ROUNDS rounds)
# and in instructions; then orvoahrs_update against the estimator as it was
# at 18290bc (built from git with the same flags, in the same process),
# beside the pipeline and the Madgwick yardstick, in ns per sample (median of
# the per-round ratios, target at most 0.55) and in instructions.
# Usage: scripts/bench.sh [--benchmark_...=VALUE]...
#   --benchmark_...   extra Google Benchmark flags, e.g. --benchmark_filter=Mode1023
#   --help            this text; --version the project version
#   ORVO_BENCH_BUILD  build directory (default build/bench)
#   ORVO_BENCH_REPS   repetitions per benchmark (default 5; the first table shows
#                     medians, the second minimums, which load on a shared machine
#                     moves least)
#   ORVO_RATIO_ROUNDS rounds of the floor comparison and of orvoahrs against
#                     18290bc (default 21)
# Installs what it lacks (CMake, Ninja, g++, Google Benchmark, valgrind) with
# apt-get; writes the build, bench.json and the callgrind output under the build
# directory and prints the tables.
# Exit codes: 0 done, 1 a build or a run failed, 2 a bad option.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/script_options.sh"
who=bench.sh
answer_help_and_version "$@"
for a in "$@"; do
    [[ "$a" == --benchmark_* ]] || refuse_argument "unknown argument $a (only --benchmark_... flags are passed on)"
done
build="${ORVO_BENCH_BUILD:-$root/build/bench}"
reps="${ORVO_BENCH_REPS:-5}"
rounds="${ORVO_RATIO_ROUNDS:-21}"
samples=2500

need=""
for p in cmake ninja-build g++ libbenchmark-dev valgrind; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $need
fi

cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"

echo "=== machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) CPUs; $(g++ --version | head -1)"
echo "=== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/orvo_bench" --benchmark_repetitions="$reps" --benchmark_display_aggregates_only=true \
    --benchmark_min_time=0.1 --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"
echo "=== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The same runs, the fastest repetition of each (real time per sample).
/usr/bin/python3 - "$build/bench.json" "$reps" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
best = {}
for r in runs:
    if r.get("run_type") == "iteration":
        best[r["run_name"]] = min(best.get(r["run_name"], float("inf")), r["real_time"])
print(f"\nPer-sample cost (real time, minimum of the {sys.argv[2]} repetitions)\n")
modes = ["222", "223", "511", "1023"]
print(f"{'ns/sample':<28}" + "".join(f"{m:>10}" for m in modes))
for stage, label in [("All_Calc_Orvo", "All_Calc_Orvo (options 15)")] + [
        (s, s + " alone") for s in ("Gyro_Calc", "Acc_Calc", "Mag_Calc", "Mz_Calc", "Comp_Calc", "Handle_Calc",
                                    "Euler_Conv", "Locate_Calc")]:
    cells = [best.get(f"{stage}/{m}") for m in modes]
    if any(c is not None for c in cells):
        print(f"{label:<28}" + "".join(f"{c:>10.1f}" if c is not None else f"{'-':>10}" for c in cells))
for name in ("Madgwick_MARG", "Madgwick_IMU"):
    if name in best:
        print(f"{name:<28}{best[name]:>10.1f}")
PY

# Instruction counts: the whole pipeline per mode, and each stage's share
# inside it (inclusive of the math library), over $samples warm samples.
echo
echo "Instructions per sample (callgrind, $samples samples after one warm-up pass; stages inclusive)"
stages="Gyro_Calc Acc_Calc Mag_Calc Mz_Calc Comp_Calc Handle_Calc Euler_Conv Locate_Calc"
printf '%-6s %14s' mode All_Calc_Orvo
for s in $stages; do printf ' %11s' "$s"; done
echo
for mode in 222 223 511 1023; do
    out="$build/callgrind.$mode.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=All_Calc_Orvo \
        "$build/orvo_count" "$mode" "$samples" >/dev/null 2>"$build/callgrind.$mode.log"
    callgrind_annotate --inclusive=yes --threshold=100 "$out" >"$out.txt" 2>/dev/null
    printf '%-6s' "$mode"
    for f in All_Calc_Orvo $stages; do
        # In modes 511 and 1023 the driver reaches these two through their internal entry points.
        case "$f" in
            Euler_Conv) alias="orvo::convert_frames\\(" ;;
            Locate_Calc) alias="orvo::locate_full_rotation\\(" ;;
            *) alias="^$" ;;
        esac
        ir=$(awk -v f="$f" -v a="$alias" '$0 ~ (":" f " \\[") || $0 ~ (":" a) { gsub(",", "", $1); print $1; exit }' "$out.txt")
        w=11; [ "$f" = All_Calc_Orvo ] && w=15
        if [ -n "$ir" ]; then printf " %${w}.0f" "$(awk -v a="$ir" -v b="$samples" 'BEGIN { print a / b }')"; else printf " %${w}s" "-"; fi
    done
    echo
done
for kind in marg imu; do
    out="$build/callgrind.$kind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="orvo_bench::madgwick_$kind*" \
        "$build/orvo_count" "$kind" "$samples" >/dev/null 2>"$build/callgrind.$kind.log"
    total=$(callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }')
    printf 'AHRS yardstick (%s, float): %.0f instructions per sample\n' "$kind" "$(awk -v a="$total" -v b="$samples" 'BEGIN { print a / b }')"
done

# The pipeline against its floor: the math-library calls of one warm pass,
# with their arguments, made alone (targets: mode 1023 at most 2.3 times its
# floor on the shipped recording, mode 222 at most 2.5 times).
logs="$build/libm-logs"
mkdir -p "$logs"
echo
echo "=== pipeline against its floor (math-library calls logged by orvo_libm_log)"
for stream in recording synthetic; do
    for mode in 222 1023; do "$build/orvo_libm_log" "$stream" "$mode" "$root" "$logs/libm.$stream.$mode.log"; done
done
echo "=== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/orvo_ratio" "$root" "$logs" "$rounds"
echo
echo "=== the same with the static library, the scalar kernels forced in a second row"
"$build/orvo_ratio_kernels" "$root" "$logs" "$rounds" | grep -E '^(recording|synthetic|mode|222|1023|Madgw)'
echo "=== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Instructions per sample (callgrind; one warm pass)"
printf '%-10s %-6s %10s %10s %10s %10s\n' stream mode pipeline floor "x floor" Madgwick
for stream in recording synthetic; do
    count() {  # what mode -> instructions per sample
        local out="$build/callgrind.ratio.$stream.$1.$2.out" samples
        samples=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect="orvo_ratio_pass_$1" \
            "$build/orvo_ratio" "$root" "$logs" --once "$stream" "$1" "$2" 2>"$out.log")
        callgrind_annotate "$out" 2>/dev/null |
            awk -v n="$samples" '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%.0f", $1 / n; exit }'
    }
    madgwick=$(count madgwick 0)
    for mode in 222 1023; do
        pipe=$(count pipeline "$mode")
        floor=$(count floor "$mode")
        printf '%-10s %-6s %10s %10s %10.2f %10s\n' "$stream" "$mode" "$pipe" "$floor" \
            "$(awk -v a="$pipe" -v b="$floor" 'BEGIN { print a / b }')" "$madgwick"
    done
done

# orvoahrs_update against the estimator as it was at 18290bc: 6- and 9-axis,
# on the shipped recording and a trial of data/broad (target: at most 0.55 of
# 18290bc's time, on the median of the per-round ratios).
flags="$(sed -n 's/^CMAKE_C_FLAGS_RELEASE:[A-Z]*=//p' "$build/CMakeCache.txt") -ffp-contract=off -fno-fast-math"
echo
echo "=== orvoahrs against 18290bc (C flags of both builds: $flags)"
echo "=== load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/orvoahrs_speed" "$root" "$rounds"
echo "=== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "Instructions per sample of orvoahrs_update (callgrind; one pass from the start state)"
printf '%-10s %-5s %10s %10s %8s\n' stream axes 18290bc current ratio
for stream in recording trial; do
    for axes in 9 6; do
        ahrs_count() {  # build -> instructions per sample, or nothing without that build
            local out="$build/callgrind.orvoahrs.$1.$stream.$axes.out" n
            n=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*ahrs_pass_run' \
                "$build/orvoahrs_speed" "$root" --once "$1" "$stream" "$axes" 2>"$out.log") || return 0
            callgrind_annotate "$out" 2>/dev/null |
                awk -v n="$n" '/PROGRAM TOTALS/ { gsub(",", "", $1); printf "%.0f", $1 / n; exit }'
        }
        base=$(ahrs_count 18290bc)
        cur=$(ahrs_count current)
        if [ -n "$base" ]; then
            printf '%-10s %-5s %10s %10s %8.3f\n' "$stream" "$axes" "$base" "$cur" \
                "$(awk -v a="$cur" -v b="$base" 'BEGIN { print a / b }')"
        else
            printf '%-10s %-5s %10s %10s %8s\n' "$stream" "$axes" - "$cur" -
        fi
    done
done
