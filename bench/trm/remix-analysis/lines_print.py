"""Spectral lines as the library could see them: only under the compared
prints (0.36 s every <= 4 s over the first file's audio), from the spectra
the fingerprint already computes (2048-point frames, 5.4 Hz bins), taking
every other word as the print does (8 frames 23 ms apart).

Per window and file, the median over the 8 frames of each bin's level is
the window's steady spectrum; a line is a peak of it that stands out of its
neighbourhood (prominence against bins 4-8 away), and its persistence the
number of frames with a peak within a bin of it. A line is the file's own
when, after the window's gain is evened out, its steady level rises `margin`
dB above everything the other file has within two bins in any of the 8
frames. Histograms of lines per pair and direction over (persistence, level
under the window's loudest, prominence, frequency, margin) are stored.
Usage: lines_print.py OUT_DIR [recs]
"""

import numpy as np

import common

N, WORD_HOP, WORDS = 2048, 128, 8
SPAN = (2 * (WORDS - 1)) * WORD_HOP + N  # samples under a print: 15 words
LO_BIN, HI_BIN = 56, 930                 # 300-5000 Hz at 5.38 Hz
SPACING = 4.0
PERSIST_EDGES = np.arange(1, 10)          # 1..8 frames
REL_EDGES = np.array([-1e9, -50, -40, -30, -20, -10, 1])
PROM_EDGES = np.array([6, 9, 12, 16, 20, 1e9])
FREQ_EDGES = np.array([300, 600, 1200, 2400, 5001]) / (common.RATE / N)
MARGIN_EDGES = np.array([-1e9, 0, 3, 6, 9, 12, 15, 20, 25, 1e9])
SHAPE = (len(PERSIST_EDGES) - 1, len(REL_EDGES) - 1, len(PROM_EDGES) - 1, len(FREQ_EDGES) - 1,
         len(MARGIN_EDGES) - 1)
WINDOW = np.hanning(N).astype(np.float32)


def audible(x):
    """First and last sample of 25 ms blocks above -70 dBFS (as the outline)."""
    b = 276
    n = len(x) // b
    e = 10 * np.log10(np.mean(x[:n * b].reshape(n, b) ** 2, axis=1) + 1e-20)
    on = np.flatnonzero(e > -70)
    if len(on) == 0:
        return 0, 0
    return on[0] * b, (on[-1] + 1) * b


def places(start, end):
    last = end - SPAN
    if last <= start:
        return [start]
    gaps = int(np.ceil((last - start) / (SPACING * common.RATE)))
    return [int(start + (last - start) * k / gaps) for k in range(gaps + 1)]


def spectra(x, at):
    idx = at + np.arange(N)[None, :] + 2 * WORD_HOP * np.arange(WORDS)[:, None]
    seg = x[idx] * WINDOW
    p = np.abs(np.fft.rfft(seg, axis=1)) ** 2
    return (10 * np.log10(p + 1e-12))[:, LO_BIN - 12:HI_BIN + 12]


def steady_lines(S):
    """Peaks of the median spectrum: (bin, level, prominence, persistence)."""
    M = np.median(S, axis=0)
    k = np.arange(12, len(M) - 12)
    peak = (M[k] > M[k - 1]) & (M[k] >= M[k + 1])
    ring = np.mean([M[k + o] for o in (-8, -7, -6, -5, -4, 4, 5, 6, 7, 8)], axis=0)
    prom = M[k] - ring
    sel = peak & (prom >= PROM_EDGES[0])
    k, prom = k[sel], prom[sel]
    # Persistence: frames with a local maximum within a bin of k.
    inner = S[:, 1:-1]
    fpk = np.zeros(S.shape, bool)
    fpk[:, 1:-1] = (inner > S[:, :-2]) & (inner >= S[:, 2:])
    near = fpk[:, k] | fpk[:, k - 1] | fpk[:, k + 1]
    return k, M[k], prom, near.sum(axis=0)


def window_hist(SX, SY, gain, h):
    """Adds the lines of X against Y (gain: how much louder X is) to h."""
    k, level, prom, persist = steady_lines(SX)
    if len(k) == 0:
        return
    nearY = SY.max(axis=0)
    nearY = np.max([nearY[k + o] for o in (-2, -1, 0, 1, 2)], axis=0)
    margin = level - gain - nearY
    rel = level - np.median(SX, axis=0).max()
    idx = [np.clip(persist - 1, 0, SHAPE[0] - 1),
           np.clip(np.searchsorted(REL_EDGES, rel, side="right") - 1, 0, SHAPE[1] - 1),
           np.clip(np.searchsorted(PROM_EDGES, prom, side="right") - 1, 0, SHAPE[2] - 1),
           np.clip(np.searchsorted(FREQ_EDGES, k + LO_BIN - 12, side="right") - 1, 0, SHAPE[3] - 1),
           np.clip(np.searchsorted(MARGIN_EDGES, margin, side="right") - 1, 0, SHAPE[4] - 1)]
    # Only the band 300-5000 Hz.
    inband = (k >= 12) & (k < len(SX[0]) - 12)
    np.add.at(h, tuple(i[inband] for i in idx), 1)


def gain_of(SA, SB):
    """Median level difference where both are within 30 dB of their loudest."""
    both = (SA > SA.max() - 30) & (SB > SB.max() - 30)
    return float(np.median(SB[both] - SA[both])) if both.sum() >= 10 else None


def pair_stats(a, b, span_a):
    d = common.align(a, b)
    added = np.zeros(SHAPE, np.int32)
    lost = np.zeros(SHAPE, np.int32)
    for p in places(*span_a):
        q = p + d
        if q < 0 or q + SPAN > len(b) or p + SPAN > len(a):
            continue
        SA, SB = spectra(a, p), spectra(b, q)
        # As the print: quiet windows carry no evidence.
        if SA.max() < -40 or SB.max() < -40:
            continue
        g = gain_of(SA, SB)
        if g is None:
            continue
        window_hist(SB, SA, g, added)
        window_hist(SA, SB, -g, lost)
    return d, added, lost


def job(arg):
    return common.pair_job(
        arg, lambda audio, first, second, spans: pair_stats(audio[first], audio[second], spans[first])[1:],
        lambda audio: {v: audible(x) for v, x in audio.items()})


if __name__ == "__main__":
    common.run_per_recording(job)
