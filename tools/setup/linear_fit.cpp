/*
 * Supplies the solver and matrix routines. LeastSquares folds each row into a fixed-size table as
 * it arrives, so its memory does not grow with the data, and solve eliminates on a copy.
 * symmetric_eigen returns a decomposition that from_eigen can turn back into a matrix with changed
 * eigenvalues; invert uses cofactors over the determinant.
 */
#include "linear_fit.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace rig {

LeastSquares::LeastSquares(std::size_t unknowns) : n_(unknowns) {
    if (unknowns == 0 || unknowns > kMaxUnknowns) throw std::invalid_argument("LeastSquares: 1 to 9 unknowns");
}

void LeastSquares::add(const double* a, double b) {
    for (std::size_t i = 0; i < n_; ++i) {
        for (std::size_t j = 0; j < n_; ++j) ata_[i][j] += a[i] * a[j];
        ata_[i][n_] += a[i] * b;
    }
    ++rows_;
}

bool LeastSquares::solve(double* x) const {
    if (rows_ < n_) return false;
    // Elimination destroys the table; the copy lets more rows be added and solve be called again.
    std::array<std::array<double, kMaxUnknowns + 1>, kMaxUnknowns> m = ata_;
    double scale = 0.0;
    for (std::size_t i = 0; i < n_; ++i) scale = std::fmax(scale, std::fabs(m[i][i]));
    if (!(scale > 0.0)) return false;
    for (std::size_t c = 0; c < n_; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n_; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
        // The limit is relative to the largest diagonal element, so a common factor on the rows
        // doesn't matter: with a scale of 1000 a pivot must exceed 1e-9. The negated test also
        // rejects NaN.
        if (!(std::fabs(m[p][c]) > 1e-12 * scale)) return false;
        std::swap(m[p], m[c]);
        for (std::size_t r = c + 1; r < n_; ++r) {
            const double f = m[r][c] / m[c][c];
            for (std::size_t k = c; k <= n_; ++k) m[r][k] -= f * m[c][k];
        }
    }
    // Back substitution runs from the last unknown; i-- > 0 tests before decrementing, as an
    // unsigned i cannot go below 0.
    for (std::size_t i = n_; i-- > 0;) {
        double s = m[i][n_];
        for (std::size_t k = i + 1; k < n_; ++k) s -= m[i][k] * x[k];
        x[i] = s / m[i][i];
    }
    for (std::size_t i = 0; i < n_; ++i)
        if (!std::isfinite(x[i])) return false;
    return true;
}

SymmetricEigen symmetric_eigen(const Mat3& input) {
    Mat3 a = input;
    Mat3 v;
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a.m[0][1] * a.m[0][1] + a.m[0][2] * a.m[0][2] + a.m[1][2] * a.m[1][2];
        // The test for off == 0.0 covers the zero matrix, where the relative test would compare 0
        // < 0.
        if (off < 1e-30 * (a.m[0][0] * a.m[0][0] + a.m[1][1] * a.m[1][1] + a.m[2][2] * a.m[2][2]) || off == 0.0) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a.m[p][q] == 0.0) continue;
                // The rotation in the (p, q) plane that zeroes a[p][q].
                const double theta = (a.m[q][q] - a.m[p][p]) / (2.0 * a.m[p][q]);
                // This is the smaller root of t^2 + 2 theta t - 1 = 0, so the angle is at most 45
                // degrees. For diagonal elements 2 and 2 with 1 off the diagonal, theta is 0, t is
                // 1 and the diagonal becomes 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = a.m[k][p], akq = a.m[k][q];
                    a.m[k][p] = c * akp - s * akq;
                    a.m[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a.m[p][k], aqk = a.m[q][k];
                    a.m[p][k] = c * apk - s * aqk;
                    a.m[q][k] = s * apk + c * aqk;
                }
                // v gathers the same rotations, starting from the identity, so its columns end as
                // the eigenvectors.
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v.m[k][p], vkq = v.m[k][q];
                    v.m[k][p] = c * vkp - s * vkq;
                    v.m[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // Ascending order.
    int order[3] = {0, 1, 2};
    const double d[3] = {a.m[0][0], a.m[1][1], a.m[2][2]};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (d[order[j]] < d[order[i]]) std::swap(order[i], order[j]);
    SymmetricEigen e;
    e.values = {d[order[0]], d[order[1]], d[order[2]]};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) e.vectors.m[k][j] = v.m[k][order[j]];
    return e;
}

Mat3 from_eigen(const SymmetricEigen& e, const Vec3& diagonal) {
    const double f[3] = {diagonal.x, diagonal.y, diagonal.z};
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k) s += e.vectors.m[i][k] * f[k] * e.vectors.m[j][k];
            r.m[i][j] = s;
        }
    return r;
}

double determinant(const Mat3& a) {
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

// r must not be the same matrix as a, whose elements are still read while r is filled. On false, r
// is left untouched.
bool invert(const Mat3& a, Mat3& r) {
    const double det = determinant(a);
    if (!(std::fabs(det) > 1e-300)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cofactor of a[j][i].
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices carry the cofactor's sign, so no (-1)^(i+j) is needed.
            r.m[i][j] = (a.m[r0][c0] * a.m[r1][c1] - a.m[r0][c1] * a.m[r1][c0]) / det;
        }
    return true;
}

}  // namespace rig
