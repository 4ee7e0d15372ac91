"""Best settings of a stored feature by the search in search.py, then the
per-recording table for the best one. Usage: best.py lines|residual DIR [top]"""
import sys

import numpy as np

import search

kind, d = sys.argv[1], sys.argv[2]
top = int(sys.argv[3]) if len(sys.argv) > 3 else 10
names, add, lost = search.load(d)
cls = search.Lines if kind == "lines" else search.Residual
A, L = cls(add), cls(lost)
copy, grp = search.groups(names)
best = []
for params in cls.grid(add.shape[1:]):
    sc = np.maximum(A.score(*params), L.score(*params))
    wc, res = search.separation(sc, copy, grp)
    # Ties: the larger lowest margin over the remixes.
    lows = [sc[a].min() / max(wc, 1e-9) for (f, _), (p, a) in grp.items()]
    best.append(((min(res["mp3"][1], res["ogg"][1]), min(res["mp3"][0], res["ogg"][0]), float(np.median(lows))),
                 params, res["mp3"], res["ogg"]))
best.sort(key=lambda b: b[0], reverse=True)
for b in best[:top]:
    print(b)
print()
search.table(names, np.maximum(A.score(*best[0][1]), L.score(*best[0][1])), copy, grp)
