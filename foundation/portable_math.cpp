#include "foundation/portable_math.h"

#include <cmath>

namespace qv {

namespace {

// pi / 2 split into three parts whose products with a quadrant count up to 2^20 are exact, so the
// reduced argument loses nothing for every angle a picture operation can give.
constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
constexpr double kHalfPiMiddle = 6.07710050630396597660e-11;
constexpr double kHalfPiLow = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Taylor polynomials on |r| <= pi / 4: their truncation error is below 1e-17.
double SinPolynomial(double r) {
  const double r2 = r * r;
  double p = 1.0 / 1307674368000.0;  // 1/15!
  p = p * r2 - 1.0 / 6227020800.0;   // 1/13!
  p = p * r2 + 1.0 / 39916800.0;     // 1/11!
  p = p * r2 - 1.0 / 362880.0;       // 1/9!
  p = p * r2 + 1.0 / 5040.0;         // 1/7!
  p = p * r2 - 1.0 / 120.0;          // 1/5!
  p = p * r2 + 1.0 / 6.0;            // 1/3!
  return r - r * r2 * p;
}

double CosPolynomial(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;  // 1/16!
  p = p * r2 - 1.0 / 87178291200.0;   // 1/14!
  p = p * r2 + 1.0 / 479001600.0;     // 1/12!
  p = p * r2 - 1.0 / 3628800.0;       // 1/10!
  p = p * r2 + 1.0 / 40320.0;         // 1/8!
  p = p * r2 - 1.0 / 720.0;           // 1/6!
  p = p * r2 + 1.0 / 24.0;            // 1/4!
  p = p * r2 - 0.5;                   // 1/2!
  return 1.0 + r2 * p;
}

// x = quadrant x pi / 2 + r with |r| <= pi / 4 (a little more for huge x, still accurate).
double Reduce(double x, long long* quadrant) {
  const double q = std::nearbyint(x * kTwoOverPi);
  *quadrant = static_cast<long long>(q);
  return ((x - q * kHalfPiHigh) - q * kHalfPiMiddle) - q * kHalfPiLow;
}

bool Unusable(double x) { return !(std::fabs(x) < 1e15); }  // NaN, infinities, no precision left

}  // namespace

double PortableSin(double x) {
  if (Unusable(x)) return x - x;  // NaN for infinities, NaN stays NaN
  long long quadrant = 0;
  const double r = Reduce(x, &quadrant);
  switch (quadrant & 3) {
    case 0:
      return SinPolynomial(r);
    case 1:
      return CosPolynomial(r);
    case 2:
      return -SinPolynomial(r);
    default:
      return -CosPolynomial(r);
  }
}

double PortableCos(double x) {
  if (Unusable(x)) return x - x;
  long long quadrant = 0;
  const double r = Reduce(x, &quadrant);
  switch (quadrant & 3) {
    case 0:
      return CosPolynomial(r);
    case 1:
      return -SinPolynomial(r);
    case 2:
      return -CosPolynomial(r);
    default:
      return SinPolynomial(r);
  }
}

double PortableHypot(double x, double y) {
  x = std::fabs(x);
  y = std::fabs(y);
  if (x < y) {
    const double t = x;
    x = y;
    y = t;
  }
  if (x == 0.0 || std::isinf(x)) return x;
  if (x > 1e150 || x < 1e-150) {  // keep the squares in range
    const double ratio = y / x;
    return x * std::sqrt(1.0 + ratio * ratio);
  }
  return std::sqrt(x * x + y * y);
}

}  // namespace qv
