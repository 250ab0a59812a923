// The texts of the line-oriented translation formats: the four column formats,
// SPECIAL, DXF and ACL. Each function appends whole lines ending in CR LF.
#pragma once

#include <string>
#include <string_view>

#include "files/translate.h"
#include "files/translate_input.h"

namespace files {

struct Direction {
  float i = 0, j = 0, k = 0;
};

// The probe direction from the angles A and B (degrees); C does not enter.
Direction intoPartDirection(float aDegrees, float bDegrees);
Direction outOfPartDirection(float aDegrees, float bDegrees);

// Appends digits of value right-justified in width columns, filled with fill.
void appendUnsigned(std::string& out, unsigned long long value, int width = 0, char fill = ' ');

// The format's first lines. unitFactor is the current unit (SPECIAL); the part
// number is used by ACL when not empty.
void appendTranslateHeader(std::string& out, TranslateFormat format, const TranslateHeader& input,
                           double unitFactor, std::string_view partNumber);
void appendTranslateRecord(std::string& out, TranslateFormat format, const TranslateHeader& input,
                           const TranslatePoint& point);
// A remark line of the input (without its line break): copied by the column
// formats, from its sixth character on by ACL (74 characters at most, so the
// line stays within 75 with its break), dropped by SPECIAL and DXF.
void appendTranslateRemark(std::string& out, TranslateFormat format, std::string_view line);
// anyPoint: DXF's closing colour group belongs to the last point and is left
// out when there is none.
void appendTranslateTrailer(std::string& out, TranslateFormat format, bool anyPoint);

}  // namespace files
