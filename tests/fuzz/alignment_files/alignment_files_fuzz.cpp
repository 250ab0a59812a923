// Arbitrary bytes as an alignment, datum or recovery file and as a "_C2" echo:
// the readers must not fail on them, a valid recovery file must read back the
// same after it is written again, and an echo taken must keep toMachine sound.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "align/alignment_echo.h"
#include "align/alignment_files.h"
#include "align/leap_frog_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  if (!dir.isValid()) std::abort();
  const QString path = dir.filePath("input");
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  if (!readAlignmentFile(path)) std::abort();
  const auto datum = readDatumFile(path);
  if (!datum) std::abort();
  for (int32_t kind : datum->kind)
    if (kind < 0 || kind > 2) std::abort();

  if (const auto recovery = readRecoveryFile(path)) {
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(recovery->position[i].x) || recovery->kind[i] < 0 || recovery->kind[i] > 2)
        std::abort();
    const QString again = dir.filePath("again");
    if (!writeRecoveryFile(again, *recovery)) std::abort();
    const auto back = readRecoveryFile(again);
    if (!back || back->kind != recovery->kind) std::abort();
  }

  const std::string_view text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 512));
  CurrentAlignment alignment;
  const AlignmentEcho echo = readAlignmentEcho(text, alignment.pose);
  if (takeAlignmentEcho(alignment, echo)) {
    const Vector3 p{1, 2, 3};
    const Vector3 back = toMachine(alignment, toSystem(alignment.system, p));
    const double scale = 1.0 + std::fabs(alignment.pose.x) + std::fabs(alignment.pose.y) +
                         std::fabs(alignment.pose.z);
    if (!(length(back - p) <= 1e-6 * scale)) std::abort();
  }
  return 0;
}
