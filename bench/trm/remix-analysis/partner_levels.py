"""How far under the music the recording mixed into a remix lies, band by
band: for each recording given, the level of the next recording at -20 dB
(as make_corpus.sh mixes it) against the recording's own, per 0.19 s frame
over the audio both hold, in the median frame and the one at the 90th
percentile. Usage: partner_levels.py r07 r10 ..."""
import sys

import numpy as np

from common import RATE, decode

BANDS = [(20, 80), (80, 150), (150, 300), (300, 600), (600, 1200), (1200, 2400), (2400, 5000)]
FRAME, STEP = 2048, 4096


def next_recording(rec):
    return "r%02d" % (int(rec[1:]) % 33 + 1)


def band_levels(x, n):
    window = np.hanning(FRAME)
    freqs = np.fft.rfftfreq(FRAME, 1 / RATE)
    power = np.array([np.abs(np.fft.rfft(window * x[s:s + FRAME])) ** 2 for s in range(0, n - FRAME, STEP)])
    return np.array([power[:, (freqs >= lo) & (freqs < hi)].sum(axis=1) for lo, hi in BANDS]) + 1e-12


for rec in sys.argv[1:]:
    music = decode("ogg", rec, "plain")
    partner = 0.1 * decode("ogg", next_recording(rec), "plain")
    n = min(len(music), len(partner))
    under = 10 * np.log10(band_levels(partner, n) / band_levels(music, n))
    cells = [f"{lo}-{hi} Hz {np.median(d):+.0f}/{np.percentile(d, 90):+.0f}" for (lo, hi), d in zip(BANDS, under)]
    print(rec, "+", next_recording(rec), "|", " | ".join(cells))
