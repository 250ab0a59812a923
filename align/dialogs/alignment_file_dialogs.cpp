/*
 * Turns a description of a file type (titles, filter, extension, optional name change) into
 * requests to the platform file dialogs. Opening only hands back the chosen path and leaves the
 * reading to the caller, while saving runs the caller's write function itself once a name is
 * settled. Nothing is kept between calls.
 */
#include "align/dialogs/alignment_file_dialogs.h"

#include "align/alignment_files.h"
#include "align/text_lines.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

AlignmentFileKind alignmentFileKind() {
  return {res::loadText(res::text::openAlignmentTitle),
          res::loadText(res::text::saveAlignmentTitle),
          QStringLiteral("Alg Files(*.alg)"),
          QStringLiteral("ALG"),
          {}};
}

AlignmentFileKind datumFileKind() {
  return {QStringLiteral("Open Datum File"), QStringLiteral("Save Datum File"),
          QStringLiteral("Dtm Files(*.dtm)"), QStringLiteral("DTM"), datumFileName};
}

namespace {

platform::FileRequest request(const AlignmentFileKind& kind, const QString& title,
                              const QString& folder, bool mustExist) {
  platform::FileRequest r;
  r.title = title;
  r.filters = {kind.filter};
  r.initialFolder = folder;
  r.defaultExtension = kind.defaultExtension;
  r.mustExist = mustExist;
  return r;
}

}  // namespace

std::optional<QString> chooseFileToOpen(QWidget* owner, const AlignmentFileKind& kind,
                                        const QString& folder) {
  return platform::openFile(owner, request(kind, kind.openTitle, folder, true));
}

bool saveThroughDialog(QWidget* owner, const AlignmentFileKind& kind, const QString& folder,
                       const std::function<bool(const QString& path)>& write) {
  for (;;) {
    const auto chosen = platform::saveFile(owner, request(kind, kind.saveTitle, folder, false));
    if (!chosen) return false;
    // The name is changed before the existence test, so the question, the write and the error
    // message all concern the file really written. An empty adjustName, as for the alignment
    // files, leaves the choice as it is.
    const QString path = kind.adjustName ? kind.adjustName(*chosen) : *chosen;
    if (fileReadable(path)) {
      const int answer = platform::messageBox(
          owner,
          QStringLiteral("%1\nThis file already exists.\n\nReplace existing file?").arg(path),
          QStringLiteral("Save File"),
          platform::MB_YESNO | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
      if (answer != platform::IDYES) continue;
    }
    // A failed write ends the loop with false; only a refused replacement brings the save dialog
    // back.
    if (write(path)) return true;
    platform::messageBox(owner, QStringLiteral("Cannot write to %1.").arg(path), res::caption(),
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
}
