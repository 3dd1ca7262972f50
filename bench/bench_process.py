"""Runs the tool and its straightforward twin alternately on fresh copies
of a benchmark folder; see bench/bench_process.sh."""
import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def run_measured(measure, binary, parent, folder, stdout_path):
    """Runs binary FOLDER in parent without a terminal (through the small
    measuring program, so that the peak is the tool's own); returns wall
    seconds, peak resident KiB, minor page faults and processor seconds."""
    done = subprocess.run([measure, stdout_path, binary, folder], cwd=parent,
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{binary} ended with status {done.returncode}: {done.stderr}")
    wall, peak, faults, cpu = done.stdout.split()
    return float(wall), int(peak), int(faults), float(cpu)


def answer_counts(counting_tool, template, work):
    """Runs the counting build once on a fresh copy; returns its figures
    summed over the run's matchers, with the share of lookups kept."""
    parent = os.path.join(work, "count")
    shutil.rmtree(parent, ignore_errors=True)
    shutil.copytree(template, os.path.join(parent, "Bench"))
    done = subprocess.run([os.path.abspath(counting_tool), "Bench"], cwd=parent, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)
    totals = {}
    for line in done.stderr.splitlines():
        if line.startswith("answer table: "):
            for part in line[len("answer table: "):].split(", "):
                value, _, name = part.partition(" ")
                totals[name] = totals.get(name, 0) + int(value)
    if not totals.get("lookups"):
        return "no texture matches counted"
    hit = 100.0 * totals["kept"] / totals["lookups"]
    return (f"{hit:.1f}% of {totals['lookups']} lookups kept; {totals['cubes found']} cubes found, "
            f"{totals['cached']} through the cache, {totals['outside']} outside; {totals['pages']} pages")


def tree_differences(a, b):
    """Names whose presence or bytes differ between two folders."""
    names_a = sorted(os.listdir(a))
    names_b = sorted(os.listdir(b))
    diffs = sorted(set(names_a) ^ set(names_b))
    for name in set(names_a) & set(names_b):
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if os.path.isfile(pa) != os.path.isfile(pb) or (
                os.path.isfile(pa) and not filecmp.cmp(pa, pb, shallow=False)):
            diffs.append(name)
    return diffs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cases", default="dither,plain")
    parser.add_argument("--only", choices=["fast", "reference"])
    parser.add_argument("--tool", action="append", default=[], metavar="NAME=PATH",
                        help="another build of the tool to run alongside (an earlier version, say)")
    parser.add_argument("--hits", action="store_true",
                        help="print the answer table's hits, counted by BUILD-count/quorl")
    args, folder_options = parser.parse_known_args()

    tools = {"reference": os.path.abspath(os.path.join(args.build, "bench/quorl_reference_tool")),
             "fast": os.path.abspath(os.path.join(args.build, "quorl"))}
    if args.only:
        tools = {args.only: tools[args.only]}
    for extra in args.tool:
        name, _, path = extra.partition("=")
        tools[name] = os.path.abspath(path)
    generator = os.path.abspath(os.path.join(args.build, "bench/quorl_make_bench_folder"))
    measure = os.path.abspath(os.path.join(args.build, "bench/quorl_measure"))

    work = tempfile.mkdtemp(prefix="quorl-process-bench-")
    try:
        shape = " ".join(folder_options) or "default folder"
        print(f"benchmark folder: {shape}; {args.runs} runs of each, alternating")
        print(f"{'case':8} {'tool':10} {'median s':>9} {'min s':>7} {'max s':>7} "
              f"{'cpu s':>7} {'peak MiB':>9} {'minor faults':>13}")
        ratios = {}
        for case in args.cases.split(","):
            template = os.path.join(work, "template", "Bench")
            options = folder_options + (["--no-dither"] if case == "plain" else [])
            subprocess.run([generator, template] + options, check=True)
            results = {name: [] for name in tools}
            names = list(tools)
            for run in range(args.runs):
                order = names if run % 2 == 0 else names[::-1]
                for name in order:
                    parent = os.path.join(work, name)
                    shutil.rmtree(parent, ignore_errors=True)
                    shutil.copytree(template, os.path.join(parent, "Bench"))
                    results[name].append(run_measured(measure, tools[name], parent, "Bench",
                                                      os.path.join(work, name + ".out")))
                for other in names[1:]:
                    diffs = tree_differences(os.path.join(work, names[0], "Bench"),
                                             os.path.join(work, other, "Bench"))
                    if not filecmp.cmp(os.path.join(work, names[0] + ".out"),
                                       os.path.join(work, other + ".out"), shallow=False):
                        diffs.append("(console output)")
                    if diffs:
                        sys.exit(f"{case}: {names[0]} and {other} left different files: {' '.join(diffs)}")
            for name in names:
                walls = [r[0] for r in results[name]]
                peak = max(r[1] for r in results[name]) / 1024
                faults = statistics.median(r[2] for r in results[name])
                cpu = statistics.median(r[3] for r in results[name])
                print(f"{case:8} {name:10} {statistics.median(walls):9.3f} {min(walls):7.3f} "
                      f"{max(walls):7.3f} {cpu:7.3f} {peak:9.1f} {faults:13.0f}")
            if args.hits:
                print(f"{case:8} answer table: {answer_counts(args.build + '-count/quorl', template, work)}")
            if "reference" in results:
                for name in names:
                    if name != "reference":
                        ratios[(case, name)] = statistics.median(
                            results["reference"][i][0] / results[name][i][0] for i in range(args.runs))
        for (case, name), ratio in ratios.items():
            print(f"{case}: identical files and console text; median ratio reference / {name} {ratio:.1f}x")
        shutil.rmtree(os.path.join(work, "template"), ignore_errors=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
