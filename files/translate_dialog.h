// The File Translation dialog (template TRANSLATE_BOX): input file, output
// file and format, Browse for either field, and the translation itself, which
// runs inside the dialog and lets the window messages through after every
// batch so that Cancel, Escape and the close box stop it.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "files/translate.h"

namespace Ui {
class TRANSLATE_BOX;
}
struct SettingsRecord;

namespace files {

// Control numbers of the template.
namespace translate_box {
constexpr int kInput = 1090, kOutput = 1091, kBrowse = 1092, kFormatList = 1093, kProgress = 1094,
              kActivity = 1096, kOk = 1, kCancel = 2;
}

// The name with the extension: from the first "." of the last path component
// on, the text becomes extension (appended when there is no "."). A name whose
// extension already equals it ignoring case is kept as it is, so that
// "part.vrn" stays the file it names on a case-sensitive file system.
QString withTranslateExtension(const QString& path, const QString& extension);
// The text from the first "." of the last path component on; empty without one.
QString extensionOf(const QString& path);

class TranslateDialog : public QDialog {
  Q_OBJECT
 public:
  // Opening: the format is FORMAT; with a data file open, the input field gets
  // its name with ".VRN" and the output field its name with the format's
  // extension.
  TranslateDialog(QWidget* owner, SettingsRecord& settings, const QString& dataFileName);
  ~TranslateDialog() override;

  bool running() const { return running_; }
  // The result of the translation run by OK; Cancelled while none ran.
  const TranslateResult& result() const { return result_; }

  // While a translation runs, Escape, the close box and any request to end the
  // dialog act as Cancel; the dialog ends once the translation has stopped.
  void done(int result) override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class Progress;

  QString formatExtension(int format) const;
  void browse();
  void browseInput();
  void browseOutput();
  void onFormatChanged(int row);
  void onOk();
  void onCancel();
  void setRunning(bool running);

  std::unique_ptr<Ui::TRANSLATE_BOX> ui_;
  std::unique_ptr<Progress> progress_;
  SettingsRecord& settings_;
  QString keptExtension_;  // of the last output chosen with Browse, for formats 0 to 4
  int format_ = 0;
  bool browseInput_ = true;  // the input field notified last
  // The output the operator agreed to replace; the question is asked again
  // for any other name in the output field.
  QString confirmedOutput_;
  bool running_ = false;
  bool cancelRequested_ = false;
  TranslateResult result_;
};

// Runs the dialog (centred, modal, through platform::runDialog). 1 when a
// translation ran to its end, 2 otherwise (Cancel, a failure, a cancelled run).
// OK stores a changed format in settings.user.format and writes the settings file.
int runTranslateDialog(QWidget* owner, SettingsRecord& settings, const QString& dataFileName);

}  // namespace files
