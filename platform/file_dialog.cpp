#include "platform/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

#include "platform/modal_scope.h"

namespace platform {

namespace {

FileDialogResponder& responderSlot() {
  static FileDialogResponder responder;
  return responder;
}

// "All Files (*.*)" means every file, also one without a dot, as the program
// expects; here "*.*" would skip names without one.
QString hostFilter(const QString& filter) {
  const int open = filter.lastIndexOf(QLatin1Char('('));
  const int close = filter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return filter;
  QStringList patterns =
      filter.mid(open + 1, close - open - 1)
          .split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
  for (QString& pattern : patterns) {
    // "*.*" means every file and "*." a file without an extension; Qt's
    // wildcards cannot say "no dot", so both list every file.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*."))
      pattern = QStringLiteral("*");
  }
  return filter.left(open + 1) + patterns.join(QLatin1Char(' ')) + filter.mid(close);
}

std::optional<QString> runFileDialog(QWidget* owner, const FileRequest& request, bool save) {
  FileDialogRecord record;
  record.save = save;
  record.request = request;
  if (FileDialogResponder responder = responderSlot()) return responder(record);

  QFileDialog dialog(owner, request.title);
  // Qt's own dialog: it behaves the same on every platform and under test.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save) {
    dialog.setFileMode(QFileDialog::AnyFile);
    // The program asks its own question before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  } else {
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  // Names match their patterns in any case ("*.vrn" also shows "PART.VRN").
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);

  QStringList filters;
  for (const QString& filter : request.filters) filters << hostFilter(filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index =
        request.filterIndex >= 0 && request.filterIndex < filters.size() ? request.filterIndex : 0;
    dialog.selectNameFilter(filters.at(index));
  }
  if (!request.initialFolder.isEmpty()) dialog.setDirectory(request.initialFolder);
  if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);

  const ModalScope scope(dialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(chosen.front());
}

}  // namespace

std::optional<QString> openFile(QWidget* owner, const FileRequest& request) {
  return runFileDialog(owner, request, false);
}

std::optional<QString> saveFile(QWidget* owner, const FileRequest& request) {
  return runFileDialog(owner, request, true);
}

void setFileDialogResponder(FileDialogResponder responder) {
  responderSlot() = std::move(responder);
}

}  // namespace platform
