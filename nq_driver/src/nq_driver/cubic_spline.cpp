/*
 * Interpolates knots with a piecewise cubic whose slope is zero at both ends. Building solves a
 * tridiagonal system for the second derivative at each knot; evaluating finds the interval by
 * bisection and blends its two knots' values and second derivatives. Without a fit, evaluation
 * gives 0.
 */
#include "cubic_spline.h"

#include <algorithm>
#include <vector>

namespace {
// Width used for an interval whose two knots share one time.
constexpr double kEqualTimeWidth = 0.005;
}  // namespace

void cubic_spline::build(const double* times, const double* values, int count) {
    if (count <= 2) return;
    clear();
    x.reset(new double[count]);
    y.reset(new double[count]);
    m.reset(new double[count]);
    n = count;
    std::copy(times, times + count, x.get());
    std::copy(values, values + count, y.get());

    std::vector<double> h(n - 1), s(n - 1);
    for (int i = 0; i < n - 1; ++i) {
        h[i] = x[i + 1] == x[i] ? kEqualTimeWidth : x[i + 1] - x[i];
        s[i] = (y[i + 1] - y[i]) / h[i];
    }
    // Rows of the tridiagonal system: mu_i M_{i-1} + 2 M_i + lambda_i M_{i+1} = r_i.
    std::vector<double> mu(n), lambda(n), r(n);
    // The first and last rows carry the end condition: the slope outside the knots counts as 0.
    // Knots (0,0), (1,1), (2,0) give r = 6, -6, 6 and second derivatives 6, -6, 6.
    lambda[0] = 1;
    r[0] = 6 * s[0] / h[0];
    for (int i = 1; i <= n - 2; ++i) {
        const double w = h[i - 1] + h[i];
        mu[i] = h[i - 1] / w;
        lambda[i] = h[i] / w;
        r[i] = 6 * (s[i] - s[i - 1]) / w;
    }
    mu[n - 1] = 1;
    r[n - 1] = 6 * (0 - s[n - 2]) / h[n - 2];

    // Thomas algorithm, no pivoting.
    std::vector<double> gamma(n), c(n);
    gamma[0] = lambda[0] / 2;
    c[0] = r[0] / 2;
    for (int i = 1; i < n; ++i) {
        // With ascending times gamma stays within 0..0.5 and mu within 0..1, so d is at least 1.5
        // and the division is sound.
        const double d = 2 - mu[i] * gamma[i - 1];
        if (i <= n - 2) gamma[i] = lambda[i] / d;
        c[i] = (r[i] - mu[i] * c[i - 1]) / d;
    }
    m[n - 1] = c[n - 1];
    for (int i = n - 2; i >= 0; --i) m[i] = c[i] - gamma[i] * m[i + 1];
}

double cubic_spline::evaluate(double t) const {
    if (n < 2) return 0.0;
    int lo = 0, hi = n - 1;
    // A time before the first knot ends at interval 0, one past the last at n - 2.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < x[mid])
            hi = mid;
        else
            lo = mid;
    }
    const double h = x[hi] - x[lo];
    const double b = (t - x[lo]) / h;
    const double a = (x[hi] - t) / h;
    return a * y[lo] + b * y[hi] + ((a * a * a - a) * m[lo] + (b * b * b - b) * m[hi]) * h * h / 6;
}

void cubic_spline::clear() {
    x.reset();
    y.reset();
    m.reset();
    n = 0;
}
