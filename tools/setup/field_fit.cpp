/*
 * Fits a sphere or an ellipsoid to readings by linear least squares. Each fit moves the readings
 * into a frame centred on their mean, solves for the coefficients of a quadric, turns these into
 * centre, radius and correction, and scales back to sensor units. finish then judges the result
 * against the original readings; an early return leaves ok false. Two further functions measure
 * how widely the directions are spread.
 */
#include "field_fit.h"

#include <algorithm>
#include <cmath>

#include "linear_fit.h"

namespace rig {

namespace {

// The fits work on the readings less their mean, divided by their RMS
// distance from it: well conditioned, and the same in any unit.
struct Frame {
    Vec3 mean;
    double scale = 1.0;
    Vec3 operator()(const Vec3& q) const { return (1.0 / scale) * (q - mean); }
};

// Identical readings have an RMS of 0; the scale then stays 1, so the frame does not divide by
// zero.
Frame frame_of(const std::vector<Vec3>& v) {
    Frame f;
    if (v.empty()) return f;
    for (const Vec3& p : v) f.mean = f.mean + p;
    f.mean = (1.0 / static_cast<double>(v.size())) * f.mean;
    double sq = 0.0;
    for (const Vec3& p : v) sq += dot(p - f.mean, p - f.mean);
    const double rms = std::sqrt(sq / static_cast<double>(v.size()));
    if (rms > 0.0 && std::isfinite(rms)) f.scale = rms;
    return f;
}

// Needs centre, correction and radius already set, since it runs the readings through apply_fit. A
// NaN or infinite residual makes rms non-finite and so clears ok.
void finish(FieldFit& fit, const std::vector<Vec3>& readings) {
    double sq = 0.0;
    for (const Vec3& p : readings) {
        const double e = norm(apply_fit(fit, p)) - fit.radius;
        sq += e * e;
    }
    fit.rms = std::sqrt(sq / static_cast<double>(readings.size()));
    fit.ok = std::isfinite(fit.rms) && fit.radius > 0.0;
}

}  // namespace

Vec3 apply_fit(const FieldFit& fit, const Vec3& reading) { return fit.correction * (reading - fit.centre); }

FieldFit fit_sphere(const std::vector<Vec3>& readings) {
    FieldFit fit;
    if (readings.size() < 4) return fit;
    const Frame frame = frame_of(readings);
    // |p|^2 = 2 c . p + (r^2 - |c|^2), p and c in the frame.
    LeastSquares ls(4);
    for (const Vec3& q : readings) {
        const Vec3 p = frame(q);
        const double a[4] = {2 * p.x, 2 * p.y, 2 * p.z, 1.0};
        ls.add(a, dot(p, p));
    }
    double x[4];
    if (!ls.solve(x)) return fit;
    const Vec3 c{x[0], x[1], x[2]};
    // The last unknown is r^2 - |c|^2: with c = (0.5, 0, 0) and r = 1 it is 0.75, and adding 0.25
    // restores 1.
    const double r2 = x[3] + dot(c, c);
    if (!(r2 > 0.0)) return fit;
    fit.centre = frame.mean + frame.scale * c;
    fit.radius = frame.scale * std::sqrt(r2);
    finish(fit, readings);
    return fit;
}

FieldFit fit_axis_ellipsoid(const std::vector<Vec3>& readings) {
    FieldFit fit;
    if (readings.size() < 6) return fit;
    const Frame frame = frame_of(readings);
    // a1 x^2 + a2 y^2 + a3 z^2 + b1 x + b2 y + b3 z = 1.
    LeastSquares ls(6);
    for (const Vec3& q : readings) {
        const Vec3 p = frame(q);
        const double a[6] = {p.x * p.x, p.y * p.y, p.z * p.z, p.x, p.y, p.z};
        ls.add(a, 1.0);
    }
    double x[6];
    if (!ls.solve(x)) return fit;
    // A zero or negative square term describes a surface that does not close, with no real
    // semi-axis there.
    if (!(x[0] > 0 && x[1] > 0 && x[2] > 0)) return fit;
    const Vec3 c{-x[3] / (2 * x[0]), -x[4] / (2 * x[1]), -x[5] / (2 * x[2])};
    // Completing the squares moves the centre terms to the right side: x^2 - x gives c.x = 0.5 and
    // adds 0.25 to k.
    const double k = 1.0 + x[0] * c.x * c.x + x[1] * c.y * c.y + x[2] * c.z * c.z;
    if (!(k > 0.0)) return fit;
    const double semi[3] = {std::sqrt(k / x[0]), std::sqrt(k / x[1]), std::sqrt(k / x[2])};
    fit.radius = frame.scale * std::cbrt(semi[0] * semi[1] * semi[2]);
    fit.centre = frame.mean + frame.scale * c;
    const double r = fit.radius / frame.scale;
    // Semi-axes 1, 0.5 and 1 give r = 0.794 and a diagonal of 0.794, 1.587, 0.794, which stretches
    // the short axis and shrinks the others onto one sphere.
    fit.correction = Mat3{{{r / semi[0], 0, 0}, {0, r / semi[1], 0}, {0, 0, r / semi[2]}}};
    finish(fit, readings);
    return fit;
}

FieldFit fit_ellipsoid(const std::vector<Vec3>& readings) {
    FieldFit fit;
    if (readings.size() < 9) return fit;
    const Frame frame = frame_of(readings);
    // p^T A p + 2 b . p = 1 with A symmetric.
    LeastSquares ls(9);
    for (const Vec3& q : readings) {
        const Vec3 p = frame(q);
        const double a[9] = {p.x * p.x,     p.y * p.y, p.z * p.z, 2 * p.x * p.y, 2 * p.x * p.z,
                             2 * p.y * p.z, 2 * p.x,   2 * p.y,   2 * p.z};
        ls.add(a, 1.0);
    }
    double x[9];
    if (!ls.solve(x)) return fit;
    const Mat3 a{{{x[0], x[3], x[4]}, {x[3], x[1], x[5]}, {x[4], x[5], x[2]}}};
    const Vec3 b{x[6], x[7], x[8]};
    Mat3 ai;
    if (!invert(a, ai)) return fit;
    const Vec3 c = -1.0 * (ai * b);
    // (p - c)^T A (p - c) = 1 + c^T A c.
    const double k = 1.0 + dot(c, a * c);
    if (!(k > 0.0)) return fit;
    const SymmetricEigen e = symmetric_eigen(a);
    // Eigenvalues come in ascending order, so testing the first covers all three.
    if (!(e.values.x > 0.0)) return fit;
    const Vec3 lambda = (1.0 / k) * e.values;  // 1 / semi-axis^2, in the frame
    // Semi-axes 1, 2 and 4 give lambda 1, 1/4 and 1/16, whose product 1/64 to the power -1/6 is 2,
    // their geometric mean.
    const double r = std::pow(lambda.x * lambda.y * lambda.z, -1.0 / 6.0);
    fit.radius = frame.scale * r;
    fit.centre = frame.mean + frame.scale * c;
    fit.correction = from_eigen(e, r * Vec3{std::sqrt(lambda.x), std::sqrt(lambda.y), std::sqrt(lambda.z)});
    finish(fit, readings);
    return fit;
}

double direction_coverage(const std::vector<Vec3>& readings, const Vec3& centre) {
    Mat3 s{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    std::size_t n = 0;
    for (const Vec3& q : readings) {
        const Vec3 d = q - centre;
        const double l = norm(d);
        if (!(l > 0.0)) continue;
        const double u[3] = {d.x / l, d.y / l, d.z / l};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s.m[i][j] += u[i] * u[j];
        ++n;
    }
    if (n == 0) return 0.0;
    for (auto& row : s.m)
        for (double& v : row) v /= static_cast<double>(n);
    return std::max(0.0, symmetric_eigen(s).values.x);
}

double axis_span(const std::vector<Vec3>& readings, const Vec3& centre) {
    // Starting at the opposite ends lets the first direction set both; with no directions hi - lo
    // is -2 and the result is clamped to 0.
    double lo[3] = {1, 1, 1}, hi[3] = {-1, -1, -1};
    for (const Vec3& q : readings) {
        const Vec3 d = q - centre;
        const double l = norm(d);
        if (!(l > 0.0)) continue;
        const double u[3] = {d.x / l, d.y / l, d.z / l};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], u[i]);
            hi[i] = std::max(hi[i], u[i]);
        }
    }
    return std::max(0.0, std::min({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}));
}

}  // namespace rig
