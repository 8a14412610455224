#!/usr/bin/env bash
# Builds the benchmarks, makes a 12-megapixel camera-like photo and its
# progressive variant, and prints the thumbnail and catalogue figures against
# their goals in one table.
#
#   BUILD_DIR  build folder (default: build-bench beside the sources)
#   RUNS       process runs per program (default 21); the median counts
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
runs=${RUNS:-21}

for tool in vipsthumbnail python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
# The real ImageMagick, not a wrapper that may stand in front of it.
convert=/usr/bin/convert
[ -x "$convert" ] || convert=$(command -v convert)

cmake -S "$repo" -B "$build" -DZELVORA_BENCH=ON >/dev/null
make -C "$build" -j2 bench_thumbnail bench_catalogue thumbnail_cli >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=$build/bin/thumbnail_cli
"$cli" make-photo "$work/photo.jpg"
"$cli" make-photo "$work/progressive.jpg" progressive

ZELVORA_BENCH_DIR=$work "$build/bin/bench_thumbnail" --benchmark_format=json \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$work/inprocess.json" 2>/dev/null
"$build/bin/bench_catalogue" --benchmark_format=json \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$work/catalogue.json" 2>/dev/null

python3 - "$work" "$cli" "$convert" "$runs" <<'PY'
import json, os, statistics, subprocess, sys, time

work, cli, convert, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
photo, progressive = f"{work}/photo.jpg", f"{work}/progressive.jpg"
thumb = f"{work}/thumb.jpg"

def run(cmd):
    """Wall ms, CPU ms (user + system, all threads) and peak RSS in KiB of one process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    if status != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return wall, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss

programs = {
    "fast": [cli, "fast", photo, thumb],
    "full": [cli, "full", photo, thumb],
    "memory": [cli, "memory", photo, thumb],  # fast path on the file's bytes read whole
    "floor": [cli, "floor", photo],
    "idle": [cli, "idle"],
    "vips": ["vipsthumbnail", "-s", "80x60", "-o", f"{work}/vips_%s.jpg", photo],
    "convert": [convert, photo, "-thumbnail", "80x60", f"{work}/convert.jpg"],
}
samples = {name: [] for name in programs}
for name, cmd in programs.items():  # warm the page cache and the loaders
    run(cmd)
for _ in range(runs):  # interleaved, so that load from elsewhere hits all alike
    for name, cmd in programs.items():
        samples[name].append(run(cmd))
med = {name: [statistics.median(s[i] for s in rows) for i in range(3)]
       for name, rows in samples.items()}
wall = {n: v[0] for n, v in med.items()}
cpu = {n: v[1] for n, v in med.items()}
rss = {n: max(s[2] for s in samples[n]) for n in programs}

def bench(path):
    with open(path) as f:
        data = json.load(f)["benchmarks"]
    out = {}
    for b in data:
        if b.get("aggregate_name") == "median":
            unit = {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
            out[b["run_name"].split("/min_time")[0]] = (b["real_time"] * unit, b["cpu_time"] * unit)
    return out

inproc = bench(f"{work}/inprocess.json")
cat = bench(f"{work}/catalogue.json")

rows = []
def row(what, ours, other, goal, unit="ms"):
    ratio = ours / other
    verdict = "met" if ratio <= goal else "MISSED"
    rows.append((what, f"{ours:.1f} {unit}", f"{other:.1f} {unit}", f"{ratio:.2f}", f"<= {goal}", verdict))

def ip(name, i):
    return inproc[name][i]

row("in-process fast vs full decode (CPU)", ip("BM_MakeThumbnail/0", 1), ip("BM_FullDecodeThumbnail/0", 1), 0.65)
row("in-process fast vs full decode (wall)", ip("BM_MakeThumbnail/0", 0), ip("BM_FullDecodeThumbnail/0", 0), 0.65)
row("in-process fast vs Huffman floor (CPU)", ip("BM_MakeThumbnail/0", 1), ip("BM_HuffmanFloor/0", 1), 1.25)
row("in-process fast vs Huffman floor (wall)", ip("BM_MakeThumbnail/0", 0), ip("BM_HuffmanFloor/0", 0), 1.25)
row("progressive fast vs full decode (CPU)", ip("BM_MakeThumbnail/1", 1), ip("BM_FullDecodeThumbnail/1", 1), 0.95)
row("progressive fast vs full decode (wall)", ip("BM_MakeThumbnail/1", 0), ip("BM_FullDecodeThumbnail/1", 0), 0.95)
row("process fast vs full decode (wall)", wall["fast"], wall["full"], 0.65)
row("process fast vs Huffman floor (wall)", wall["fast"], wall["floor"], 1.25)
row("process fast vs vipsthumbnail (wall)", wall["fast"], wall["vips"], 0.6)
row("process fast vs vipsthumbnail (CPU)", cpu["fast"], cpu["vips"], 0.6)
row("process fast vs convert -thumbnail (wall)", wall["fast"], wall["convert"], 0.35)
row("process fast vs convert -thumbnail (CPU)", cpu["fast"], cpu["convert"], 0.35)
row("peak RSS fast vs full, whole process", rss["fast"] / 1024, rss["full"] / 1024, 0.2, "MiB")
row("peak RSS fast vs full, above idle process", (rss["fast"] - rss["idle"]) / 1024,
    (rss["full"] - rss["idle"]) / 1024, 0.2, "MiB")
row("catalogue readAll vs file bytes, warm heap (wall)", cat["BM_CatalogueReadAll/0"][0],
    cat["BM_CatalogueFileBytes/0"][0], 5)
row("catalogue readAll vs file bytes, fresh pages (wall)", cat["BM_CatalogueReadAll/1"][0],
    cat["BM_CatalogueFileBytes/1"][0], 5)

print(f"photo {os.path.getsize(photo) / 1e6:.2f} MB 4000x3000 4:2:0 q90, "
      f"progressive {os.path.getsize(progressive) / 1e6:.2f} MB; {runs} process runs, medians")
print(f"process wall ms: " + ", ".join(f"{n} {wall[n]:.1f}" for n in programs))
print(f"process CPU ms:  " + ", ".join(f"{n} {cpu[n]:.1f}" for n in programs))
print(f"process peak RSS MiB: " + ", ".join(f"{n} {rss[n] / 1024:.1f}" for n in programs))
print("in-process median ms (wall/CPU): " + ", ".join(
    f"{n} {w:.1f}/{c:.1f}" for n, (w, c) in sorted(inproc.items())))
print(f"load average: {os.getloadavg()[0]:.2f}")
print()
head = ("measure", "ours", "other", "ratio", "goal", "")
widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(6)]
for r in [head] + rows:
    print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip())
PY
