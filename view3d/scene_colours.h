// The colours of the 3D view, shared by the drawing and by whoever checks it.
#pragma once

#include <QColor>

namespace view3d {

// How the measured points are coloured.
enum class Colouring { byPass, bySection };

// Group 0 (points outside any pass, or before the first remark) is light grey;
// the others take the palette's colours in turn.
QColor groupColour(int group);

inline const QColor kBackground(28, 31, 38);
inline const QColor kSelected(255, 255, 255);
inline const QColor kFeature(80, 240, 255);
inline const QColor kAxisX(255, 64, 64), kAxisY(64, 255, 80), kAxisZ(90, 130, 255);
inline const QColor kMachineAxisX(140, 40, 40), kMachineAxisY(40, 140, 50),
    kMachineAxisZ(50, 70, 150);
inline const QColor kProbe(255, 160, 0);
inline const QColor kTarget(150, 150, 150), kCurrentTarget(255, 60, 200);

}  // namespace view3d
