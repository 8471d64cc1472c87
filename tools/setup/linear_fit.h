// Small dense linear algebra for the set-up fits: linear least squares by
// normal equations, and the eigen decomposition of a symmetric 3x3 matrix.
#ifndef RIG_LINEAR_FIT_H
#define RIG_LINEAR_FIT_H

#include <array>
#include <cstddef>

#include "rotation.h"

namespace rig {

// Least squares for at most kMaxUnknowns unknowns: add rows a . x = b, then
// solve. Gaussian elimination with partial pivoting on the normal equations.
class LeastSquares {
public:
    static constexpr std::size_t kMaxUnknowns = 9;
    explicit LeastSquares(std::size_t unknowns);
    void add(const double* a, double b);
    // False when the rows do not determine the unknowns (a pivot below
    // 1e-12 of the largest diagonal element).
    bool solve(double* x) const;
    std::size_t rows() const { return rows_; }

private:
    std::size_t n_;
    std::size_t rows_ = 0;
    std::array<std::array<double, kMaxUnknowns + 1>, kMaxUnknowns> ata_{};
};

// Eigenvalues (ascending) and eigenvectors (the columns of vectors) of a
// symmetric matrix, by Jacobi rotations.
struct SymmetricEigen {
    Vec3 values;
    Mat3 vectors;
};
SymmetricEigen symmetric_eigen(const Mat3& a);

// V diag(f(values)) V^T for the decomposition e.
Mat3 from_eigen(const SymmetricEigen& e, const Vec3& diagonal);

// Inverse of a matrix; false if it is singular (|det| below 1e-300).
bool invert(const Mat3& a, Mat3& inverse);
double determinant(const Mat3& a);

}  // namespace rig

#endif
