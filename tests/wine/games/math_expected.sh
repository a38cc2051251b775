# shellcheck shell=bash
# What the math game leaves in its variable dump, computed by Python: its own Mersenne Twister
# started from the words of seed 5489, its math module (a few units in the last place apart, exact
# where the result is) and zlib. Sourced by the tests that run the game (the exe under Wine and
# the headless engine), after their run has set LOG.
math_expected_check() {
  python3 - "$(var_values 1000)" "$(var_values 1001)" "$(var_values 1002)" "$(var_values 1004)" <<'PY'
import math, random, struct, sys, zlib
draws, sums, values, d = ([v for v in a.split("|")] for a in sys.argv[1:])
w = [5489]
for i in range(1, 624):
    w.append((1812433253 * (w[-1] ^ (w[-1] >> 30)) + i) & 0xFFFFFFFF)
g = random.Random()
g.setstate((3, tuple(w) + (624,), None))
def draw(a, b):
    lo, hi = min(a, b), max(a, b)
    return lo + g.getrandbits(32) % (hi - lo + 1)
want_draws = [draw(10, 1), draw(1, 10), draw(5, 5), draw(0, 2**32), draw(-2**62, 2**62),
              draw(-2**63, 2**63 - 1)]
want_sums = [zlib.crc32(t.encode("cp932")) for t in ("", "abc", "日本語のテキスト")]
inf = float("inf")
# (value, units in the last place allowed)
want_values = [(math.sin(3.5), 4), (math.tan(3.0), 4), (math.atan2(1, 2), 4),
               (math.atan2(1, 0), 0), (math.sqrt(2), 0), (2.0**63, 0), (float("nan"), 0),
               (-inf, 0), (inf, 0), (math.cosh(1.5), 4)]
def bits(v):
    return struct.unpack("<q", struct.pack("<d", v))[0]
def close(got, want, ulps):
    if math.isnan(want) or math.isinf(want):
        return got == ("nan" if math.isnan(want) else "inf" if want > 0 else "-inf")
    return abs(bits(float(got)) - bits(want)) <= ulps
bad = []
if [int(v) for v in draws] != want_draws:
    bad.append(f"draws {draws} != {want_draws}")
if [int(v) for v in sums] != want_sums:
    bad.append(f"checksums {sums} != {want_sums}")
for i, (got, (want, ulps)) in enumerate(zip(values, want_values)):
    if not close(got, want, ulps):
        bad.append(f"values[{i}] {got} != {want!r}")
if [float(v) for v in d[31:35]] != [320.0, 240.0, 100.0, 100.0]:
    bad.append(f"transform {d[31:35]}")
print("\n".join(bad))
sys.exit(1 if bad else 0)
PY
}
check "draws, checksums, functions and the transform agree with Python" math_expected_check
