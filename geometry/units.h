// The conversion factors between the units the program works in.
#pragma once

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kDegreesToRadians = 0.017453292519943295;
inline constexpr double kRadiansToDegrees = 57.29577951308232;
