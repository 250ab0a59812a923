// The floating-sphere calculation: from touches of a sphere of unknown place
// with the probe's tip cleared in the controller (each touch gives the flange
// position and orientation), the tip offset in the flange frame, the sphere's
// centre and its radius, solved together by Levenberg-Marquardt.
//
// Every touch puts the probe-ball centre, flange + R * tip, at the distance
// sphere radius + ball radius from the sphere's centre; the residual of a
// touch is its distance minus that sum. The ball radius is known, so the
// sphere radius is what the sum leaves.
#pragma once

#include <array>
#include <functional>
#include <span>

namespace calib {

// One touch: flange X, Y, Z (inches) and Z-X-Z angles A, B, C (degrees).
struct SphereTouch {
  double x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
};

struct SphereSolveStart {
  std::array<double, 3> tip{};     // probe-ball centre in the flange frame
  double probeRadius = 0;          // ball radius, held fixed
  std::array<double, 3> centre{};  // sphere centre; all zero: not known
  double sphereRadius = 0;
  // Solve the sphere radius too; otherwise it stays at the start value.
  bool solveRadius = true;
};

struct SphereSolveResult {
  bool solved = false;
  bool stopped = false;  // the stop request ended it (no result)
  std::array<double, 3> tip{};
  std::array<double, 3> centre{};
  double sphereRadius = 0;
  // Twice the standard deviation of the residuals (degrees of freedom taken
  // into account); the largest and smallest residual in size.
  double twoSigma = -1;
  double maxError = -1;
  double minError = -1;
  // How far the tip and the sphere centre moved from the start.
  double probeAdjust = -1;
  double sphereAdjust = -1;
  int iterations = 0;
};

// The solve. A start centre of zero is taken from a sphere through the flange
// positions (the flange travels round the sphere's centre as the probe does).
// `stop`, when given, is asked between iterations. Needs more touches than
// unknowns and touches taken with the probe at different angles: touches all
// along one probe direction leave the tip's length and the radius one unknown.
SphereSolveResult solveFloatingSphere(std::span<const SphereTouch> touches,
                                      const SphereSolveStart& start,
                                      const std::function<bool()>& stop = {});

// The flange orientation of a touch as a row-major rotation, Rz(a) Rx(b) Rz(c).
std::array<double, 9> flangeRotation(double a, double b, double c);

}  // namespace calib
