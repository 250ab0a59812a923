// The block calibration's calculation: the tip offsets and the block frame
// from the touches on the block's five faces (the layout of the point buffer
// and the frame are described in block_calibration_api.h).
#pragma once

#include <optional>

#include "calib/block_calibration_api.h"
#include "geometry/coord_system.h"
#include "geometry/vector3.h"

namespace calib {

struct BlockSolution {
  Vector3 tip{};        // tip offsets in the flange frame, inches
  CoordSystem frame{};  // machine -> block
  BlockFrame pose{};    // the frame as six numbers (inches, degrees)
  double twoSigma = 0;  // two-sigma error of the face distances, inches
  double maxError = 0;  // largest face distance error, inches
  int iterations = 0;
};

// Ball-centre distance errors below this count as converged, inches.
inline constexpr double kBlockTolerance = 1e-10;

// Fits the tip and the block to the 21 touches by Levenberg-Marquardt, started
// from startTip. Nothing when the input is unusable (a size not above zero, a
// negative diameter, a number that is not finite), the walk round the sides
// is mirrored, the touches do not determine every unknown (all taken with one
// probe orientation, say) or the fit does not converge.
std::optional<BlockSolution> solveBlock(const BlockPointBuffer& points, double tipDiameter,
                                        const Vector3& startTip, double width, double length);

}  // namespace calib
