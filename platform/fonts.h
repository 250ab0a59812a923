// Fonts requested by family ("Courier New", "Arial"); fontconfig substitutes
// metric-compatible faces. A fixed-pitch request always yields a fixed-pitch face.
#pragma once

#include <QFont>
#include <QString>

namespace platform {

// pixelHeight > 0 sets a pixel size; pointSize > 0 a point size (one of them).
QFont courierFont(int pixelHeight = 0, int pointSize = 0);
QFont arialFont(int pixelHeight = 0, int pointSize = 0);

}  // namespace platform
