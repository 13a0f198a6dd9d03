#!/usr/bin/env python3
"""Designs the noise-shaping filters of convert/NoiseShapingFilters.cpp.

The error-feedback filter A(z) = 1 + a1 z^-1 + ... + aN z^-N is the noise
transfer function: the quantiser's error, white with TPDF dither inside the
loop (a quarter of a step squared), comes out through it. The monic A of
order N that minimises the weighted noise  mean of W(f) |A(f)|^2  over the
band is the linear predictor of a process whose spectrum is W, found from
W's autocorrelation by Levinson-Durbin on a dense grid (least squares,
minimum phase by construction, so the loop is stable). W is the ITU-R 468
weighting in power, floored at FLOOR_DB below its peak: without a floor the
filter buys hundredths of a dB of weighted noise with tens of dB of noise
near 0 Hz, which costs headroom and is heard on a bass-rich sound through a
speaker that has no 468 ear.

The bound (Gerzon-Craven): for any causal monic A, the mean of log|A|^2
over the band is >= 0 (Jensen's formula; = 0 when A is minimum phase), so
by the inequality of the means  mean(W |A|^2) >= exp(mean(log W |A|^2))
>= exp(mean(log W)): with the error's power fixed, no filter of any order
lowers the weighted noise below the geometric mean of W, against the
arithmetic mean for no shaping. The gain is at most AM(W) / GM(W), met
when |A|^2 = GM / W. Only a smaller error (less dither than TPDF) or an
error that is not white (look-ahead quantisers) goes beyond it.

Run:  python3 scripts/design-noise-shaping.py  (prints the C++ tables)
"""
import math

ORDER = 32
FLOOR_DB = 30.0
GRID = 8192


def itu468_db(f):
    h1 = (-4.737338981378384e-24 * f**6 + 2.043828333606125e-15 * f**4
          - 1.363894795463638e-7 * f**2 + 1)
    h2 = (1.306612257412824e-19 * f**5 - 2.118150887518656e-11 * f**3
          + 5.559488023498642e-4 * f)
    r = 1.246332637532143e-4 * f / math.hypot(h1, h2)
    return 18.2 + 20 * math.log10(max(r, 1e-30))


def weighting(rate, floor_db=None):
    """W in power at the middle of GRID bins over 0..rate/2."""
    fs = [(i + 0.5) * rate / 2 / GRID for i in range(GRID)]
    db = [itu468_db(f) for f in fs]
    if floor_db is not None:
        top = max(db)
        db = [max(d, top - floor_db) for d in db]
    return [10 ** (d / 10) for d in db]


def levinson(r, order):
    a = [1.0] + [0.0] * order
    err = r[0]
    for m in range(1, order + 1):
        k = -sum(a[j] * r[m - j] for j in range(m)) / err
        a = [a[j] + k * a[m - j] if 0 < j < m else a[j] for j in range(order + 1)]
        a[m] = k
        err *= 1 - k * k
    return a, err


def mean_weighted(a, w):
    """mean of w |A|^2 over the grid."""
    total = 0.0
    for i, wi in enumerate(w):
        om = math.pi * (i + 0.5) / GRID
        re = sum(x * math.cos(k * om) for k, x in enumerate(a))
        im = sum(x * math.sin(k * om) for k, x in enumerate(a))
        total += wi * (re * re + im * im)
    return total / len(w)


def bound_db(w):
    am = sum(w) / len(w)
    gm = math.exp(sum(math.log(x) for x in w) / len(w))
    return 10 * math.log10(am / gm)


def design(rate, order=ORDER, floor_db=FLOOR_DB):
    w = weighting(rate, floor_db)
    r = [sum(w[i] * math.cos(k * math.pi * (i + 0.5) / GRID) for i in range(GRID)) / GRID
         for k in range(order + 1)]
    a, _ = levinson(r, order)
    return a


if __name__ == "__main__":
    for rate in (15625, 7812):
        true_w = weighting(rate)
        a = design(rate)
        gain = 10 * math.log10((sum(true_w) / GRID) / mean_weighted(a, true_w))
        power = 10 * math.log10(sum(x * x for x in a))
        print(f"// {rate} Hz, order {ORDER}: 468-weighted noise {gain:.2f} dB below plain TPDF, "
              f"unweighted {power:+.1f} dB; bound of any order {bound_db(true_w):.2f} dB "
              f"({bound_db(weighting(rate, FLOOR_DB)):.2f} dB with the floor)")
        for order in (10, 20, 48, 64):
            g = 10 * math.log10((sum(true_w) / GRID) / mean_weighted(design(rate, order), true_w))
            print(f"//   order {order}: {g:.2f} dB")
        body = ", ".join(f"{x:.12f}" for x in a[1:])
        print("{" + body + "}")
