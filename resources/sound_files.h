// The program's wave resources, by name ("POINT_SND", "LONG_SND").
#pragma once

#include <QString>
#include <QUrl>

namespace res {

// The resource path of a named sound (":/sounds/POINT_SND.wav"), or an empty
// string when the program has no such sound.
QString soundPath(const QString& name);
// The same as a "qrc:" URL, as the sound player takes it; empty when missing.
QUrl soundUrl(const QString& name);

}  // namespace res
