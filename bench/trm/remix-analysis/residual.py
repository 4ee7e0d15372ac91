"""The structure of the residual between two aligned copies.

Both files are aligned to the sample and turned into complex spectra (93 ms
frames every 23 ms, 300-5000 Hz); per 3 s block and bin, the best complex
gain from the first file to the second is fitted, and the residual is what
the second file has beyond that (and, the other way round, what the first
file has beyond the second). A partner's partials in the residual are
stable sinusoids whose phase advances predictably from frame to frame;
codec noise decorrelates. Per cell the residual is classed by:
- how many consecutive frames its phase stayed predictable (second
  difference of phase within 0.5 rad),
- its level against the loudest cell of its frame in the file it came from,
- its level against that file's own level in the cell (how much of the
  file's energy there the other file does not explain),
- frequency.
Histograms of cells per pair and direction are stored.
Usage: residual.py OUT_DIR [recs]
"""

import numpy as np

import common
import lines

LO_BIN, HI_BIN = lines.LO_BIN, lines.HI_BIN
RUN_EDGES = np.array([0, 1, 2, 3, 5, 8, 16, 10**9])
REL_EDGES = np.array([-1e9, -50, -40, -30, -20, -10, 1])
RATIO_EDGES = np.array([-1e9, -20, -10, -6, -3, -1, 1e9])  # residual vs file, dB
FREQ_EDGES = lines.FREQ_EDGES
SHAPE = (len(RUN_EDGES) - 1, len(REL_EDGES) - 1, len(RATIO_EDGES) - 1, len(FREQ_EDGES) - 1)
HOP = 256
THETA = 0.5


def residual(X, Y, block=130):
    """What Y has beyond the best per-bin complex gain from X, per block."""
    R = np.empty_like(Y)
    for s in range(0, len(X), block):
        x, y = X[s:s + block], Y[s:s + block]
        h = np.sum(y * np.conj(x), axis=0) / (np.sum(np.abs(x) ** 2, axis=0) + 1e-20)
        R[s:s + block] = y - h[None, :] * x
    return R


def predictable_run(R):
    ph = np.angle(R)
    d2 = ph[2:] - 2 * ph[1:-1] + ph[:-2]
    d2 = np.mod(d2 + np.pi, 2 * np.pi) - np.pi
    ok = np.zeros(R.shape, bool)
    ok[1:-1] = np.abs(d2) < THETA
    return lines.runlength(ok)


def hist(R, Y, valid):
    PR = 10 * np.log10(np.abs(R) ** 2 + 1e-20)
    PY = 10 * np.log10(np.abs(Y) ** 2 + 1e-20)
    run = predictable_run(R)
    rel = PR - PY.max(axis=1, keepdims=True)
    ratio = PR - PY
    # Cells more than 50 dB under their frame's loudest never count.
    t, k = np.nonzero(valid[:, None] & (rel > -50))
    idx = [np.clip(np.searchsorted(RUN_EDGES, run[t, k], side="right") - 1, 0, SHAPE[0] - 1),
           np.clip(np.searchsorted(REL_EDGES, rel[t, k], side="right") - 1, 0, SHAPE[1] - 1),
           np.clip(np.searchsorted(RATIO_EDGES, ratio[t, k], side="right") - 1, 0, SHAPE[2] - 1),
           np.clip(np.searchsorted(FREQ_EDGES, k + LO_BIN, side="right") - 1, 0, SHAPE[3] - 1)]
    flat = np.ravel_multi_index(idx, SHAPE)
    return np.bincount(flat, minlength=int(np.prod(SHAPE))).reshape(SHAPE).astype(np.int32)


def pair_stats(a, b):
    d = common.align(a, b)
    a, b = common.common(a, b, d)
    A = common.stft(a, hop=HOP)[:, LO_BIN:HI_BIN]
    B = common.stft(b, hop=HOP)[:, LO_BIN:HI_BIN]
    EA = 10 * np.log10(np.sum(np.abs(A) ** 2, axis=1) + 1e-12)
    EB = 10 * np.log10(np.sum(np.abs(B) ** 2, axis=1) + 1e-12)
    valid = (EA > np.percentile(EA, 99) - 50) & (EB > np.percentile(EB, 99) - 50)
    added = hist(residual(A, B), B, valid)
    lost = hist(residual(B, A), A, valid)
    return d, added, lost


def job(arg):
    return common.pair_job(arg, lambda audio, first, second, _: pair_stats(audio[first], audio[second])[1:])


if __name__ == "__main__":
    common.run_per_recording(job)
