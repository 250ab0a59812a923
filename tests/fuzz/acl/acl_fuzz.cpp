// Any bytes read as an ACL file and every entry taken as a line, then refreshed
// against a sample: nothing may crash, no entry is longer than a piece, every
// field shows its fixed width, and a target line always gives finite numbers.
#include <QBuffer>
#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "build/build_mode.h"
#include "link/position_sample.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

class Display : public build::BuildDisplay {
 public:
  explicit Display(const QStringList& lines) : lines_(lines) {}
  void setControlText(int id, const QString& text) override { texts[id] = text; }
  void showIndicator(build::Indicator, int state) override { check(state >= 0 && state <= 2); }
  int lineCount() const override { return int(lines_.size()); }
  QString lineText(int index) const override { return lines_.value(index); }
  int selectLine(int index) override { return index >= 0 && index < lines_.size() ? index : -1; }
  std::map<int, QString> texts;

 private:
  const QStringList& lines_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  const build::AclLines lines = build::readAclLines(device, 200);
  check(lines.entries.size() <= 200);

  Display display(lines.entries);
  build::BuildSession session;
  PositionSample sample;
  sample.x = 1.5f, sample.k = 1.0f;
  session.open(sample, 0.01f, 0.01f, build::planeAuto, display);
  session.fileLoaded("fuzz.acl", display);
  build::RefreshInput input;
  input.xyzTolerance = 0.01f;
  input.ijkTolerance = 0.01f;
  for (const QString& entry : lines.entries) {
    check(entry.size() <= build::kPieceLength);
    if (const auto target = build::parseTargetLine(entry))
      for (float v : *target) check(std::isfinite(v));
    input.front = true;
    session.refresh(sample, input, display);
    for (int n = 0; n < 6; ++n) {
      check(display.texts[build::ctl::integerPart[n]].size() == (n < 3 ? 4 : 1));
      check(display.texts[build::ctl::fractionPart[n]].size() == 4);
    }
  }
  return 0;
}
