"""Shared helpers for the remix-versus-copy analysis: decoding, alignment,
spectrograms, and which pairs of a recording count as copies or remixes."""
import os
import subprocess
import sys
from multiprocessing import Pool

import numpy as np

CORPUS = "/tmp/corvanta-trm-corpus-2"
CACHE = "/tmp/remix-cache"
RATE = 11025

COPIES = ("retag cbr128 cbr64 cbr32 v9 notag q-1 q0 r48k r22k mono clip3db minus6db normalised fadeout5 "
          "chain ffmpeg padstart0.3 padstart1 padstart2.5 padend0.5 padend2 padend5 trimstart0.5 trimstart1 "
          "trimend0.5 trimend1").split()
LOW = {"mp3": ["cbr32", "v9", "chain", "cbr64"], "ogg": ["q-1", "q0", "chain"]}
# Lows the remix is also compared with.
REMIX_LOW = {"mp3": ["cbr32", "v9"], "ogg": ["q-1", "q0"]}


def path(fmt, rec, variant):
    return f"{CORPUS}/{fmt}/{rec}.{variant}.{fmt}"


def decode(fmt, rec, variant):
    """Mono float32 at RATE, cached as float16."""
    cached = f"{CACHE}/{fmt}/{rec}.{variant}.npy"
    if os.path.exists(cached):
        return np.load(cached).astype(np.float32)
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", path(fmt, rec, variant), "-ac", "1", "-ar",
                          str(RATE), "-f", "f32le", "-"], check=True, capture_output=True).stdout
    x = np.frombuffer(raw, dtype=np.float32)
    os.makedirs(os.path.dirname(cached), exist_ok=True)
    np.save(cached + ".tmp.npy", x.astype(np.float16))
    os.replace(cached + ".tmp.npy", cached)
    return x


def variants(fmt, rec):
    out = []
    for v in COPIES + ["plain", "remix20db"]:
        if os.path.exists(path(fmt, rec, v)):
            out.append(v)
    return out


def pairs(fmt, rec):
    """(first, second, kind): first is the group's first file."""
    have = set(variants(fmt, rec))
    out = []
    for c in COPIES:
        if c in have:
            out += [("plain", c, "copy"), (c, "plain", "copy")]
    low = [v for v in LOW[fmt] + ["clip3db"] if v in have]
    for a in low:
        for b in low:
            if a != b:
                out.append((a, b, "copy"))
    if "remix20db" in have:
        out += [("remix20db", "plain", "remix"), ("plain", "remix20db", "remix")]
        for lo in REMIX_LOW[fmt]:
            if lo in have:
                out += [("remix20db", lo, "remixlow"), (lo, "remix20db", "remixlow")]
    return out


def align(a, b, max_seconds=3.0):
    """Samples by which b's content lies later than a's (b[i + d] ~ a[i]).
    Copies differ by at most 2.5 s of padding or 1 s of trimming; a wider
    search finds a repeated bar of looped music instead."""
    # 60 s of a from 10 s in, sought in b around there; whole files when short.
    start = min(10 * RATE, max(0, len(a) - 60 * RATE) // 2)
    m = int(max_seconds * RATE)
    ea = a[start:start + 60 * RATE]
    lo = max(0, start - m)
    eb = b[lo:start + 60 * RATE + m]
    n = 1 << int(np.ceil(np.log2(len(ea) + len(eb))))
    xc = np.fft.irfft(np.fft.rfft(eb, n) * np.conj(np.fft.rfft(ea, n)), n)
    # xc[j] pairs ea[i] with eb[i + j]; b's sample is lo + i + j, a's start + i.
    shifts = np.arange(-len(ea), len(eb))
    vals = xc[shifts % n]
    d = shifts + lo - start
    ok = np.abs(d) <= m
    best = int(d[ok][np.argmax(vals[ok])])
    if correlation(a, b, best) >= 0.8:
        return best
    # A poor copy of looped music: the whole files decide.
    n = 1 << int(np.ceil(np.log2(len(a) + len(b))))
    xc = np.fft.irfft(np.fft.rfft(b, n) * np.conj(np.fft.rfft(a, n)), n)
    lags = np.concatenate([np.arange(0, m + 1), np.arange(-m, 0)])
    return int(lags[np.argmax(np.concatenate([xc[:m + 1], xc[-m:]]))])


def correlation(a, b, d):
    x, y = common(a, b, d)
    return float(np.dot(x, y) / np.sqrt(np.dot(x, x) * np.dot(y, y) + 1e-20))


def common(a, b, d):
    """The two signals cut to the stretch both have, b shifted by d."""
    if d >= 0:
        b = b[d:]
    else:
        a = a[-d:]
    n = min(len(a), len(b))
    return a[:n], b[:n]


def stft_db(x, n=1024, hop=256):
    w = np.hanning(n).astype(np.float32)
    frames = (len(x) - n) // hop + 1
    if frames <= 0:
        return np.zeros((0, n // 2 + 1), np.float32)
    idx = np.arange(n)[None, :] + hop * np.arange(frames)[:, None]
    out = np.empty((frames, n // 2 + 1), np.float32)
    for s in range(0, frames, 2048):
        seg = x[idx[s:s + 2048]] * w
        p = np.abs(np.fft.rfft(seg, axis=1)) ** 2
        out[s:s + 2048] = 10 * np.log10(p + 1e-12)
    return out


def stft(x, n=1024, hop=256):
    w = np.hanning(n).astype(np.float32)
    frames = (len(x) - n) // hop + 1
    idx = np.arange(n)[None, :] + hop * np.arange(frames)[:, None]
    out = np.empty((frames, n // 2 + 1), np.complex64)
    for s in range(0, frames, 2048):
        out[s:s + 2048] = np.fft.rfft(x[idx[s:s + 2048]] * w, axis=1)
    return out


def pair_job(arg, stats, prepare=lambda audio: None):
    """One recording's pairs through stats(audio, first, second, prepared),
    which returns (added, lost) histograms; prepare(audio) computes what every
    pair of the recording shares. Saves them to out/fmt.rec.npz and returns
    that path; a recording already saved is skipped."""
    fmt, rec, out = arg
    target = f"{out}/{fmt}.{rec}.npz"
    if os.path.exists(target):
        return target
    audio = {v: decode(fmt, rec, v) for v in variants(fmt, rec)}
    prepared = prepare(audio)
    names, adds, losts = [], [], []
    for first, second, kind in pairs(fmt, rec):
        add, lost = stats(audio, first, second, prepared)
        names.append(f"{first}|{second}|{kind}")
        adds.append(add), losts.append(lost)
    np.savez_compressed(target + ".tmp.npz", names=np.array(names), added=np.array(adds), lost=np.array(losts))
    os.replace(target + ".tmp.npz", target)
    return target


def run_per_recording(job):
    """Runs job((fmt, rec, out)) for every recording in both formats, or for
    the recordings named in argv[2] (comma-separated), JOBS at a time; out is
    argv[1]. Prints each job's result as it ends."""
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    recs = [f"r{i:02d}" for i in range(1, 34)]
    jobs = [(fmt, rec, out) for rec in recs for fmt in ("mp3", "ogg")]
    if len(sys.argv) > 2:
        jobs = [j for j in jobs if j[1] in sys.argv[2].split(",")]
    with Pool(int(os.environ.get("JOBS", 6))) as pool:
        for t in pool.imap_unordered(job, jobs):
            print(t, flush=True)
