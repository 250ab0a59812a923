#include "platform/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace platform {

namespace {

void applySize(QFont& font, int pixelHeight, int pointSize) {
  if (pixelHeight > 0) {
    font.setPixelSize(pixelHeight);
  } else if (pointSize > 0) {
    font.setPointSize(pointSize);
  }
}

}  // namespace

QFont courierFont(int pixelHeight, int pointSize) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  applySize(font, pixelHeight, pointSize);
  if (QFontInfo(font).fixedPitch()) return font;
  // The columns of the buffer and the readout only line up in a fixed-pitch face.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  applySize(fixed, pixelHeight, pointSize);
  return fixed;
}

QFont arialFont(int pixelHeight, int pointSize) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  applySize(font, pixelHeight, pointSize);
  return font;
}

}  // namespace platform
