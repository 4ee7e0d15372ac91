"""Signs every pair of common.pairs() with the library, each pair in a fresh
load (pairtool), and writes one line per pair: format recording first second
kind same(0/1). Usage: libpairs.py PAIRTOOL LIB OUT"""
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import common

tool, lib, out = sys.argv[1:4]
jobs = []
for rec in [f"r{i:02d}" for i in range(1, 34)]:
    for fmt in ("mp3", "ogg"):
        for first, second, kind in common.pairs(fmt, rec):
            jobs.append((fmt, rec, first, second, kind))


def run(j):
    fmt, rec, first, second, kind = j
    p = subprocess.run([tool, lib, common.path(fmt, rec, first), common.path(fmt, rec, second)],
                       capture_output=True, text=True)
    r = p.stdout.split("\n")
    a, b = r[0].split()[0], r[1].split()[0]
    # With TRM_DEBUG_LINES set, the comparison with the lowest line share.
    debug = [line.split() for line in p.stderr.split("\n") if line.startswith("DEBUG")]
    extra = ""
    if debug:
        d = min(debug, key=lambda x: float(x[7]))
        extra = f" {d[3]} {d[5]} {d[7]}"
    return f"{fmt} {rec} {first} {second} {kind} {int(a == b)}{extra}"


with ThreadPoolExecutor(int(__import__("os").environ.get("JOBS", 6))) as ex, open(out, "w") as f:
    for line in ex.map(run, jobs):
        f.write(line + "\n")
