/*
 * Converts between the joint angles of a six or seven axis arm and the pose of its probe.
 * ArmModel::forward chains the joint rotations from the base out to the flange; probePose adds the
 * tip offset and splits the resulting matrix into Z-X-Z angles. ArmModel::solve goes the other
 * way: it takes flange and tip off the pose to find the wrist, gets joints 1 to 3 from the wrist's
 * place and leaves joints 4 to 6 to match the orientation.
 */
#include "armsim/arm_model.h"

#include <algorithm>
#include <cmath>

namespace armsim {

namespace {

constexpr double kDegree = 0.017453292519943295;

// Brings an angle into (-180, 180], so 270 becomes -90 and -180 becomes 180.
double wrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}

}  // namespace

Vec3 operator+(const Vec3& p, const Vec3& q) {
  return {p.x + q.x, p.y + q.y, p.z + q.z};
}
Vec3 operator-(const Vec3& p, const Vec3& q) {
  return {p.x - q.x, p.y - q.y, p.z - q.z};
}
Vec3 operator*(double s, const Vec3& p) {
  return {s * p.x, s * p.y, s * p.z};
}
double dot(const Vec3& p, const Vec3& q) {
  return p.x * q.x + p.y * q.y + p.z * q.z;
}
double norm(const Vec3& p) {
  return std::sqrt(dot(p, p));
}

Mat3 operator*(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += a(i, k) * b(k, j);
      r(i, j) = s;
    }
  return r;
}

Vec3 operator*(const Mat3& a, const Vec3& p) {
  return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z,
          a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z,
          a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z};
}

Mat3 transpose(const Mat3& a) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = a(j, i);
  return r;
}

Mat3 rotZ(double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  Mat3 r;
  r.m = {c, -s, 0, s, c, 0, 0, 0, 1};
  return r;
}

Mat3 rotX(double degrees) {
  const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
  Mat3 r;
  r.m = {1, 0, 0, 0, c, -s, 0, s, c};
  return r;
}

Mat3 rotationFromAngles(double a, double b, double c) {
  return rotZ(a) * rotX(b) * rotZ(c);
}

void anglesFromRotation(const Mat3& r, double* a, double* b, double* c) {
  const double cb = std::clamp(r(2, 2), -1.0, 1.0);
  // The third column of the matrix is (sin a sin b, -cos a sin b, cos b), so its horizontal part
  // has length sin b. Near zero, a and c turn about the same line and cannot be told apart, so the
  // later branches put the whole turn into c.
  const double sb = std::sqrt(r(0, 2) * r(0, 2) + r(1, 2) * r(1, 2));
  if (sb > 1e-9) {
    *b = std::atan2(sb, cb) / kDegree;
    *a = std::atan2(r(0, 2), -r(1, 2)) / kDegree;
    *c = std::atan2(r(2, 0), r(2, 1)) / kDegree;
  } else if (cb > 0) {  // straight up: the whole turn goes to c
    *b = 0;
    *a = 0;
    *c = std::atan2(r(1, 0), r(0, 0)) / kDegree;
  } else {  // straight down
    *b = 180;
    *a = 0;
    *c = std::atan2(-r(0, 1), r(0, 0)) / kDegree;
  }
  *a = wrapDegrees(*a);
  *c = wrapDegrees(*c);
}

Mat3 interpolateRotation(const Mat3& r0, const Mat3& r1, double t) {
  // Relative turn d = r0^T r1 as axis and angle, then r0 * rot(axis, t * angle).
  const Mat3 d = transpose(r0) * r1;
  // The trace of a rotation is 1 + 2 cos(angle). The clamp keeps a rounding excess from making
  // acos return NaN.
  const double cosAngle = std::clamp((d(0, 0) + d(1, 1) + d(2, 2) - 1.0) / 2.0, -1.0, 1.0);
  const double angle = std::acos(cosAngle);
  if (angle < 1e-12) return r0;
  // The antisymmetric part of d is the axis times 2 sin(angle), so it also vanishes at a half
  // turn.
  Vec3 axis{d(2, 1) - d(1, 2), d(0, 2) - d(2, 0), d(1, 0) - d(0, 1)};
  double n = norm(axis);
  if (n < 1e-9) {  // half turn: the axis is the column of d + I with the largest norm
    Vec3 best{};
    for (int col = 0; col < 3; ++col) {
      Vec3 v{d(0, col) + (col == 0), d(1, col) + (col == 1), d(2, col) + (col == 2)};
      if (norm(v) > norm(best)) best = v;
    }
    axis = best;
    n = norm(axis);
  }
  axis = (1.0 / n) * axis;
  const double th = t * angle, c = std::cos(th), s = std::sin(th), v = 1 - c;
  Mat3 r;
  r.m = {c + axis.x * axis.x * v,          axis.x * axis.y * v - axis.z * s,
         axis.x * axis.z * v + axis.y * s, axis.y * axis.x * v + axis.z * s,
         c + axis.y * axis.y * v,          axis.y * axis.z * v - axis.x * s,
         axis.z * axis.x * v - axis.y * s, axis.z * axis.y * v + axis.x * s,
         c + axis.z * axis.z * v};
  return r0 * r;
}

void ArmModel::forward(const Joints& q, Vec3* flange, Mat3* frame) const {
  const Mat3 base = rotZ(q[0]);
  const Vec3 shoulder{0, 0, baseHeight};
  const Vec3 up{0, 0, 1};
  const Vec3 elbow = shoulder + upperArm * (base * rotX(q[1]) * up);
  // Shoulder and elbow turn about the same X axis, so their angles add. With all joints at zero
  // and the default lengths the flange stands at height 8 + 24 + 24 + 6 = 62.
  const Mat3 fore = base * rotX(q[1] + q[2]);
  const Vec3 wrist = elbow + forearm * (fore * up);
  Mat3 r = fore * rotZ(q[3]) * rotX(q[4]) * rotZ(q[5]);
  if (axes == 7) r = r * rotZ(q[6]);
  *frame = r;
  *flange = wrist + flangeLength * (r * up);
}

Pose ArmModel::probePose(const Joints& q, const Vec3& tip) const {
  Vec3 flange;
  Mat3 r;
  forward(q, &flange, &r);
  const Vec3 p = flange + r * tip;
  Pose pose{p.x, p.y, p.z, 0, 0, 0};
  anglesFromRotation(r, &pose.a, &pose.b, &pose.c);
  return pose;
}

bool ArmModel::solve(const Pose& probe, const Vec3& tip, const Joints& previous, Joints* q) const {
  const Mat3 r = rotationFromAngles(probe.a, probe.b, probe.c);
  // Flange length and tip offset lie in the same frame, so one vector leads from the wrist to the
  // probe.
  const Vec3 flangeToProbe = tip + Vec3{0, 0, flangeLength};
  const Vec3 wrist = Vec3{probe.x, probe.y, probe.z} - r * flangeToProbe;
  const Vec3 w = wrist - Vec3{0, 0, baseHeight};
  Joints out = previous;
  const double horizontal = std::hypot(w.x, w.y);
  // Rz(q1) * Rx(t) * ez = (sin q1 sin t, -cos q1 sin t, cos t): the arm plane
  // holds the wrist at a non-negative reach along (sin q1, -cos q1).
  if (horizontal > 1e-9) out[0] = std::atan2(w.x, -w.y) / kDegree;
  const double reach = std::hypot(horizontal, w.z);
  // Law of cosines for the elbow. With both links 24 long, a reach of 48 gives 1 (stretched, elbow
  // 0) and a reach of 24 gives -0.5 (elbow 120).
  double cosElbow =
      (reach * reach - upperArm * upperArm - forearm * forearm) / (2 * upperArm * forearm);
  bool reachable = true;
  if (cosElbow > 1.0 || cosElbow < -1.0) {
    reachable = false;
    cosElbow = std::clamp(cosElbow, -1.0, 1.0);
  }
  const double elbow = std::acos(cosElbow);  // elbow bends one way only
  const double toWrist = std::atan2(horizontal, w.z);
  const double shoulder =
      toWrist - std::atan2(forearm * std::sin(elbow), upperArm + forearm * std::cos(elbow));
  out[1] = shoulder / kDegree;
  out[2] = elbow / kDegree;
  const Mat3 fore = rotZ(out[0]) * rotX(out[1] + out[2]);
  Mat3 wristTurn = transpose(fore) * r;
  // Joint 7 turns last, so undoing its kept angle on the right leaves the turn that joints 4 to 6
  // must supply.
  if (axes == 7) wristTurn = wristTurn * rotZ(-previous[6]);
  double a, b, c;
  anglesFromRotation(wristTurn, &a, &b, &c);
  // The wrist hinge is the only joint that must stay in [0, 180]; a and c wrap.
  out[3] = a;
  out[4] = b;
  out[5] = c;
  if (axes != 7) out[6] = 0;
  *q = out;
  return reachable;
}

}  // namespace armsim
