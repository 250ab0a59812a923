// The outline (bookmarks) of the written manual, which a reader shows as its
// contents. The PDF writer has no outlines of its own, so they are added as an
// incremental update: new outline objects, a new catalogue that names them,
// and a cross-reference section for the two.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace manual {

struct OutlineEntry {
  QString title;
  int level = 1;  // 1 chapters, 2 their sections
  int page = 1;   // from 1
};

bool addOutline(const QString& pdfPath, const std::vector<OutlineEntry>& entries,
                QStringList* errors);

}  // namespace manual
