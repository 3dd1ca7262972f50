#!/usr/bin/env bash
# Builds in Release and runs every benchmark: each hot operation in its
# straightforward and its fast version on the same inputs, in one process.
# Prints the median of each and the ratio reference / fast, in wall time
# and in processor time (the tables' summed over their threads). Arguments
# go to the benchmark program (e.g. --benchmark_filter=choose_colours).
# Builds in the bench preset's folder (bench/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(bash bench/build.sh quorl_bench)
json=$(mktemp)
"$build/bench/quorl_bench" "$@" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
medians = {}
for r in runs:
    if r.get("aggregate_name") != "median":
        continue
    name = r["run_name"]
    op, _, rest = name.partition("/")
    kind, _, arg = rest.partition("/")
    # Fixed iteration and repetition counts are not part of the case.
    arg = "/".join(p for p in arg.split("/") if p and not p.startswith(("iterations:", "repeats:")))
    medians[(op, arg, kind)] = (r["real_time"], r["cpu_time"])
print(f"{'operation':44} {'reference ms':>13} {'fast ms':>10} {'ratio':>8} {'cpu ref ms':>11} {'cpu fast ms':>12} {'ratio':>8}")
for (op, arg, kind), (t, c) in medians.items():
    if kind != "reference":
        continue
    fast = medians.get((op, arg, "fast"))
    label = op + (" " + arg if arg else "")
    if fast:
        print(f"{label:44} {t:13.2f} {fast[0]:10.2f} {t / fast[0]:7.1f}x {c:11.2f} {fast[1]:12.2f} {c / fast[1]:7.1f}x")
PY
rm -f "$json"
