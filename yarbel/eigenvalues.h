#pragma once
// All eigenvalues of a real symmetric matrix of up to a few hundred rows, without
// eigenvectors: Householder reduction to tridiagonal form, then QL iterations with implicit
// shifts. Vectors and the work matrix are addressed from 1, as the method is usually written.

#include <cstddef>
#include <vector>

namespace yarbel {

// `matrix` holds n rows of n doubles, row after row; only read. 1 with `out` holding the n
// eigenvalues in ascending order; -2 when an eigenvalue needs more than 50 QL iterations
// (out empty); -69 when memory runs out.
int SymmetricEigenvalues(int n, const double* matrix, std::vector<double>& out);

// Square root of a*a + b*b without overflow or underflow on the way.
double Hypotenuse(double a, double b);

// The work matrix addressed from 1: element (i, j) at values[i * (n + 1) + j].
struct UnitOffsetMatrix {
  int n;
  std::vector<double> values;
  double& at(int i, int j) { return values[static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(j)]; }
};

// Householder reduction (the work matrix is destroyed): diagonal in d[1..n], off-diagonal
// in e[2..n]; both vectors have n + 1 entries.
void ReduceToTridiagonal(UnitOffsetMatrix& a, std::vector<double>& d, std::vector<double>& e);

// Eigenvalues of the tridiagonal matrix, left in d[1..n]. 1, or -1 when one needs more than
// 50 iterations.
int TridiagonalQlEigenvalues(std::vector<double>& d, std::vector<double>& e, int n);

}  // namespace yarbel
