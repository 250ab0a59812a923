// The block calibration module's entry points: the calculation, the point
// file, the last block frame, and the module's texts and pictures.
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "calib/block_calibration_api.h"
#include "calib/block_solver.h"
#include "calib/calibration_module_api.h"
#include "calib/module_resources.h"

// C linkage keeps the names unmangled, so the program can look them up at run time.
#define BLOCK_CALIBRATION_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Guards the two values below. It is held only to copy them, not while solving.
std::mutex guard;
std::optional<BlockPointBuffer> opened;
std::optional<BlockFrame> lastFrame;

// Shared by both calculation entry points. tipOffsets carries the start values in and is
// overwritten only after a solution is found. A null frame is allowed; the pose is still kept in
// lastFrame.
double calibrate(double tipDiameter, double* tipOffsets, const BlockPointBuffer& points,
                 BlockFrame* frame, double width, double length) {
  if (!tipOffsets) return -1.0;
  const Vector3 start{tipOffsets[0], tipOffsets[1], tipOffsets[2]};
  const std::optional<calib::BlockSolution> s =
      calib::solveBlock(points, tipDiameter, start, width, length);
  if (!s) return -1.0;
  tipOffsets[0] = s->tip.x;
  tipOffsets[1] = s->tip.y;
  tipOffsets[2] = s->tip.z;
  if (frame) *frame = s->pose;
  std::lock_guard lock(guard);
  lastFrame = s->pose;
  return s->twoSigma;
}

calib::ModuleResources& resources() {
  // Built on the first call and shared by the text and picture entry points.
  static calib::ModuleResources instance(QStringLiteral("block-calibration"));
  return instance;
}

}  // namespace

BLOCK_CALIBRATION_EXPORT double KelmBlockCalibrate(double tipDiameter, double* tipOffsets,
                                                   const BlockPointBuffer* points,
                                                   BlockFrame* frame, double width, double length) {
  if (!points) return -1.0;
  return calibrate(tipDiameter, tipOffsets, *points, frame, width, length);
}

BLOCK_CALIBRATION_EXPORT int32_t KelmBlockOpenFile(const char* path) {
  if (!path) return 0;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // Lines are gathered in a local buffer, and opened is replaced only when the whole file has
  // passed.
  BlockPointBuffer buffer{};
  bool seen[BLOCK_GROUPS][BLOCK_SLOTS] = {};
  int count = 0;
  for (QByteArray line : file.readAll().split('\n')) {
    const qsizetype hash = line.indexOf('#');
    if (hash >= 0) line.truncate(hash);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    int g = -1, s = -1;
    BlockPoint p{};
    char extra = 0;
    // Exactly eight conversions are wanted. Fewer means a missing number, and a ninth, caught by
    // "%c", means extra text on the line.
    if (std::sscanf(line.constData(), "%d %d %lf %lf %lf %lf %lf %lf %c", &g, &s, &p.x, &p.y, &p.z,
                    &p.a, &p.b, &p.c, &extra) != 8)
      return 0;
    const int used = g == 0 ? BLOCK_TOP_POINTS : BLOCK_SIDE_POINTS;
    // The range tests come before seen[g][s] is read. Slot 4 is accepted in group 0 only, so a
    // line starting "1 4" fails the file, as does a repeated slot.
    if (g < 0 || g >= BLOCK_GROUPS || s < 0 || s >= used || seen[g][s]) return 0;
    seen[g][s] = true;
    buffer.groups[g][s] = p;
    ++count;
  }
  // With repeats refused, a count of 5 + 4 * 4 = 21 means that every used slot is filled.
  if (count != BLOCK_POINTS) return 0;
  std::lock_guard lock(guard);
  opened = buffer;
  return 1;
}

BLOCK_CALIBRATION_EXPORT double KelmBlockCalibrateFromFile(double tipDiameter, double* tipOffsets,
                                                           BlockFrame* frame, double width,
                                                           double length) {
  BlockPointBuffer buffer;
  {
    // The lock must end with this block: calibrate() takes the same mutex, which is not recursive,
    // and would deadlock.
    std::lock_guard lock(guard);
    if (!opened) return -1.0;
    buffer = *opened;
  }
  return calibrate(tipDiameter, tipOffsets, buffer, frame, width, length);
}

BLOCK_CALIBRATION_EXPORT int32_t KelmBlockCoordinateSystem(BlockFrame* frame) {
  std::lock_guard lock(guard);
  // A failed calculation does not clear lastFrame, so the frame of the last success is still
  // returned.
  if (!lastFrame || !frame) return 0;
  *frame = *lastFrame;
  return 1;
}

BLOCK_CALIBRATION_EXPORT int32_t KelmModuleText(int32_t id, char* buffer, int32_t size) {
  return resources().text(id, buffer, size);
}

BLOCK_CALIBRATION_EXPORT int32_t KelmModulePicture(int32_t id, const void** data, int32_t* size) {
  return resources().picture(id, data, size);
}
