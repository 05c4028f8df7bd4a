// The eigenvalue routines against LAPACK's symmetric solver, on random matrices of every
// size the structure hash meets, and the small cases whose answers are known by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "yarbel/eigenvalues.h"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
                       double* work, const int* lwork, int* info, size_t jobzLength, size_t uploLength);

namespace {

std::vector<double> Lapack(int n, std::vector<double> a) {
  std::vector<double> w(static_cast<size_t>(n));
  int lwork = -1, info = 0;
  double size = 0;
  dsyev_("N", "U", &n, a.data(), &n, w.data(), &size, &lwork, &info, 1, 1);
  lwork = static_cast<int>(size);
  std::vector<double> work(static_cast<size_t>(lwork));
  dsyev_("N", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
  EXPECT_EQ(info, 0);
  return w;  // ascending
}

// Symmetric matrices as the hash makes them (integer diagonal, integer entries for bonded
// pairs, zeros elsewhere) and dense real ones with negative entries.
std::vector<double> RandomSymmetric(int n, bool sparseIntegers, std::mt19937& random) {
  std::vector<double> a(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  std::uniform_real_distribution<double> real(-500.0, 500.0);
  std::uniform_int_distribution<int> weight(0, 400), pick(0, 9);
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      double v;
      if (sparseIntegers) v = (i == j || pick(random) < 2) ? weight(random) : 0.0;
      else v = real(random);
      a[static_cast<size_t>(i * n + j)] = a[static_cast<size_t>(j * n + i)] = v;
    }
  }
  return a;
}

TEST(Eigenvalues, AgreeWithLapackOnRandomSymmetricMatrices) {
  std::mt19937 random(1234);
  for (int n : {1, 2, 3, 4, 7, 16, 40, 99, 154, 155}) {
    for (bool sparse : {true, false}) {
      for (int round = 0; round < 3; ++round) {
        const std::vector<double> a = RandomSymmetric(n, sparse, random);
        std::vector<double> ours;
        ASSERT_EQ(yarbel::SymmetricEigenvalues(n, a.data(), ours), 1) << n;
        const std::vector<double> reference = Lapack(n, a);
        ASSERT_EQ(ours.size(), reference.size());
        EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end()));
        double largest = 0;
        for (double v : reference) largest = std::max(largest, std::fabs(v));
        for (size_t i = 0; i < ours.size(); ++i) {
          EXPECT_NEAR(ours[i], reference[i], 1e-10 * largest) << "n " << n << " value " << i;
        }
      }
    }
  }
}

TEST(Eigenvalues, KnownSmallCasesAndFailures) {
  std::vector<double> out;
  const double one[] = {-7.25};
  ASSERT_EQ(yarbel::SymmetricEigenvalues(1, one, out), 1);
  EXPECT_EQ(out, std::vector<double>{-7.25});
  // [[a, b], [b, a]]: a - |b| and a + |b|, whatever the sign of b.
  for (double b : {3.0, -3.0}) {
    const double pair[] = {5.0, b, b, 5.0};
    ASSERT_EQ(yarbel::SymmetricEigenvalues(2, pair, out), 1);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0], 2.0, 1e-12);
    EXPECT_NEAR(out[1], 8.0, 1e-12);
  }
  // A diagonal matrix gives its diagonal, sorted by exact value (values 1e-4 apart too).
  const double diagonal[] = {3, 0, 0, 0, 0, -1, 0, 0, 0, 0, 3.0001, 0, 0, 0, 0, 2.9999};
  ASSERT_EQ(yarbel::SymmetricEigenvalues(4, diagonal, out), 1);
  EXPECT_EQ(out, (std::vector<double>{-1, 2.9999, 3, 3.0001}));
  // The QL iteration never settles on a matrix holding NaN: failure, no values.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double broken[] = {1, nan, nan, 1};
  EXPECT_EQ(yarbel::SymmetricEigenvalues(2, broken, out), -2);
  EXPECT_TRUE(out.empty());
}

TEST(Eigenvalues, HypotenuseKeepsLargeAndSmallValues) {
  EXPECT_DOUBLE_EQ(yarbel::Hypotenuse(3, -4), 5);
  EXPECT_DOUBLE_EQ(yarbel::Hypotenuse(0, 0), 0);
  EXPECT_DOUBLE_EQ(yarbel::Hypotenuse(3e200, 4e200), 5e200);   // the plain formula overflows
  EXPECT_DOUBLE_EQ(yarbel::Hypotenuse(3e-200, 4e-200), 5e-200);  // and underflows here
}

}  // namespace
