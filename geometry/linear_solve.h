// Gauss-Jordan elimination with complete pivoting for the small dense systems
// of the fits and the least-squares solver.
#pragma once

// A is n x n, row-major (element (r, c) at a[r * n + c]); b has n entries.
// Fails (returning false, x untouched) when the largest remaining pivot
// candidate falls below 1e-25 or n is not positive.
bool solveLinear(const double* a, const double* b, double* x, int n);

// The same elimination on a matrix given as n row arrays of n doubles, with the
// singularity threshold 1e-24.
bool solveLinearRows(const double* const* rows, const double* b, double* x, int n);
