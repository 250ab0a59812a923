// The program's numbered pictures (the bitmaps of the guided digitize jobs and
// their step icons), drawn as vector pictures and rendered at the size a frame
// asks for. A picture is named by its bitmap number: ":/bitmaps/<number>.svg".
#pragma once

#include <QPixmap>
#include <QSize>

namespace res {

// Whether the program has a picture for bitmap id.
bool hasBitmap(int id);

// Bitmap id rendered at size on a transparent ground; a null pixmap when the
// program has no such picture (the frame then stays empty).
QPixmap bitmap(int id, QSize size);

}  // namespace res
