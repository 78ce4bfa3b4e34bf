#include "engine/PortableMath.h"

#include <cmath>
#include <limits>

namespace corvalen {
namespace {

// An unevaluated sum hi + lo with |lo| <= half an ulp of hi.
struct DD {
    double hi;
    double lo;
};

constexpr DD QuickTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

constexpr DD TwoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's exact product; no fused multiply-add is available on every target.
constexpr DD TwoProd(double a, double b)
{
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ca = kSplit * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = kSplit * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr DD Add(DD a, DD b)
{
    DD s = TwoSum(a.hi, b.hi);
    const DD t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = QuickTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return QuickTwoSum(s.hi, s.lo);
}

constexpr DD Neg(DD a) { return {-a.hi, -a.lo}; }

constexpr DD Mul(DD a, DD b)
{
    DD p = TwoProd(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return QuickTwoSum(p.hi, p.lo);
}

constexpr DD Mul(DD a, double b)
{
    DD p = TwoProd(a.hi, b);
    p.lo += a.lo * b;
    return QuickTwoSum(p.hi, p.lo);
}

constexpr DD Div(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    DD r = Add(a, Neg(Mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = Add(r, Neg(Mul(b, q2)));
    const double q3 = r.hi / b.hi;
    DD q = QuickTwoSum(q1, q2);
    return Add(q, DD{q3, 0.0});
}

constexpr DD kLn2 = {0.6931471805599453, 2.3190468138462996e-17};

// |s| < 0.1716 in LogDD, so s^2 < 0.0295 and 24 odd terms reach past 2^-110.
constexpr int kTerms = 24;

// 1 / (2k + 1) for the series of LogDD, each divided out once by the
// compiler, whose double arithmetic rounds to nearest as the tuning does.
struct OddReciprocals {
    DD terms[kTerms + 1];
    constexpr OddReciprocals() : terms{}
    {
        for (int k = 0; k <= kTerms; ++k)
            terms[k] = Div(DD{1.0, 0.0}, DD{2.0 * k + 1.0, 0.0});
    }
    constexpr const DD& operator[](int k) const { return terms[k]; }
};
constexpr OddReciprocals kOddReciprocals;

// ln x = e ln 2 + 2 atanh(s), s = (m - 1) / (m + 1), m in [sqrt(1/2), sqrt(2)).
DD LogDD(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752) {
        m *= 2.0;
        --e;
    }
    const DD s = Div(DD{m - 1.0, 0.0}, TwoSum(m, 1.0));
    const DD s2 = Mul(s, s);
    DD sum = kOddReciprocals[kTerms];
    for (int k = kTerms - 1; k >= 0; --k)
        sum = Add(Mul(sum, s2), kOddReciprocals[k]);
    const DD atanh2 = Mul(Mul(s, sum), 2.0);
    return Add(Mul(kLn2, static_cast<double>(e)), atanh2);
}

double ExpDD(DD y)
{
    if (y.hi > 709.8)
        return std::numeric_limits<double>::infinity();
    if (y.hi < -745.2)
        return 0.0;
    // y = k ln 2 + r with |r| <= ln 2 / 2, then e^r = (e^(r / 512))^512.
    const double k = std::nearbyint(y.hi / kLn2.hi);
    DD r = Add(y, Neg(Mul(kLn2, k)));
    r = {r.hi / 512.0, r.lo / 512.0};
    DD term = {1.0, 0.0};
    DD sum = {1.0, 0.0};
    for (int n = 1; n <= 12; ++n) {
        term = Div(Mul(term, r), DD{static_cast<double>(n), 0.0});
        sum = Add(sum, term);
    }
    for (int i = 0; i < 9; ++i)
        sum = Mul(sum, sum);
    const int ik = static_cast<int>(k);
    // Split the scaling so that a subnormal result is rounded only once.
    if (ik < -1000)
        return std::ldexp(std::ldexp(sum.hi, -1000) + std::ldexp(sum.lo, -1000), ik + 1000);
    return std::ldexp(sum.hi, ik);
}

bool PositiveFinite(double x) { return x > 0.0 && x <= std::numeric_limits<double>::max(); }

// exp(z) in plain double arithmetic, within 2^-50 of it relatively for
// |z| <= 88: e^r for |r| <= ln 2 / 2 by 13 terms of its series (the first
// left out is below 2^-57), scaled by 2^k. ln 2's upper part has 32
// significant bits, so k times it is exact.
double QuickExp(DD z)
{
    constexpr double kLn2Hi = 6.93147180369123816490e-01;
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    const double k = std::nearbyint(z.hi * 1.44269504088896340736);
    const double r = (z.hi - k * kLn2Hi) - (k * kLn2Lo - z.lo);
    constexpr double kInverseFactorials[14] = {1.0,
                                               1.0,
                                               1.0 / 2,
                                               1.0 / 6,
                                               1.0 / 24,
                                               1.0 / 120,
                                               1.0 / 720,
                                               1.0 / 5040,
                                               1.0 / 40320,
                                               1.0 / 362880,
                                               1.0 / 3628800,
                                               1.0 / 39916800,
                                               1.0 / 479001600,
                                               1.0 / 6227020800.0};
    double p = kInverseFactorials[13];
    for (int n = 12; n >= 0; --n)
        p = p * r + kInverseFactorials[n];
    return std::ldexp(p, static_cast<int>(k));
}

} // namespace

double Log(double x)
{
    if (!PositiveFinite(x))
        return std::numeric_limits<double>::quiet_NaN();
    return LogDD(x).hi;
}

Logarithm LogarithmOf(double x)
{
    if (!PositiveFinite(x))
        return {x, std::numeric_limits<double>::quiet_NaN(), 0.0};
    const DD log = LogDD(x);
    return {x, log.hi, log.lo};
}

float PowToFloat(const Logarithm& log, double y)
{
    if (!PositiveFinite(log.base) || !std::isfinite(y))
        return std::numeric_limits<float>::quiet_NaN();
    if (y == 0.0 || log.base == 1.0)
        return 1.0f;
    const DD z = Mul(DD{log.hi, log.lo}, y);
    // Between e^-87 and e^88 the result is a normal float. Where the quick
    // value, give or take far more than its error and ExpDD's, rounds to
    // one float, that is the float of ExpDD too; otherwise (about once in
    // fifty thousand) ExpDD decides.
    if (z.hi > -87.0 && z.hi < 88.0) {
        const double quick = QuickExp(z);
        const double slack = quick * 0x1p-40;
        const float near = static_cast<float>(quick);
        if (static_cast<float>(quick - slack) == near && static_cast<float>(quick + slack) == near)
            return near;
    }
    return static_cast<float>(ExpDD(z));
}

double Pow(double x, double y)
{
    if (!PositiveFinite(x) || !std::isfinite(y))
        return std::numeric_limits<double>::quiet_NaN();
    if (y == 0.0 || x == 1.0)
        return 1.0;
    return ExpDD(Mul(LogDD(x), y));
}

} // namespace corvalen
