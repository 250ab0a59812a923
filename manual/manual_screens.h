// The real windows of the program, made on the offscreen platform and grabbed
// as pictures for the manual.
#pragma once

#include <QImage>
#include <QString>
#include <map>

namespace manual {

// Every window the manual shows, by its shot name.
std::map<QString, QImage> takeScreenshots();

}  // namespace manual
