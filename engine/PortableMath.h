#pragma once

namespace corvalen {

// pow and log computed in double-double arithmetic from +, -, *, / alone,
// so that every platform gets the same bits: the C runtimes of Linux and
// Windows disagree in the last place now and then, and the tuning and the
// display texts must not. Results are the correctly rounded double except
// within about 2^-97 of a rounding boundary.
// Both need a positive finite x and (for Pow) a finite y; anything else
// gives NaN. Not for the per-sample path: a call costs about a microsecond.
double Pow(double x, double y);
double Log(double x);

// The natural logarithm of a base, in double-double, taken once for all
// the powers of that base a tuning computes.
struct Logarithm {
    double base;
    double hi, lo;
};
Logarithm LogarithmOf(double x);
// static_cast<float>(Pow(log.base, y)), bit for bit, mostly in a few dozen
// operations: what the tuning takes of its powers is a float.
float PowToFloat(const Logarithm& log, double y);

} // namespace corvalen
