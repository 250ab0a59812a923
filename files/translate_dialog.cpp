/*
 * Lets the operator choose an input file, an output file and a format, and runs the translation
 * from within the OK handler. That handler does not return until translateDataFile does, so the
 * window stays alive only because the Progress object handles pending events between batches. The
 * running_ flag guards this re-entry: while it is set, requests to close the dialog only set
 * cancelRequested_, which keepGoing passes on to the translation. The name in confirmedOutput_
 * links Browse with OK, so that an agreed replacement is not asked about twice.
 */
#include "files/translate_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include "config/settings_file.h"
#include "config/settings_record.h"
#include "files/data_file.h"
#include "files/remark_dialog.h"
#include "platform/centre_window.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_TRANSLATE_BOX.h"

namespace files {

namespace {
constexpr int kPartNumberLength = 63;
constexpr int kPartNumberHelp = 1028;

const QString kBrowseTitle = QStringLiteral("Translate");
// Ends in a line break because the callers append the file name, which then stands on a line of
// its own.
const QString kReplaceQuestion =
    QStringLiteral("This file already exists.\n\nReplace existing file?\n");

// Only a null string selects the fallback; a loaded text that is empty but not null is returned as
// it is.
QString text(int id, const char* fallback) {
  const QString loaded = res::loadText(id);
  return loaded.isNull() ? QString::fromLatin1(fallback) : loaded;
}

// Without a separator both searches give -1, so the result is 0. In "C:\a.b\part" the last
// backslash is at 6 and the result 7, which keeps the dot of the folder name out of the extension
// search.
qsizetype lastComponentStart(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

}  // namespace

// The first dot counts, not the last: "part.rev2.vrn" with ".DXF" becomes "part.DXF". An empty
// extension strips the old one, so "part.vrn" becomes "part".
QString withTranslateExtension(const QString& path, const QString& extension) {
  const qsizetype dot = path.indexOf(QLatin1Char('.'), lastComponentStart(path));
  if (dot < 0) return path + extension;
  if (QStringView(path).mid(dot).compare(extension, Qt::CaseInsensitive) == 0) return path;
  return path.left(dot) + extension;
}

QString extensionOf(const QString& path) {
  const qsizetype dot = path.indexOf(QLatin1Char('.'), lastComponentStart(path));
  return dot < 0 ? QString() : path.mid(dot);
}

// What the running translation shows in the dialog and asks of it.
class TranslateDialog::Progress : public TranslateProgress {
 public:
  explicit Progress(TranslateDialog& dialog) : dialog_(dialog) {}

  void started() override {
    dialog_.ui_->activity->setText(QStringLiteral("Activity:"));
    dialog_.ui_->activity->show();
    dialog_.ui_->progress->setText(QStringLiteral("0"));
  }
  // The label only schedules its repaint here; the new number appears once keepGoing lets the
  // events through.
  void showProgress(unsigned number) override {
    dialog_.ui_->progress->setText(QString::number(number));
  }
  // The window messages that came in meanwhile (a click on Cancel, Escape, a
  // repaint) are handled here, between two batches.
  bool keepGoing() override {
    // Events are handled before the flag is read, so a Cancel click already waiting stops the run
    // at this very call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !dialog_.cancelRequested_;
  }
  // When the prompt gives no answer the part number is empty, and appendTranslateHeader then
  // writes no PARTNO line.
  QString partNumber() override {
    return askText(&dialog_, QStringLiteral("Part Number"), kPartNumberLength, kPartNumberHelp)
        .value_or(QString());
  }

 private:
  TranslateDialog& dialog_;
};

TranslateDialog::TranslateDialog(QWidget* owner, SettingsRecord& settings,
                                 const QString& dataFileName)
    : QDialog(owner),
      ui_(std::make_unique<Ui::TRANSLATE_BOX>()),
      progress_(std::make_unique<Progress>(*this)),
      settings_(settings) {
  ui_->setupUi(this);
  result_.status = TranslateStatus::Cancelled;
  // A stored format outside the list falls back to 0. The setting itself is left alone until OK,
  // where the difference makes onOk write it: a stored -1 is replaced by 0.
  format_ = settings_.user.format >= 0 && settings_.user.format < translateFormatCount
                ? settings_.user.format
                : 0;

  if (!dataFileName.isEmpty()) {
    ui_->input->setText(withVrnExtension(dataFileName));
    ui_->output->setText(withTranslateExtension(dataFileName, formatExtension(format_)));
  }
  // The list is filled and its row set before currentRowChanged is connected, so the initial
  // selection does not run onFormatChanged.
  for (int i = 0; i < translateFormatCount; ++i)
    ui_->format->addItem(QString::fromLatin1(translateFormatText(i)));
  ui_->format->setCurrentRow(format_);
  ui_->activity->hide();

  ui_->input->installEventFilter(this);
  ui_->output->installEventFilter(this);
  // textEdited reports typing only, not setText, so filling a field from code leaves the Browse
  // target unchanged.
  connect(ui_->input, &QLineEdit::textEdited, this, [this] { browseInput_ = true; });
  connect(ui_->output, &QLineEdit::textEdited, this, [this] { browseInput_ = false; });
  connect(ui_->browse, &QPushButton::clicked, this, [this] { browse(); });
  connect(ui_->format, &QListWidget::currentRowChanged, this,
          [this](int row) { onFormatChanged(row); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { onOk(); });
  connect(ui_->cancel, &QPushButton::clicked, this, [this] { onCancel(); });

  // The size must be settled first, because the move shifts pos() by the distance between the two
  // frame centres. With centres (500, 400) and (200, 150) and pos() at (100, 50), the dialog goes
  // to (400, 300).
  adjustSize();
  // Centred on the main window; on the screen when there is none.
  if (QWidget* mainWindow = owner ? owner->window() : nullptr)
    move(mainWindow->frameGeometry().center() - frameGeometry().center() + pos());
  else
    platform::centreWindow(this);
}

// Defined here because the header only declares Ui::TRANSLATE_BOX and Progress, and unique_ptr
// needs the complete types to delete them.
TranslateDialog::~TranslateDialog() = default;

// Formats from Dxf on have an extension of their own. The lower ones use the extension last chosen
// with Browse, which is empty at first, so the proposed output name then has none.
QString TranslateDialog::formatExtension(int format) const {
  return format >= static_cast<int>(TranslateFormat::Dxf) ? translateFormatExtension(format)
                                                          : keptExtension_;
}

// Pressing Browse may take the focus away, but only the two fields change the flag, so it still
// names the field used before. The event is always passed on.
bool TranslateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == ui_->input) browseInput_ = true;
    if (watched == ui_->output) browseInput_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

void TranslateDialog::browse() {
  if (running_) return;
  if (browseInput_)
    browseInput();
  else
    browseOutput();
}

void TranslateDialog::browseInput() {
  platform::FileRequest request;
  request.title = kBrowseTitle;
  request.filters = QStringList{QStringLiteral("Vrn Files(*.vrn)")};
  request.defaultExtension = QStringLiteral("VRN");
  request.initialFolder = QString::fromLatin1(settings_.user.dataPath.c_str());
  request.mustExist = true;
  QString chosen;
  for (;;) {
    const std::optional<QString> answer = platform::openFile(this, request);
    if (!answer) return;
    chosen = withVrnExtension(*answer);
    // Opening the file tests that it can be read, not merely that it exists; the temporary QFile
    // closes it again at once. On failure the loop asks for another file.
    if (QFile(chosen).open(QIODevice::ReadOnly)) break;
    platform::messageBox(this,
                         chosen + QLatin1Char('\n') +
                             text(res::text::fileMissing, "This file does not exists") +
                             QLatin1Char('.'),
                         text(res::text::inputFile, "Input File"), platform::MB_ICONEXCLAMATION);
  }
  ui_->input->setText(chosen);
  // An output name already present is kept; only an empty field gets a name derived from the
  // input.
  if (ui_->output->text().isEmpty())
    ui_->output->setText(withTranslateExtension(chosen, formatExtension(format_)));
}

void TranslateDialog::browseOutput() {
  platform::FileRequest request;
  request.title = kBrowseTitle;
  request.filters =
      QStringList{QStringLiteral("All Files(*.*)"),   QStringLiteral("Vrn Files(*.vrn)"),
                  QStringLiteral("Dxf Files(*.dxf)"), QStringLiteral("Iges Files(*.igs)"),
                  QStringLiteral("Acl Files(*.acl)"), QStringLiteral("Files(*.)")};
  // The filter index counts from 0 in the list above, so 2 is the Dxf entry and 5 the last one.
  switch (static_cast<TranslateFormat>(format_)) {
    case TranslateFormat::Dxf:
      request.filterIndex = 2;
      request.defaultExtension = QStringLiteral("DXF");
      break;
    case TranslateFormat::Iges:
      request.filterIndex = 3;
      request.defaultExtension = QStringLiteral("IGS");
      break;
    case TranslateFormat::Acl:
      request.filterIndex = 4;
      request.defaultExtension = QStringLiteral("ACL");
      break;
    default:
      request.filterIndex = 5;
      break;
  }
  request.initialName = ui_->output->text();
  request.mustExist = false;
  QString chosen;
  for (;;) {
    const std::optional<QString> answer = platform::saveFile(this, request);
    if (!answer) return;
    chosen = *answer;
    if (!QFileInfo::exists(chosen)) break;
    const int replace = platform::messageBox(
        this, kReplaceQuestion + chosen, QStringLiteral("Output File"),
        platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_ICONEXCLAMATION);
    if (replace == platform::IDYES) {
      // Remembered so that onOk does not repeat the question for this name.
      confirmedOutput_ = chosen;
      break;
    }
    // A refusal also withdraws an earlier agreement, then the file dialog opens again.
    confirmedOutput_.clear();
  }
  ui_->output->setText(chosen);
  keptExtension_ = extensionOf(chosen);
}

void TranslateDialog::onFormatChanged(int row) {
  // A list without a current item reports row -1, which must not reach format_.
  if (row < 0 || row >= translateFormatCount) return;
  format_ = row;
  const QString output = ui_->output->text();
  if (output.isEmpty()) return;
  // The name is about to change, so the agreement to replace the old one no longer holds.
  confirmedOutput_.clear();
  ui_->output->setText(withTranslateExtension(output, formatExtension(format_)));
}

void TranslateDialog::onOk() {
  if (running_) return;
  const int row = ui_->format->currentRow();
  if (row >= 0 && row < translateFormatCount) format_ = row;
  // Paths are used whole: a cut path would write somewhere else without asking.
  const QString input = ui_->input->text();
  const QString output = ui_->output->text();
  if (input.isEmpty() || output.isEmpty()) return;
  // The comparison is by exact text, so a name edited after Browse is checked again.
  if (output != confirmedOutput_ && QFileInfo::exists(output)) {
    const int replace =
        platform::messageBox(this, kReplaceQuestion + output, QStringLiteral("Save File"),
                             platform::MB_YESNO | platform::MB_DEFBUTTON2);
    if (replace != platform::IDYES) return;
  }
  // Saved before the run, so the chosen format is kept even when the translation fails or is
  // cancelled.
  if (format_ != settings_.user.format) {
    settings_.user.format = format_;
    config::writeSettings(settings_);
  }

  // Must come before the translation: it clears an old cancel request and locks the controls that
  // events handled during the run could otherwise reach.
  setRunning(true);
  TranslateRequest request;
  request.inputPath = input;
  request.outputPath = output;
  request.format = static_cast<TranslateFormat>(format_);
  request.unitFactor = settings_.controller.unitFactor;
  result_ = translateDataFile(request, *progress_);
  if (!result_.message.isEmpty())
    platform::messageBox(this, result_.message, result_.caption,
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
  // running_ has to be cleared before the dialog is ended, since done() and reject() leave it open
  // while the flag is set.
  setRunning(false);
  platform::endDialog(*this, result_.ok() ? 1 : 2);
}

void TranslateDialog::onCancel() {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  platform::endDialog(*this, 2);
}

void TranslateDialog::setRunning(bool running) {
  running_ = running;
  if (running) cancelRequested_ = false;
  if (running) {
    // Cancel takes the focus before the other controls are disabled, so that the keyboard stays on
    // the one button still usable.
    ui_->cancel->setDefault(true);
    ui_->cancel->setFocus();
  }
  for (QWidget* control : {static_cast<QWidget*>(ui_->browse), static_cast<QWidget*>(ui_->ok),
                           static_cast<QWidget*>(ui_->input), static_cast<QWidget*>(ui_->output),
                           static_cast<QWidget*>(ui_->format)})
    control->setEnabled(!running);
  // Painted at once, because the translation starts before control returns to the event loop.
  if (running) repaint();
}

void TranslateDialog::done(int result) {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  QDialog::done(result);
}

// When idle, QDialog::reject goes on to call done(), which is overridden above and lets it pass as
// running_ is false.
void TranslateDialog::reject() {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  QDialog::reject();
}

void TranslateDialog::closeEvent(QCloseEvent* event) {
  if (running_) {
    cancelRequested_ = true;
    // Ignoring the event keeps the window open; the dialog ends later, from onOk.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

int runTranslateDialog(QWidget* owner, SettingsRecord& settings, const QString& dataFileName) {
  TranslateDialog dialog(owner, settings, dataFileName);
  // Results other than 1 are folded into 2, including the 0 that QDialog uses for a rejected
  // dialog.
  return platform::runDialog(dialog) == 1 ? 1 : 2;
}

}  // namespace files
