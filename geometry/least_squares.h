// Gauss-Newton least squares with a numerical Jacobian, and the rigid best fit
// of three measured points onto three reference points.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "geometry/coord_system.h"
#include "geometry/pose_record.h"
#include "geometry/vector3.h"

class LeastSquaresModel {
 public:
  LeastSquaresModel(int32_t parameterCount, int32_t rows, int32_t columns, int32_t freeMask);
  virtual ~LeastSquaresModel();

  // Residual of grid cell (row, column) for the current parameters.
  virtual double residual(int32_t row, int32_t column) const = 0;

  // Refines the free parameters in place. Stops when cancel (if given) is set,
  // when more than timeLimitMs have passed, or when the largest step is below
  // tolerance. Returns 2 sigma of the residuals of the last pass, measured
  // before that pass's update, or -1 when the normal equations are singular.
  double solve(const std::atomic<bool>* cancel, double tolerance, int32_t timeLimitMs);

  // Number of passes the last solve made.
  int32_t passes() const { return passes_; }

  std::vector<double> parameters;
  int32_t parameterCount;
  int32_t rows;
  int32_t columns;
  // Bit k set: parameter k is adjusted; clear: held fixed.
  int32_t freeMask;

 private:
  int32_t passes_ = 0;
};

// Finds the rigid system that maps the measured points B0..B2 onto the reference
// points A0..A2 in the least-squares sense: residual(i, j) = component j of
// (system applied to Bi) - component j of Ai.
//
// The six parameters are a translation and a rotation vector (in degrees)
// about the start system: system = (Rot(w) * R0, t). Euler angles would make
// the fit singular whenever the two Z axes are parallel (b = 0, the common
// set-up), where the a and c columns of the Jacobian coincide; the rotation
// vector has no such point near the start.
class RigidFitModel : public LeastSquaresModel {
 public:
  RigidFitModel(const Vector3& a0, const Vector3& a1, const Vector3& a2, const Vector3& b0,
                const Vector3& b1, const Vector3& b2, const CoordSystem& start);
  ~RigidFitModel() override;

  double residual(int32_t row, int32_t column) const override;

  // The refined system (double precision).
  CoordSystem result() const;
  // The refined system as six double-precision numbers X Y Z A B C.
  DoublePose resultPose() const { return systemToDoublePose(result()); }

 private:
  Vector3 reference_[3];
  Vector3 measured_[3];
  Matrix3 startRotation_;
};
