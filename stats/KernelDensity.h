// Sums of a Gaussian kernel at the points of an evenly spaced grid, each point's sum to the precision
// of a double: the terms too small to change a point's sum are never worked out.
#pragma once

#include <cstddef>
#include <vector>

namespace kerneldensity {

// For each grid point x[i]: the sum over the data of exp(-((d - x[i]) / scale)^2). The grid holds
// x[i] = lo + step * i (as rounded); the data, scale, lo and step are finite, scale and step above 0.
// A point's sum leaves out only terms whose total is below half an ulp of its largest term (and terms
// that are 0 in double arithmetic): each sum is the full sum to a relative 2^-53.
std::vector<double> gaussianSums(const std::vector<double>& data, double scale, const std::vector<double>& x,
                                 double lo, double step);

} // namespace kerneldensity
