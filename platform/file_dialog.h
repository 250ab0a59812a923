// Open and save common dialogs. Tests install a responder that answers them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct FileRequest {
  QString title;
  // Filter pairs as the program writes them: "Data Files (*.vrn)", "All Files (*.*)".
  QStringList filters;
  int filterIndex = 0;  // index into filters, counted from 0
  QString initialFolder;
  QString defaultExtension;  // without the dot, e.g. "vrn"
  QString initialName;
  bool mustExist = true;  // open: the file must exist
};

struct FileDialogRecord {
  bool save = false;
  FileRequest request;
};

// Returns the chosen path, or nothing when cancelled. A save dialog never asks
// its own overwrite question; the program asks its own.
std::optional<QString> openFile(QWidget* owner, const FileRequest& request);
std::optional<QString> saveFile(QWidget* owner, const FileRequest& request);

using FileDialogResponder = std::function<std::optional<QString>(const FileDialogRecord&)>;
void setFileDialogResponder(FileDialogResponder responder);

}  // namespace platform
