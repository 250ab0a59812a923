// The text of a PDF file as printed rows, read back with pdftotext -bbox.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace printtest {

struct PdfRow {
  double top = 0;    // points from the top of the page
  double right = 0;  // points from the left edge to the end of its last word
  QString text;      // its words, one blank between them
};

struct PdfPage {
  double width = 0, height = 0;  // points
  std::vector<PdfRow> rows;
};

// The pages of the file; empty when it cannot be read.
std::vector<PdfPage> readPdf(const QString& path);

// A PDF's metadata field ("Title") as pdfinfo shows it.
QString pdfInfo(const QString& path, const QString& field);

}  // namespace printtest
