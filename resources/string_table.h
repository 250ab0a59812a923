// The program's numbered texts.
#pragma once

#include <QString>

#include "resources/text_ids.h"

namespace res {

// The text of entry id, or a null QString when the entry does not exist.
// Returned by value, so a caller may hold any number of results at once.
QString loadText(int id);

// The usual message caption.
inline QString caption() {
  return loadText(text::caption);
}

}  // namespace res
