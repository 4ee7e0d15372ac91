"""Threshold search over the stored histograms (lines.py, residual.py).

A pair's score is the larger of its two directions' shares; a remix is
separated when its lowest score over its pairs lies 1.3 times above the
highest score of any copy pair of the corpus (both formats together).
Usage: search.py lines|residual DIR [params]  (no params: search; prints the
best settings; with params: the per-recording table for them)
"""
import glob
import itertools
import os
import sys

import numpy as np

FACTOR = 1.3


def load(d):
    names, add, lost = [], [], []
    for f in sorted(glob.glob(f"{d}/*.npz")):
        fmt, rec = f.split("/")[-1].split(".")[:2]
        z = np.load(f)
        for n in z["names"]:
            names.append((fmt, rec) + tuple(str(n).split("|")))
        add.append(z["added"])
        lost.append(z["lost"])
    return names, np.concatenate(add).astype(np.int64), np.concatenate(lost).astype(np.int64)


def suffix(h, axes):
    for ax in axes:
        h = np.flip(np.cumsum(np.flip(h, ax), ax), ax)
    return h


class Lines:
    """axes: run, rel, prom, freq, margin."""
    def __init__(self, h):
        h = suffix(h, (1, 2, 3, 5))
        self.c = np.concatenate([np.zeros_like(h[:, :, :, :, :1]), np.cumsum(h, 4)], 4)

    @staticmethod
    def grid(shape):
        r, l, p, f, m = shape
        for run, rel, prom, margin in itertools.product(range(r), range(l), range(p), range(1, m)):
            for f0 in range(f):
                for f1 in range(f0 + 1, f + 1):
                    yield run, rel, prom, f0, f1, margin

    def score(self, run, rel, prom, f0, f1, margin):
        c = self.c
        own = c[:, run, rel, prom, f1, margin] - c[:, run, rel, prom, f0, margin]
        tot = c[:, run, rel, prom, f1, 0] - c[:, run, rel, prom, f0, 0]
        return own / np.maximum(tot, 1)


class Residual:
    """axes: predictable run, rel, ratio, freq."""
    def __init__(self, h):
        h = suffix(h, (1, 2, 3))
        self.c = np.concatenate([np.zeros_like(h[..., :1]), np.cumsum(h, 4)], 4)

    @staticmethod
    def grid(shape):
        r, l, q, f = shape
        for run, rel, ratio in itertools.product(range(1, r), range(l), range(q)):
            for f0 in range(f):
                for f1 in range(f0 + 1, f + 1):
                    yield run, rel, ratio, f0, f1

    def score(self, run, rel, ratio, f0, f1):
        c = self.c
        own = c[:, run, rel, ratio, f1] - c[:, run, rel, ratio, f0]
        tot = c[:, 0, rel, 0, f1] - c[:, 0, rel, 0, f0]
        return own / np.maximum(tot, 1)


def excluded():
    """Copy pairs the library already keeps apart today (failing.txt: lines
    of format, recording, first, second), which cannot get worse."""
    path = os.environ.get("EXCLUDE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "failing.txt"))
    if not os.path.exists(path):
        return set()
    return {tuple(line.split()) for line in open(path) if line.strip() and not line.startswith("#")}


def groups(names):
    skip = excluded()
    kinds = np.array(["skipped" if n[4] == "copy" and n[:4] in skip else n[4] for n in names])
    out = {}
    for i, n in enumerate(names):
        if n[4] in ("remix", "remixlow"):
            p, a = out.setdefault((n[0], n[1]), ([], []))
            a.append(i)
            if n[4] == "remix":
                p.append(i)
    return kinds == "copy", out


def separation(sc, copy, grp):
    wc = sc[copy].max()
    res = {}
    for fmt in ("mp3", "ogg"):
        sp = sum(sc[p].min() > FACTOR * wc for (f, _), (p, a) in grp.items() if f == fmt)
        sa = sum(sc[a].min() > FACTOR * wc for (f, _), (p, a) in grp.items() if f == fmt)
        res[fmt] = (sp, sa)
    return wc, res


def table(names, sc, copy, grp):
    wc = sc[copy].max()
    i = int(np.argmax(np.where(copy, sc, -1)))
    print(f"worst copy of the corpus: {wc:.5f} ({' '.join(names[i][:2])} {names[i][2]}>{names[i][3]})")
    for fmt in ("mp3", "ogg"):
        rows = []
        for (f, rec), (p, a) in sorted(grp.items()):
            if f != fmt:
                continue
            m = np.array([n[0] == fmt and n[1] == rec for n in names]) & copy
            j = int(np.argmax(np.where(m, sc, -1)))
            lo_p, lo_a = sc[p].min(), sc[a].min()
            ja = a[int(np.argmin(sc[a]))]
            rows.append(f"  {rec} worst copy {sc[j]:.5f} {names[j][2] + '>' + names[j][3]:24s} remix-plain min "
                        f"{lo_p:.5f} ({lo_p / wc:6.2f}x)  incl. low min {lo_a:.5f} ({lo_a / wc:6.2f}x, "
                        f"{names[ja][2]}>{names[ja][3]})")
        sp = sum(sc[p].min() > FACTOR * wc for (f, _), (p, a) in grp.items() if f == fmt)
        sa = sum(sc[a].min() > FACTOR * wc for (f, _), (p, a) in grp.items() if f == fmt)
        n = sum(1 for (f, _) in grp if f == fmt)
        print(f"{fmt}: above {FACTOR}x the worst copy: remix vs plain {sp}/{n}, also vs low rates {sa}/{n}; "
              f"above 1.0x: {sum(sc[p].min() > wc for (f, _), (p, a) in grp.items() if f == fmt)}/{n}, "
              f"{sum(sc[a].min() > wc for (f, _), (p, a) in grp.items() if f == fmt)}/{n}")
        print("\n".join(rows))


if __name__ == "__main__":
    kind, d = sys.argv[1], sys.argv[2]
    names, add, lost = load(d)
    cls = Lines if kind == "lines" else Residual
    A, L = cls(add), cls(lost)
    copy, grp = groups(names)
    if len(sys.argv) > 3:
        params = [int(x) for x in sys.argv[3].split(",")]
        table(names, np.maximum(A.score(*params), L.score(*params)), copy, grp)
        sys.exit()
    best = []
    for params in cls.grid(add.shape[1:]):
        sc = np.maximum(A.score(*params), L.score(*params))
        wc, res = separation(sc, copy, grp)
        key = (min(res["mp3"][1], res["ogg"][1]), min(res["mp3"][0], res["ogg"][0]))
        best.append((key, params, res["mp3"], res["ogg"]))
    best.sort(key=lambda b: b[0], reverse=True)
    for b in best[:20]:
        print(b)
