// Kinematic model of the articulated arm: six rotary joints (optionally a
// seventh, the handle rotation) from the base to the probe flange.
//
// Joint 1 swivels about the base's Z axis, joints 2 and 3 are the shoulder and
// elbow hinges, joints 4 to 6 form a wrist whose turn relative to the forearm is
// Rz(q4)*Rx(q5)*Rz(q6); joint 7 turns the handle about the flange's Z axis. The
// probe orientation is the flange frame, so its Z-X-Z angles (A, B, C) and the
// probe direction (its third column) agree with the joints by construction.
#pragma once

#include <array>

namespace armsim {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Row-major 3x3 rotation.
struct Mat3 {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double operator()(int r, int c) const { return m[r * 3 + c]; }
  double& operator()(int r, int c) { return m[r * 3 + c]; }
};

// Position (inches) and Z-X-Z orientation (degrees).
struct Pose {
  double x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
};

using Joints = std::array<double, 7>;  // degrees

Vec3 operator+(const Vec3& p, const Vec3& q);
Vec3 operator-(const Vec3& p, const Vec3& q);
Vec3 operator*(double s, const Vec3& p);
double dot(const Vec3& p, const Vec3& q);
double norm(const Vec3& p);
Mat3 operator*(const Mat3& a, const Mat3& b);
Vec3 operator*(const Mat3& a, const Vec3& p);
Mat3 transpose(const Mat3& a);
Mat3 rotZ(double degrees);
Mat3 rotX(double degrees);
Mat3 rotationFromAngles(double a, double b, double c);  // Rz(a)*Rx(b)*Rz(c)
// Z-X-Z angles of a rotation: b in [0, 180], a and c in (-180, 180].
void anglesFromRotation(const Mat3& r, double* a, double* b, double* c);
// Rotation a fraction t of the way from r0 to r1 (about one fixed axis).
Mat3 interpolateRotation(const Mat3& r0, const Mat3& r1, double t);

class ArmModel {
 public:
  // Lengths in inches.
  double baseHeight = 8.0;
  double upperArm = 24.0;
  double forearm = 24.0;
  double flangeLength = 6.0;  // wrist centre to flange
  int axes = 6;               // 6 or 7

  // Flange position and frame for the joints.
  void forward(const Joints& q, Vec3* flange, Mat3* frame) const;
  // Probe centre for the joints and a tip offset (flange frame).
  Pose probePose(const Joints& q, const Vec3& tip) const;
  // Joints that put the probe centre of the tip at the pose. previous gives
  // joint 1 when the wrist is straight above the shoulder and joint 7 (kept).
  // Returns false when the pose is out of reach; the arm then stretches
  // towards it.
  bool solve(const Pose& probe, const Vec3& tip, const Joints& previous, Joints* q) const;
};

}  // namespace armsim
