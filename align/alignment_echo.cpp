/*
 * Carries an alignment to and from the controller's text form. A system leaves as six finite
 * numbers. A reply comes back in two steps: it is first parsed into an echo, which touches no
 * alignment, and only a complete, finite echo is then stored.
 */
#include "align/alignment_echo.h"

#include <cmath>
#include <cstdio>
#include <string>

std::optional<PoseRecord> poseToSend(const CoordSystem& system) {
  if (!isFinite(system)) return std::nullopt;
  const PoseRecord pose = systemToPose(system);
  for (float v : {pose.x, pose.y, pose.z, pose.a, pose.b, pose.c})
    if (!std::isfinite(v)) return std::nullopt;
  return pose;
}

AlignmentEcho readAlignmentEcho(std::string_view reply, const PoseRecord& previous) {
  AlignmentEcho echo;
  echo.pose = previous;
  // The reply record is not terminated: scan a terminated copy.
  const std::string text(reply);
  int status = 0;
  if (std::sscanf(text.c_str(), "%d", &status) != 1) return echo;
  echo.hasStatus = true;
  echo.status = status;
  float v[6] = {previous.x, previous.y, previous.z, previous.a, previous.b, previous.c};
  // "%*d" skips the status without counting it, so "0 1.5 2.5" gives 2: x and y are replaced, z to
  // c keep the previous values.
  const int read =
      std::sscanf(text.c_str(), "%*d %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // A reply that ends after the status can make sscanf return EOF, which is negative.
  echo.fields = read < 0 ? 0 : read;
  echo.pose = PoseRecord{v[0], v[1], v[2], v[3], v[4], v[5]};
  return echo;
}

bool takeAlignmentEcho(CurrentAlignment& alignment, const AlignmentEcho& echo) {
  if (!echo.hasStatus || echo.fields < 6) return false;
  for (float v : {echo.pose.x, echo.pose.y, echo.pose.z, echo.pose.a, echo.pose.b, echo.pose.c})
    if (!std::isfinite(v)) return false;
  setAlignmentPose(alignment, echo.pose);
  return true;
}
