// The LAPACK routines behind the least-squares and logistic fits, declared by hand with the
// Fortran calling convention (trailing hidden lengths of the character arguments), and a
// column-major copy helper for the regressor columns.
#pragma once

#include <cstddef>
#include <vector>

extern "C" {
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda,
            double* b, const int* ldb, double* work, const int* lwork, int* info, std::size_t transLen);
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void dormqr_(const char* side, const char* trans, const int* m, const int* n, const int* k, const double* a,
             const int* lda, const double* tau, double* c, const int* ldc, double* work, const int* lwork,
             int* info, std::size_t sideLen, std::size_t transLen);
void dtrtrs_(const char* uplo, const char* trans, const char* diag, const int* n, const int* nrhs,
             const double* a, const int* lda, double* b, const int* ldb, int* info, std::size_t uploLen,
             std::size_t transLen, std::size_t diagLen);
double dlamch_(const char* cmach, std::size_t cmachLen);
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda, int* info,
             std::size_t uploLen, std::size_t diagLen);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uploLen);
void dpotri_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uploLen);
}

namespace leastsquares {

// Copies k columns of n values into an n × k column-major buffer (leading dimension n).
// (Each column a vector or a view of values held elsewhere.)
template <class Columns> void copyColumnMajor(const Columns& columns, std::size_t n, double* out) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const double* src = columns[j].data();
        double* dst = out + j * n;
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i];
    }
}

} // namespace leastsquares
