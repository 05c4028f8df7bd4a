#!/usr/bin/env python3
"""The simplest brute-force library search, as a yardstick for the full scan of search_speed.

Every spectrum is a dense float32 vector over nominal m/z 0..1000, weighted m/z^1.3 * A^0.53
(A relative to the base peak) and normalised; a query is one matrix-vector product against
the whole library and the best 100 by argpartition. The library has the size of
search_speed's: the real spectra of the MSP file, then copies with each abundance times a
log-normal factor of 15% spread (peaks under 5% of the base peak dropped with probability
0.3) until the count is reached. The time of a dense product does not depend on the values,
only on the size of the matrix.

    OPENBLAS_NUM_THREADS=1 taskset -c 4 python3 bench/dense_scan_blas.py ei.msp [spectra] [queries]
"""

import sys
import time

import numpy as np

MAX_MZ = 1000


def read_msp(path):
    spectra, peaks, in_peaks = [], [], False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line:
                if peaks:
                    spectra.append(peaks)
                peaks, in_peaks = [], False
                continue
            if line.lower().startswith("num peaks"):
                in_peaks = True
                continue
            if in_peaks:
                for pair in line.replace(";", "\n").splitlines():
                    items = pair.split()
                    if len(items) >= 2:
                        peaks.append((float(items[0]), float(items[1])))
    if peaks:
        spectra.append(peaks)
    return spectra


def dense(peaks, out):
    out[:] = 0
    for mz, a in peaks:
        m = int(round(mz))
        if 0 < m <= MAX_MZ and a > 0:
            out[m] = max(out[m], a)


def weigh(rows):
    """Rows of abundances in place to unit vectors of m/z^1.3 * A^0.53."""
    base = rows.max(axis=1, keepdims=True)
    base[base == 0] = 1
    np.power(rows / base, 0.53, out=rows)
    rows *= np.arange(MAX_MZ + 1, dtype=np.float32) ** 1.3
    norm = np.linalg.norm(rows, axis=1, keepdims=True)
    norm[norm == 0] = 1
    rows /= norm


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: dense_scan_blas.py FILE.msp [spectra=1000000] [queries=100]")
    target = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    query_count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    real = read_msp(sys.argv[1])
    base = np.zeros((len(real), MAX_MZ + 1), dtype=np.float32)
    for i, peaks in enumerate(real):
        dense(peaks, base[i])
    rng = np.random.default_rng(20261213)
    library = np.empty((target, MAX_MZ + 1), dtype=np.float32)
    block = 20000
    for first in range(0, target, block):
        rows = base[np.arange(first, min(target, first + block)) % len(real)].copy()
        copies = np.arange(first, first + len(rows)) >= len(real)
        noise = rng.lognormal(0.0, 0.15, rows.shape).astype(np.float32)
        rel = rows / np.maximum(rows.max(axis=1, keepdims=True), 1e-30)
        noise[(rel < 0.05) & (rng.random(rows.shape) < 0.3)] = 0
        rows[copies] *= noise[copies]
        weigh(rows)
        library[first:first + len(rows)] = rows
    queries = base[rng.choice(len(real), query_count, replace=False)].copy()
    queries *= rng.lognormal(0.0, 0.15, queries.shape).astype(np.float32)
    weigh(queries)

    times = []
    for q in queries:
        t0 = time.perf_counter()
        scores = library @ q
        best = np.argpartition(scores, -100)[-100:]
        best = best[np.argsort(-scores[best])]
        times.append((time.perf_counter() - t0) * 1000)
    times.sort()
    print(f"dense scan (numpy {np.__version__}, {target} x {MAX_MZ + 1} float32, "
          f"{library.nbytes / 1e9:.1f} GB): median {times[len(times) // 2]:.1f} ms, "
          f"90th percentile {times[len(times) * 9 // 10]:.1f} ms per query ({len(times)} queries)")
    with open("/proc/self/maps") as maps:
        blas = sorted({line.split()[-1] for line in maps if "blas" in line.lower() and "/" in line})
    print("BLAS in use:", ", ".join(blas) or "unknown")


if __name__ == "__main__":
    main()
