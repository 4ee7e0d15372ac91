"""The search of best.py, counting only what the library misses today: per
format and recording, the remix pairs that still share a text
(libpairs-base.txt), which must all lie 1.3 times above the worst copy.
Usage: search_hard.py lines|residual DIR LIBPAIRS_BASE [top]"""
import sys

import numpy as np

import search

kind, d, base = sys.argv[1], sys.argv[2], sys.argv[3]
top = int(sys.argv[4]) if len(sys.argv) > 4 else 10
cls = search.Lines if kind == "lines" else search.Residual
shared = set()
for line in open(base):
    fmt, rec, first, second, kind, same = line.split()
    if kind.startswith("remix") and same == "1":
        shared.add((fmt, rec, first, second))
names, add, lost = search.load(d)
A, L = cls(add), cls(lost)
copy, grp = search.groups(names)
hard = {}
for i, n in enumerate(names):
    if n[4] in ("remix", "remixlow") and n[:4] in shared:
        p, a = hard.setdefault((n[0], n[1]), ([], []))
        a.append(i)
        if n[4] == "remix":
            p.append(i)
print("recordings whose remix shares a text today (vs plain / also vs low rates):",
      {f: sum(1 for (g, _), (p, a) in hard.items() if g == f and p) for f in ("mp3", "ogg")},
      {f: sum(1 for (g, _) in hard if g == f) for f in ("mp3", "ogg")})
best = []
for params in cls.grid(add.shape[1:]):
    sc = np.maximum(A.score(*params), L.score(*params))
    wc = sc[copy].max()
    res = {}
    for fmt in ("mp3", "ogg"):
        res[fmt] = sum(1 for (f, _), (p, a) in hard.items() if f == fmt and sc[a].min() > search.FACTOR * wc)
    best.append((min(res.values()), params, res, round(float(wc), 4)))
best.sort(key=lambda b: b[0], reverse=True)
for b in best[:top]:
    print(b)
