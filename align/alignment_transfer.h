// The rigid transfers every alignment procedure ends with: a frame from three
// positions, the three-point transfer of measured positions onto reference
// positions with its side check, and the least-squares refinement of it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "align/current_alignment.h"
#include "geometry/coord_system.h"
#include "geometry/matrix3.h"
#include "geometry/vector3.h"

// A frame F with origin O: maps frame coordinates to the points' coordinates,
// p = F*q + O. Its columns are the X, Y, Z axes.
struct TriangleFrame {
  Matrix3 axes = Matrix3::identity();
  Vector3 origin{};
};

// Below this sine of the angle between two sides three positions count as
// collinear. Float rounding keeps typed collinear positions from giving an
// exactly zero cross product, so an exact test would let them through.
inline constexpr double kCollinearSine = 1e-6;

// True when the three positions span a plane: no side of zero length and the
// sine of the angle at p0 not below kCollinearSine.
bool spansPlane(const Vector3& p0, const Vector3& p1, const Vector3& p2);

// The frame of three positions: origin p0, +X towards p1, p2 on the +Y side.
// With an alignment the frame is expressed in its coordinates (axes R*F, origin
// R*p0 + T). Nothing when the positions do not span a plane.
std::optional<TriangleFrame> triangleFrame(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                           const CurrentAlignment* throughAlignment = nullptr);

// The operator's answer to a large system error (e in inches): true accepts the
// result. Asked once per doubtful result; the question text is errorQuestionText.
using AlignmentErrorQuestion = std::function<bool(double errorInches)>;

// "System error of: 0.110\"(2.794mm).\r\n\nIgnore and continue?" from the
// three texts: the format of the message box that asks whether to go on.
std::string errorQuestionText(const std::string& systemErrorOf, double errorInches,
                              const std::string& ignoreAndContinue);

// The largest difference between the lengths of the corresponding sides of the
// two triangles.
double largestSideDifference(const Vector3 a[3], const Vector3 b[3]);

// The system that maps the measured positions b onto the reference positions a:
// b0 lands on a0, b0->b1 along a0->a1, the b triangle's plane on the a
// triangle's. frameA is triangleFrame(a...), possibly through an alignment, and
// the result then maps into that alignment. When a side differs by more than
// 0.1 inch (0.1 * unitFactor), ask decides. Nothing when ask refuses or the
// measured positions do not span a plane.
std::optional<CoordSystem> threePointTransfer(const Vector3 a[3], const Vector3 b[3],
                                              const TriangleFrame& frameA, double unitFactor,
                                              const AlignmentErrorQuestion& ask);

// The three-point transfer (without its side check) refined by the rigid least
// squares fit. A 2 sigma of 0.1 inch or more makes ask decide; a solve that
// failed (or gave no number) is no result at all.
struct BestFitOutcome {
  std::optional<CoordSystem> system;
  // 2 sigma of the residuals, -1 when the solve failed.
  double twoSigma = -1.0;
};
BestFitOutcome bestFitTransfer(const Vector3 a[3], const Vector3 b[3], const TriangleFrame& frameA,
                               double unitFactor, const AlignmentErrorQuestion& ask);
