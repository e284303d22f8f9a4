// A cubic spline through knots with zero slope at both ends.
#ifndef NQ_DRIVER_CUBIC_SPLINE_H
#define NQ_DRIVER_CUBIC_SPLINE_H

#include <memory>

class cubic_spline {
public:
    cubic_spline() = default;
    cubic_spline(const cubic_spline&) = delete;
    cubic_spline& operator=(const cubic_spline&) = delete;

    // Fits through n knots (times ascending); with n <= 2 the previous fit stays.
    void build(const double* times, const double* values, int n);
    // Value at t; outside the knots the end interval's cubic goes on.
    double evaluate(double t) const;
    void clear();
    int size() const { return n; }

private:
    std::unique_ptr<double[]> x;  // knot times
    std::unique_ptr<double[]> y;  // knot values
    std::unique_ptr<double[]> m;  // second derivatives at the knots
    int n = 0;
};

#endif  // NQ_DRIVER_CUBIC_SPLINE_H
