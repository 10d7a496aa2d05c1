#!/usr/bin/env bash
# Times two whole commands in turn, A B A B ..., so that a machine whose speed drifts slows
# both alike, and prints the median wall and CPU seconds of each and the median of the
# pair-by-pair ratios A/B. One warm-up run of each is not counted.
# Usage: bench/ab.sh [-n RUNS] [--setup 'CMD'] 'COMMAND_A' 'COMMAND_B'
# The commands run through `sh -c`; their output is thrown away. --setup runs (untimed) before
# every run of either command, for a job that must start from the same state each time.
set -euo pipefail
runs=5
setup=:
while [[ $# -gt 2 ]]; do
  case $1 in
    -n) runs=$2; shift 2 ;;
    --setup) setup=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[[ $# -eq 2 ]] || { echo "usage: $0 [-n RUNS] [--setup CMD] 'COMMAND_A' 'COMMAND_B'" >&2; exit 2; }
a=$1
b=$2
times=$(mktemp)
trap 'rm -f "$times"' EXIT

# Prints "wall cpu" of one run to a tenth of a millisecond (GNU time's 10 ms steps are too
# coarse for a job of a tenth of a second); a failing command stops the benchmark, as its
# time would mean nothing.
one_run() {
  sh -c "$setup" >/dev/null 2>&1
  if ! python3 - "$1" >"$times" <<'PY'
import os, subprocess, sys, time
start = time.perf_counter()
child = subprocess.Popen(["sh", "-c", sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
sys.exit(1) if os.waitstatus_to_exitcode(status) != 0 else print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f}")
PY
  then
    echo "failed: $1" >&2
    exit 1
  fi
  cat "$times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_run "$a" >/dev/null
one_run "$b" >/dev/null
wall_a=() cpu_a=() wall_b=() cpu_b=() ratio=()
for ((i = 0; i < runs; i++)); do
  read -r wa ca < <(one_run "$a")
  read -r wb cb < <(one_run "$b")
  wall_a+=("$wa") cpu_a+=("$ca") wall_b+=("$wb") cpu_b+=("$cb")
  ratio+=("$(awk -v x="$wa" -v y="$wb" 'BEGIN { printf "%.4f", (y > 0) ? x / y : 0 }')")
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "A: $a"
echo "   wall median $(printf '%s\n' "${wall_a[@]}" | median) s, cpu median $(printf '%s\n' "${cpu_a[@]}" | median) s"
echo "B: $b"
echo "   wall median $(printf '%s\n' "${wall_b[@]}" | median) s, cpu median $(printf '%s\n' "${cpu_b[@]}" | median) s"
echo "A/B wall ratio, median of $runs pairs: $(printf '%s\n' "${ratio[@]}" | median)"
