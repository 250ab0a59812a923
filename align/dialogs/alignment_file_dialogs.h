// Choosing, writing and reading the alignment and datum files from a dialog.
#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;

struct AlignmentFileKind {
  QString openTitle;
  QString saveTitle;
  QString filter;
  QString defaultExtension;
  // Applied to the chosen name before it is used (the datum files' ".DTM").
  std::function<QString(const QString&)> adjustName;
};
AlignmentFileKind alignmentFileKind();
AlignmentFileKind datumFileKind();

// The open dialog in the data folder; nothing when cancelled.
std::optional<QString> chooseFileToOpen(QWidget* owner, const AlignmentFileKind& kind,
                                        const QString& folder);

// The save dialog; an existing file is replaced only after "Replace existing
// file?" is answered Yes, otherwise the dialog comes back. Then write(path)
// runs; when it fails "Cannot write to" names the path. True when written.
bool saveThroughDialog(QWidget* owner, const AlignmentFileKind& kind, const QString& folder,
                       const std::function<bool(const QString& path)>& write);
