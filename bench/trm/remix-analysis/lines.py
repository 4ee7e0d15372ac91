"""Spectral lines one file has and the other lacks.

For every pair of a recording (common.pairs), both files are aligned,
cut to the audio both have and turned into 93 ms spectra every 23 ms
(10.8 Hz bins, 300-5000 Hz). A line point is a local maximum in frequency
that stands out of its neighbourhood (prominence); its persistence is how many
consecutive frames a peak stays within one bin of it. A point is the file's
own when, after the gain between the files is evened out, it rises `margin`
dB above everything the other file has within one frame and two bins.

Per pair and direction a histogram over (persistence, level below the
frame's loudest, prominence, frequency, margin) is stored, so thresholds
can be chosen afterwards without recomputing.
Usage: lines.py OUT_DIR [jobs]
"""
import os

import numpy as np

import common

LO_BIN, HI_BIN = 28, 465  # 300-5000 Hz at 10.8 Hz
RUN_EDGES = np.array([1, 2, 3, 5, 8, 16, 10**9])
REL_EDGES = np.array([-1e9, -50, -40, -30, -20, -10, 1])
PROM_EDGES = np.array([6, 9, 12, 16, 20, 1e9])
FREQ_EDGES = np.array([300, 600, 1200, 2400, 5001]) / (common.RATE / 1024)
MARGIN_EDGES = np.array([-1e9, 0, 3, 6, 9, 12, 15, 20, 25, 1e9])
SHAPE = (len(RUN_EDGES) - 1, len(REL_EDGES) - 1, len(PROM_EDGES) - 1, len(FREQ_EDGES) - 1, len(MARGIN_EDGES) - 1)


def maxfilter(x, dt, dk):
    out = x.copy()
    for s in range(1, dt + 1):
        out[s:] = np.maximum(out[s:], x[:-s])
        out[:-s] = np.maximum(out[:-s], x[s:])
    y = out.copy()
    for s in range(1, dk + 1):
        y[:, s:] = np.maximum(y[:, s:], out[:, :-s])
        y[:, :-s] = np.maximum(y[:, :-s], out[:, s:])
    return y


def runlength(mask):
    """Per cell, the length of the run of True along axis 0 that holds it."""
    t = len(mask)
    fwd = np.zeros(mask.shape, np.int32)
    bwd = np.zeros(mask.shape, np.int32)
    m = mask.astype(np.int32)
    fwd[0] = m[0]
    for i in range(1, t):
        fwd[i] = (fwd[i - 1] + 1) * m[i]
    bwd[t - 1] = m[t - 1]
    for i in range(t - 2, -1, -1):
        bwd[i] = (bwd[i + 1] + 1) * m[i]
    return np.maximum(fwd + bwd - 1, 0)


def gains(SA, SB, valid, block=43):
    """How much louder B is than A, per frame (median over 1 s blocks)."""
    g = np.zeros(len(SA), np.float32)
    allv = []
    for s in range(0, len(SA), block):
        a, b = SA[s:s + block], SB[s:s + block]
        v = valid[s:s + block]
        if v.sum() == 0:
            g[s:s + block] = np.nan
            continue
        a, b = a[v], b[v]
        both = (a > a.max() - 30) & (b > b.max() - 30)
        if both.sum() < 20:
            g[s:s + block] = np.nan
            continue
        g[s:s + block] = np.median(b[both] - a[both])
        allv.append(g[s])
    fill = np.median(allv) if allv else 0.0
    g[np.isnan(g)] = fill
    return g


class Lines:
    def __init__(self, S):
        self.S = S
        inner = S[:, 1:-1]
        peak = np.zeros(S.shape, bool)
        peak[:, 1:-1] = (inner > S[:, :-2]) & (inner >= S[:, 2:])
        ring = np.zeros(S.shape, np.float32)
        cnt = 0
        for off in (3, 4, 5, 6):
            ring[:, off:] += S[:, :-off]
            ring[:, :-off] += S[:, off:]
            cnt += 2
        self.prom = S - ring / cnt
        peak &= self.prom >= PROM_EDGES[0]
        dil = peak.copy()
        dil[:, 1:] |= peak[:, :-1]
        dil[:, :-1] |= peak[:, 1:]
        self.peak = peak
        self.run = runlength(dil)
        self.rel = S - S.max(axis=1, keepdims=True)

    def cut(self, lo, hi):
        c = Lines.__new__(Lines)
        c.S, c.prom, c.peak, c.run, c.rel = (x[lo:hi] for x in (self.S, self.prom, self.peak, self.run, self.rel))
        return c


def hist(L, margin, valid):
    m = L.peak & valid[:, None]
    t, k = np.nonzero(m)
    idx = [np.clip(np.searchsorted(RUN_EDGES, L.run[t, k], side="right") - 1, 0, SHAPE[0] - 1),
           np.clip(np.searchsorted(REL_EDGES, L.rel[t, k], side="right") - 1, 0, SHAPE[1] - 1),
           np.clip(np.searchsorted(PROM_EDGES, L.prom[t, k], side="right") - 1, 0, SHAPE[2] - 1),
           np.clip(np.searchsorted(FREQ_EDGES, k + LO_BIN, side="right") - 1, 0, SHAPE[3] - 1),
           np.clip(np.searchsorted(MARGIN_EDGES, margin[t, k], side="right") - 1, 0, SHAPE[4] - 1)]
    flat = np.ravel_multi_index(idx, SHAPE)
    return np.bincount(flat, minlength=int(np.prod(SHAPE))).reshape(SHAPE).astype(np.int32)


HOP = 256
_cache = {}


def spectrum_lines(x, key):
    if key not in _cache:
        S = common.stft_db(x, hop=HOP)[:, LO_BIN:HI_BIN]
        _cache[key] = (S, Lines(S))
    return _cache[key]


def pair_stats(a, b, key_a=None):
    """key_a: a name for a's spectrum, so that it is computed once."""
    d = common.align(a, b)
    # a's frames from a frame boundary; b's from the sample that matches.
    fa = (-d + HOP - 1) // HOP if d < 0 else 0
    sa = fa * HOP
    sb = sa + d
    SA_all, LA_all = spectrum_lines(a, key_a) if key_a else (None, None)
    if SA_all is None:
        SA_all = common.stft_db(a, hop=HOP)[:, LO_BIN:HI_BIN]
        LA_all = Lines(SA_all)
    SB = common.stft_db(b[sb:], hop=HOP)[:, LO_BIN:HI_BIN]
    n = min(len(SA_all) - fa, len(SB))
    SA = SA_all[fa:fa + n]
    SB = SB[:n]
    LA = LA_all.cut(fa, fa + n)
    EA = 10 * np.log10(np.sum(10 ** (SA / 10), axis=1) + 1e-12)
    EB = 10 * np.log10(np.sum(10 ** (SB / 10), axis=1) + 1e-12)
    valid = (EA > np.percentile(EA, 99) - 50) & (EB > np.percentile(EB, 99) - 50)
    g = gains(SA, SB, valid)
    LB = Lines(SB)
    nearA = maxfilter(SA, 1, 2)
    nearB = maxfilter(SB, 1, 2)
    added = hist(LB, SB - g[:, None] - nearA, valid)
    lost = hist(LA, SA + g[:, None] - nearB, valid)
    return d, float(np.median(g)), added, lost


def job(arg):
    fmt, rec, out = arg
    target = f"{out}/{fmt}.{rec}.npz"
    if os.path.exists(target):
        return target
    _cache.clear()
    audio = {v: common.decode(fmt, rec, v) for v in common.variants(fmt, rec)}
    names, ds, gs, adds, losts = [], [], [], [], []
    for first, second, kind in common.pairs(fmt, rec):
        d, g, add, lost = pair_stats(audio[first], audio[second], (fmt, rec, first))
        names.append(f"{first}|{second}|{kind}")
        ds.append(d), gs.append(g), adds.append(add), losts.append(lost)
    np.savez_compressed(target + ".tmp.npz", names=np.array(names), delta=np.array(ds), gain=np.array(gs),
                        added=np.array(adds), lost=np.array(losts))
    os.replace(target + ".tmp.npz", target)
    return target


if __name__ == "__main__":
    common.run_per_recording(job)
