/*
 * Maps a pass or section number to a colour: 0 or less gives light grey, and group 9 wraps round
 * to the first palette entry.
 */
#include "view3d/scene_colours.h"

#include <array>

namespace view3d {

QColor groupColour(int group) {
  static const std::array<QColor, 8> palette = {
      QColor(255, 120, 40),  QColor(70, 190, 255), QColor(140, 230, 90), QColor(240, 210, 60),
      QColor(200, 110, 255), QColor(255, 90, 140), QColor(60, 220, 170), QColor(170, 170, 255)};
  if (group <= 0) return QColor(215, 215, 215);
  return palette[std::size_t(group - 1) % palette.size()];
}

}  // namespace view3d
