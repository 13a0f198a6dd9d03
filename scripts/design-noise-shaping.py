#!/usr/bin/env python3
"""Designs the noise-shaping filters of convert/Dither.cpp.

The error-feedback filter A(z) = 1 + a1 z^-1 + ... + aN z^-N is the noise
transfer function: the quantiser's (white) error comes out through it. The
monic A that minimises the weighted noise  integral of W(f) |A(f)|^2  is the
linear predictor of a process whose spectrum is W, found from W's
autocorrelation by Levinson-Durbin (minimum phase by construction, so the
loop is stable). W is the ITU-R 468 weighting in power, floored at
FLOOR_DB below its peak: without a floor the filter buys a fraction of a dB
of weighted noise with tens of dB of noise near 0 Hz, which costs headroom
and is heard on a bass-rich sound through a speaker that has no 468 ear.

Run:  python3 scripts/design-noise-shaping.py  (prints the C++ tables)
"""
import math

ORDER = 10
FLOOR_DB = 30.0
GRID = 4096


def itu468_db(f):
    h1 = (-4.737338981378384e-24 * f**6 + 2.043828333606125e-15 * f**4
          - 1.363894795463638e-7 * f**2 + 1)
    h2 = (1.306612257412824e-19 * f**5 - 2.118150887518656e-11 * f**3
          + 5.559488023498642e-4 * f)
    r = 1.246332637532143e-4 * f / math.hypot(h1, h2)
    return 18.2 + 20 * math.log10(max(r, 1e-30))


def weighting(rate, floor_db):
    fs = [(i + 0.5) * rate / 2 / GRID for i in range(GRID)]
    db = [itu468_db(f) for f in fs]
    top = max(db)
    return [10 ** (max(d, top - floor_db) / 10) for d in db]


def levinson(r, order):
    a = [1.0] + [0.0] * order
    err = r[0]
    for m in range(1, order + 1):
        k = -sum(a[j] * r[m - j] for j in range(m)) / err
        a = [a[j] + k * a[m - j] if 0 < j < m else a[j] for j in range(order + 1)]
        a[m] = k
        err *= 1 - k * k
    return a, err


def design(rate, order=ORDER, floor_db=FLOOR_DB):
    w = weighting(rate, floor_db)
    r = [sum(w[i] * math.cos(k * math.pi * (i + 0.5) / GRID) for i in range(GRID)) / GRID
         for k in range(order + 1)]
    a, err = levinson(r, order)
    return a, 10 * math.log10(r[0] / err), 10 * math.log10(sum(x * x for x in a))


if __name__ == "__main__":
    for rate in (15625, 7812):
        a, gain, power = design(rate)
        print(f"// {rate} Hz: 468-weighted noise {gain:.1f} dB below plain TPDF, "
              f"unweighted {power:+.1f} dB")
        print("{" + ", ".join(f"{x:.9f}" for x in a[1:]) + "}")
