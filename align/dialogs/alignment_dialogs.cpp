/*
 * Runs the dialogs that gather an alignment's inputs and starts the matching procedure. The key-in
 * dialog sends its six numbers itself, while the datum and plane dialogs only collect settings,
 * which the align functions at the end read after OK and pass on. Controls are reached by numeric
 * id, often as a base id plus an index, so the ids in the forms must stay consecutive. Typed text
 * is checked when it is needed, and a bad field gets a message and the focus while the dialog
 * stays open.
 */
#include "align/dialogs/alignment_dialogs.h"

#include <cmath>
#include <cstdio>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "align/dialogs/alignment_commands.h"
#include "align/dialogs/alignment_file_dialogs.h"
#include "align/dialogs/alignment_procedures.h"
#include "align/key_in.h"
#include "align/plane_line_point.h"
#include "platform/centre_window.h"
#include "platform/dialog_items.h"
#include "platform/help_request.h"
#include "platform/message_box.h"
#include "platform/run_dialog.h"
#include "resources/string_table.h"
#include "ui_DATUMPOINTBOX.h"
#include "ui_KEYIN_ALIGNMENT_BOX.h"
#include "ui_PLANELINEPOINTBOX.h"
#include "ui_THREEPLANEBOX.h"

namespace {

// Typed numbers are read whole (a value such as "-1234.5679" is longer than
// the nine characters a narrower field would keep).
constexpr int kNumberFieldLength = 16;

void connectHelp(QDialog* dialog, QPushButton* help, const AlignmentHost& host, int topic) {
  // A host without an opener of its own gets the program's manual.
  const auto show =
      host.digitize.showHelp ? host.digitize.showHelp : platform::HelpOpener(platform::showHelp);
  // Availability matters only for the program's own manual; a host with its own opener always
  // keeps the button enabled.
  if (!host.digitize.showHelp && !platform::helpAvailable()) {
    help->setEnabled(false);
    return;
  }
  QObject::connect(help, &QPushButton::clicked, dialog,
                   [dialog, show, topic] { show(dialog, topic); });
}

void badNumber(QWidget* owner, QLineEdit* field, const QString& what) {
  platform::messageBox(owner, QStringLiteral("%1 does not hold a number.").arg(what),
                       res::caption(), platform::MB_OK | platform::MB_ICONWARNING);
  field->setFocus();
  field->selectAll();
}

// Reads a leading number and ignores what follows, so "1.5abc" gives 1.5. Empty text, "abc", "inf"
// and "nan" are refused. value may have been overwritten even when the result is false, so callers
// use it only on success.
bool readNumber(const QString& text, double& value) {
  const QByteArray bytes = text.left(kNumberFieldLength).toLatin1();
  return std::sscanf(bytes.constData(), "%lf", &value) == 1 && std::isfinite(value);
}

// i must be 0 to 5; it is not checked.
QString keyInName(int i) {
  static const char* const names[] = {"X", "Y", "Z", "A", "B", "C"};
  return QString::fromLatin1(names[i]);
}

}  // namespace

// ---------------------------------------------------------------------------

KeyInDialog::KeyInDialog(QWidget* owner, const AlignmentHost& host)
    : QDialog(owner), ui_(std::make_unique<Ui::KEYIN_ALIGNMENT_BOX>()), host_(host) {
  ui_->setupUi(this);
  // The fields start from the pose last stored as current, so the operator edits the alignment in
  // force.
  const auto texts = keyInFieldTexts(currentAlignment(host_).pose);
  for (int i = 0; i < 6; ++i)
    platform::setItemText(this, keyin_box::kFirstField + i, QString::fromLatin1(texts[i].c_str()));
  connect(ui_->load, &QPushButton::clicked, this, [this] { load(); });
  connect(ui_->save, &QPushButton::clicked, this, [this] { save(); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(ui_->cancel, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, keyin_box::kCancel); });
  connectHelp(this, ui_->help, host_, align_help::kKeyIn);
  adjustSize();
  platform::centreWindow(this);
}

KeyInDialog::~KeyInDialog() = default;

AlignmentFields KeyInDialog::fields() const {
  AlignmentFields f;
  for (int i = 0; i < 6; ++i)
    f[std::size_t(i)] =
        platform::itemText(const_cast<KeyInDialog*>(this), keyin_box::kFirstField + i)
            .toLatin1()
            .toStdString();
  return f;
}

// Cancelling, or a file that cannot be opened, leaves the fields as they were. A file with fewer
// than six lines clears the remaining fields. The texts are shown unchecked; accept parses them
// later.
void KeyInDialog::load() {
  const auto path = chooseFileToOpen(this, alignmentFileKind(), dataFolder(host_));
  if (!path) return;
  const auto read = readAlignmentFile(*path);
  if (!read) return;
  for (int i = 0; i < 6; ++i)
    platform::setItemText(this, keyin_box::kFirstField + i,
                          QString::fromLatin1((*read)[std::size_t(i)].c_str()));
}

void KeyInDialog::save() {
  // The texts are saved as typed, without a number check, so an unfinished entry can be stored and
  // loaded again.
  const AlignmentFields f = fields();
  // The callback refers to the local f, so it must run before save returns.
  saveThroughDialog(this, alignmentFileKind(), dataFolder(host_),
                    [&f](const QString& path) { return writeAlignmentFile(path, f); });
}

void KeyInDialog::accept() {
  int bad = -1;
  // When there is no pose, bad must hold the index of the offending field: it selects both the
  // control to focus and the name in the message.
  const auto pose = parseKeyInFields(fields(), &bad);
  if (!pose) {
    badNumber(this, static_cast<QLineEdit*>(platform::item(this, keyin_box::kFirstField + bad)),
              keyInName(bad));
    return;
  }
  // The dialog closes whether or not the request went out; when the arm is off line, the sender
  // has already shown its message by then.
  sendKeyInAlignment(host_, this, *pose);
  platform::endDialog(*this, keyin_box::kOk);
}

// ---------------------------------------------------------------------------

DatumDialog::DatumDialog(QWidget* owner, const AlignmentHost& host)
    : QDialog(owner), ui_(std::make_unique<Ui::DATUMPOINTBOX>()), host_(host) {
  ui_->setupUi(this);
  for (int d = 0; d < 3; ++d) {
    // Whatever the operator touches in a group makes that datum the focus.
    for (int j = 0; j < 3; ++j) {
      auto* field = static_cast<QLineEdit*>(platform::item(this, datum_box::field(d, j)));
      field->setMaxLength(kNumberFieldLength);
      // textEdited is emitted for the operator's typing but not for setText, so filling a field
      // from code does not move the focus datum through this connection.
      connect(field, &QLineEdit::textEdited, this, [this, d] { set_.focus = d; });
      connect(field, &QLineEdit::selectionChanged, this, [this, d, field] {
        // The selection can also change in a field the operator is not in; the focus test keeps
        // such a change from choosing the datum.
        if (field->hasFocus()) set_.focus = d;
      });
      auto* kind = static_cast<QRadioButton*>(platform::item(this, datum_box::kind(d, j)));
      // clicked, unlike toggled, is not emitted when code changes the checked state, so showing
      // loaded kinds leaves the focus datum alone.
      connect(kind, &QRadioButton::clicked, this, [this, d] { set_.focus = d; });
    }
  }
  connect(ui_->load, &QPushButton::clicked, this, [this] { load(); });
  connect(ui_->save, &QPushButton::clicked, this, [this] { save(); });
  connect(ui_->digitize, &QPushButton::clicked, this, [this] { digitize(); });
  connect(ui_->ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(ui_->close, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, datum_box::kClose); });
  connectHelp(this, ui_->help, host_, align_help::kDatum);
  adjustSize();
  platform::centreWindow(this);
}

DatumDialog::~DatumDialog() = default;

// The button's index within its group is the kind itself: 0 point, 1 circle, 2 sphere. A group
// with nothing checked counts as a point.
void DatumDialog::readKinds() {
  for (int d = 0; d < 3; ++d) {
    int kind = 0;
    for (int k = 0; k < 3; ++k)
      if (platform::isChecked(this, datum_box::kind(d, k))) kind = k;
    set_.kind[std::size_t(d)] = kind;
  }
}

void DatumDialog::showKinds() {
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < 3; ++k)
      platform::checkItem(this, datum_box::kind(d, k), set_.kind[std::size_t(d)] == k);
}

// Stops at the first field without a number and names it, for example "Datum 2 Z" for d = 1, j =
// 2. Values before it are already stored in set_ by then, so after false the set may be partly
// updated and must not be used as a whole.
bool DatumDialog::readFields() {
  static const char* const axes[] = {"X", "Y", "Z"};
  for (int d = 0; d < 3; ++d) {
    for (int j = 0; j < 3; ++j) {
      double v = 0.0;
      if (!readNumber(platform::itemText(this, datum_box::field(d, j)), v)) {
        badNumber(this, static_cast<QLineEdit*>(platform::item(this, datum_box::field(d, j))),
                  QStringLiteral("Datum %1 %2").arg(d + 1).arg(QLatin1String(axes[j])));
        return false;
      }
      set_.nominal[std::size_t(d)][std::size_t(j)] = static_cast<float>(v);
    }
  }
  readKinds();
  return true;
}

void DatumDialog::load() {
  const auto path = chooseFileToOpen(this, datumFileKind(), dataFolder(host_));
  if (!path) return;
  const auto content = readDatumFile(*path);
  if (!content) return;
  // The texts are shown as the file holds them, including any that are not numbers. Those have 0
  // in nominal, but save and accept go through readFields, which reports them.
  for (int d = 0; d < 3; ++d)
    for (int j = 0; j < 3; ++j)
      platform::setItemText(
          this, datum_box::field(d, j),
          QString::fromLatin1(content->text[std::size_t(d)][std::size_t(j)].c_str()));
  set_.kind = content->kind;
  set_.nominal = content->nominal;
  showKinds();
}

void DatumDialog::save() {
  if (!readFields()) return;
  // The set is copied after the fields were read, so what is written does not depend on later
  // changes to the dialog.
  const DatumSet set = set_;
  saveThroughDialog(this, datumFileKind(), dataFolder(host_),
                    [&set](const QString& path) { return writeDatumFile(path, set); });
}

void DatumDialog::digitize() {
  // Only the kinds are brought up to date here. The number fields are not parsed, so empty ones do
  // not stop the operator from digitizing.
  readKinds();
  const DigitizedDatums got = digitizeDatums(host_, this, set_);
  if (got.cancelled) return;
  for (int d = 0; d < 3; ++d) {
    const auto& centre = got.center[std::size_t(d)];
    // A datum for which no centre was returned keeps the texts it had.
    if (!centre) continue;
    for (int j = 0; j < 3; ++j) {
      char text[64];
      // The field keeps four decimals, and readFields later parses this text, so 1.23456 shows as
      // "+1.2346" and is used as 1.2346.
      std::snprintf(text, sizeof text, "%+7.4lf", (*centre)[j]);
      platform::setItemText(this, datum_box::field(d, j), QString::fromLatin1(text));
    }
  }
  set_.kind = got.kind;
  showKinds();
  // Leaves the operator at the X field of the datum in focus, with its text selected so that
  // typing replaces it.
  auto* x = static_cast<QLineEdit*>(platform::item(this, datum_box::field(set_.focus, 0)));
  x->setFocus();
  x->selectAll();
}

void DatumDialog::accept() {
  if (!readFields()) return;
  // The mode is taken over only on OK. Saving does not need it, since the datum file holds only
  // kinds and values.
  set_.mode =
      platform::isChecked(this, datum_box::kBestFit) ? kDatumModeBestFit : kDatumModeAbsolute;
  platform::endDialog(*this, datum_box::kOk);
}

// ---------------------------------------------------------------------------

PlaneSetupDialog::PlaneSetupDialog(QWidget* owner, const AlignmentHost& host, Kind kind)
    : QDialog(owner), host_(host), kind_(kind) {
  QPushButton *ok, *cancel, *help;
  // Only one of the two forms is created and the other pointer stays null. The code after this
  // branch therefore uses the three local button pointers and the shared plane_box ids, which both
  // forms must provide.
  if (kind_ == Kind::planeLinePoint) {
    plp_ = std::make_unique<Ui::PLANELINEPOINTBOX>();
    plp_->setupUi(this);
    ok = plp_->ok;
    cancel = plp_->cancel;
    help = plp_->help;
  } else {
    tp_ = std::make_unique<Ui::THREEPLANEBOX>();
    tp_->setupUi(this);
    ok = tp_->ok;
    cancel = tp_->cancel;
    help = tp_->help;
  }
  for (int p = 0; p < 3; ++p) {
    auto* button = static_cast<QRadioButton*>(platform::item(this, plane_box::kPlane + p));
    connect(button, &QRadioButton::toggled, this, [this, p](bool on) {
      // A change of plane emits toggled twice, once for the button going off and once for the one
      // going on; only the latter sets the plane.
      if (!on) return;
      plane_ = p;
      relabel();
    });
  }
  for (int id : {plane_box::kOffsetX, plane_box::kOffsetY, plane_box::kOffsetZ})
    static_cast<QLineEdit*>(platform::item(this, id))->setMaxLength(kNumberFieldLength);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, plane_box::kCancel); });
  connectHelp(
      this, help, host_,
      kind_ == Kind::planeLinePoint ? align_help::kPlaneLinePoint : align_help::kThreePlane);
  // The form's initial button states were set before the connections existed, so the first labels
  // need a direct call.
  relabel();
  adjustSize();
  platform::centreWindow(this);
}

PlaneSetupDialog::~PlaneSetupDialog() = default;

void PlaneSetupDialog::relabel() {
  // The two buttons name the plane's axes, or the planes that may follow it;
  // the first is checked whenever the plane changes.
  for (int i = 0; i < 2; ++i) {
    const QString label =
        kind_ == Kind::planeLinePoint
            ? QString::fromLatin1(axisName(planeAxes(plane_)[std::size_t(i)]))
            : QString::fromLatin1(planeName(secondPlanes(plane_)[std::size_t(i)]));
    platform::setItemText(this, plane_box::kLine + i, label);
  }
  // The labels have just changed meaning, so an earlier choice of the second button must not carry
  // over to the new plane.
  platform::checkItem(this, plane_box::kLine, true);
}

void PlaneSetupDialog::accept() {
  static const char* const names[] = {"X", "Y", "Z"};
  const int ids[] = {plane_box::kOffsetX, plane_box::kOffsetY, plane_box::kOffsetZ};
  for (int i = 0; i < 3; ++i) {
    double v = 0.0;
    if (!readNumber(platform::itemText(this, ids[i]), v)) {
      badNumber(this, static_cast<QLineEdit*>(platform::item(this, ids[i])),
                QStringLiteral("The offset %1").arg(QLatin1String(names[i])));
      // Offsets before the bad one are already stored, but the dialog stays open and a later OK
      // reads all three again.
      return;
    }
    offset_[i] = v;
  }
  // choice indexes the same pair that relabel used for the captions, so both places must keep the
  // same order.
  const int choice = platform::isChecked(this, plane_box::kLine + 1) ? 1 : 0;
  // For three planes the operator picks a second plane, and commonAxis reduces the pair to the
  // axis they share. Both kinds of dialog thus hand over the same results: a plane, an axis and
  // the offsets.
  axis_ = kind_ == Kind::planeLinePoint
              ? planeAxes(plane_)[std::size_t(choice)]
              : commonAxis(plane_, secondPlanes(plane_)[std::size_t(choice)]);
  platform::endDialog(*this, plane_box::kOk);
}

// ---------------------------------------------------------------------------

void alignThreePoint(const AlignmentHost& host, QWidget* owner) {
  runThreePointAlignment(host, owner);
}

void alignDatumPoint(const AlignmentHost& host, QWidget* owner) {
  DatumSet set;
  {
    // The inner scope destroys the dialog before the procedure starts; the set is copied out first
    // because it would go with it.
    DatumDialog dialog(owner, host);
    if (platform::runDialog(dialog) != datum_box::kOk) return;
    set = dialog.datumSet();
  }
  runDatumProcedure(host, owner, set);
}

void alignKeyIn(const AlignmentHost& host, QWidget* owner) {
  KeyInDialog dialog(owner, host);
  // The result is not needed: on OK the dialog has already sent the alignment itself.
  platform::runDialog(dialog);
}

void alignPlaneLinePoint(const AlignmentHost& host, QWidget* owner) {
  PlaneSetupDialog dialog(owner, host, PlaneSetupDialog::Kind::planeLinePoint);
  if (platform::runDialog(dialog) != plane_box::kOk) return;
  // The dialog object lives until the procedure returns, so whatever its accessors hand over stays
  // valid throughout the run.
  runPlaneLinePoint(host, owner, dialog.plane(), dialog.axis(), dialog.offset());
}

void alignThreePlane(const AlignmentHost& host, QWidget* owner) {
  PlaneSetupDialog dialog(owner, host, PlaneSetupDialog::Kind::threePlane);
  if (platform::runDialog(dialog) != plane_box::kOk) return;
  runThreePlane(host, owner, dialog.plane(), dialog.axis(), dialog.offset());
}

void alignClear(const AlignmentHost& host, QWidget* owner) {
  clearAlignment(host, owner);
}

void alignLeapFrog(const AlignmentHost& host, QWidget* owner) {
  runLeapFrog(host, owner);
}

void alignLeapFrogRecover(const AlignmentHost& host, QWidget* owner) {
  runLeapFrogRecover(host, owner);
}
