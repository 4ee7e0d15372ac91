"""Per recording: own and total line counts of the worst copy pair and of
the remix pairs for one setting. Usage: detail.py DIR params"""
import sys

import numpy as np

import search

names, add, lost = search.load(sys.argv[1])
params = [int(x) for x in sys.argv[2].split(",")]
copy, grp = search.groups(names)


def counts(h, run, rel, prom, f0, f1, margin):
    sel = h[:, run:, rel:, prom:, f0:f1]
    return sel[..., margin:].sum(axis=(1, 2, 3, 4, 5)), sel.sum(axis=(1, 2, 3, 4, 5))


oa, ta = counts(add, *params)
ol, tl = counts(lost, *params)
sc = np.maximum(oa / np.maximum(ta, 1), ol / np.maximum(tl, 1))
order = np.argsort(-np.where(copy, sc, -1))
print("worst copy pairs:")
for i in order[:12]:
    print("  ", names[i][:4], f"added {oa[i]}/{ta[i]} lost {ol[i]}/{tl[i]} score {sc[i]:.5f}")
print("copy pairs with any own line:", int((copy & (sc > 0)).sum()), "of", int(copy.sum()))
print("remixes (lowest pair):")
for (fmt, rec), (p, a) in sorted(grp.items()):
    j = a[int(np.argmin(sc[a]))]
    k = p[int(np.argmin(sc[p]))]
    print(f"  {fmt} {rec} vs plain {names[k][2]}>{names[k][3]} added {oa[k]}/{ta[k]} lost {ol[k]}/{tl[k]} {sc[k]:.4f};"
          f" incl low {names[j][2]}>{names[j][3]} added {oa[j]}/{ta[j]} lost {ol[j]}/{tl[j]} {sc[j]:.4f}")
