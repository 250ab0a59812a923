/*
 * Shows the stored probes in a table and carries the operator's choice into the caller's record
 * while the dialog is open. The store works in inches and the record in display units, so values
 * are multiplied by the scale on the way out and divided by it on the way in. Edits go to the
 * store first; the table is then refilled and a row selected again, which runs onSelection and
 * brings the record into line. The buttons that end the dialog go through finish, which either
 * restores the copies taken at construction or saves the store.
 */
#include "calib/probe_library_dialog.h"

#include <cstring>

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace calib {

namespace {

// A field filled to its last byte has no terminator, so the length is bounded by the field size.
QString text(const char* field, size_t size) {
  return QString::fromLatin1(field, static_cast<qsizetype>(strnlen(field, size)));
}

}  // namespace

// entry_ and entryStore_ are copied in the initialiser list, before the body merges a new
// calibration or selects a probe, so a later Cancel undoes those changes as well.
ProbeLibraryDialog::ProbeLibraryDialog(QWidget* owner, double unitScale, ProbeLibraryRecord& record,
                                       ProbeStore& store, QString storePath)
    : QDialog(owner),
      scale_(unitScale),
      record_(record),
      entry_(record),
      store_(store),
      entryStore_(store),
      storePath_(std::move(storePath)) {
  setObjectName(QStringLiteral("ProbeLibrary"));
  setWindowTitle(QStringLiteral("Probe Library"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  // A calibration made in this loop belongs to the probe on the arm.
  if ((record_.flags & PROBE_LIBRARY_FLAG_CALIBRATED) && record_.currentTip >= 0 &&
      record_.currentTip <= 3) {
    // This has to happen before the first selectProbe below: selecting a calibrated custom probe
    // copies its stored offsets into tip 3 of the record, and would overwrite the fresh ones with
    // the old.
    if (LibraryProbe* p = store_.probeOfTip(record_.currentTip)) {
      const int t = record_.currentTip;
      // Back to inches for the store: 50.8 at a scale of 25.4 becomes 2.0.
      const std::array<double, 3> offset{record_.tipOffsets[t][0] / scale_,
                                         record_.tipOffsets[t][1] / scale_,
                                         record_.tipOffsets[t][2] / scale_};
      // The calibrated flag stays set for later calls, so values equal to the stored ones must
      // leave the date alone; otherwise reopening the dialog would stamp an old calibration with
      // today's date.
      if (offset != p->offset || record_.tipErrors[t] / scale_ != p->error) {
        p->offset = offset;
        p->error = record_.tipErrors[t] / scale_;
        p->calibrated = QDate::currentDate().toString(Qt::ISODate).toStdString();
      }
    }
  }

  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(0, 5, this);
  table_->setObjectName(QStringLiteral("probes"));
  const QString unit = scale_ == 1.0 ? QStringLiteral("in") : QStringLiteral("mm");
  const QString statistic = text(record_.statisticName, sizeof record_.statisticName);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Probe"), QStringLiteral("Tip"), QStringLiteral("Diameter (%1)").arg(unit),
       statistic.isEmpty() ? QStringLiteral("Error") : statistic, QStringLiteral("Calibrated")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setMinimumWidth(520);
  layout->addWidget(table_);

  auto* form = new QFormLayout;
  auto* nameRow = new QHBoxLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("name"));
  name_->setMaxLength(static_cast<int>(kProbeNameLimit));
  auto* add = new QPushButton(QStringLiteral("Add"), this);
  add->setObjectName(QStringLiteral("add"));
  rename_ = new QPushButton(QStringLiteral("Rename"), this);
  rename_->setObjectName(QStringLiteral("rename"));
  delete_ = new QPushButton(QStringLiteral("Delete"), this);
  delete_->setObjectName(QStringLiteral("delete"));
  nameRow->addWidget(name_);
  nameRow->addWidget(add);
  nameRow->addWidget(rename_);
  nameRow->addWidget(delete_);
  form->addRow(QStringLiteral("Name:"), nameRow);
  diameter_ = new QLineEdit(this);
  diameter_->setObjectName(QStringLiteral("diameter"));
  form->addRow(QStringLiteral("Ball diameter (%1):").arg(unit), diameter_);
  auto* methodRow = new QHBoxLayout;
  method_ = new QComboBox(this);
  method_->setObjectName(QStringLiteral("method"));
  // The count comes from the caller; the bound keeps the loop inside the four name slots, so a
  // count of 7 lists 4 methods.
  const uint32_t methods = std::min<uint32_t>(record_.methodCount, PROBE_LIBRARY_MAX_METHODS);
  for (uint32_t i = 0; i < methods; ++i)
    method_->addItem(text(record_.methodNames[i], sizeof record_.methodNames[i]));
  calibrate_ = new QPushButton(QStringLiteral("Calibrate"), this);
  calibrate_->setObjectName(QStringLiteral("calibrate"));
  calibrate_->setEnabled(methods > 0);
  methodRow->addWidget(method_, 1);
  methodRow->addWidget(calibrate_);
  form->addRow(QStringLiteral("Calibration:"), methodRow);
  layout->addLayout(form);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setStyleSheet(QStringLiteral("color: #b00000"));
  layout->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("help"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  layout->addLayout(buttons);

  connect(table_, &QTableWidget::itemSelectionChanged, this, &ProbeLibraryDialog::onSelection);
  connect(add, &QPushButton::clicked, this, &ProbeLibraryDialog::onAdd);
  connect(rename_, &QPushButton::clicked, this, &ProbeLibraryDialog::onRename);
  connect(delete_, &QPushButton::clicked, this, &ProbeLibraryDialog::onDelete);
  // editingFinished comes on Enter and also when the field loses focus, so a typed diameter
  // reaches the store without a button of its own.
  connect(diameter_, &QLineEdit::editingFinished, this, [this] { takeDiameter(); });
  connect(calibrate_, &QPushButton::clicked, this, [this] {
    // An empty combo box has index -1 and ends nothing. The second method, index 1, ends the
    // dialog with 1025.
    if (method_->currentIndex() >= 0) finish(PROBE_LIBRARY_METHOD_BASE + method_->currentIndex());
  });
  connect(ok, &QPushButton::clicked, this, [this] { finish(PROBE_LIBRARY_OK); });
  connect(cancel, &QPushButton::clicked, this, [this] { finish(PROBE_LIBRARY_CANCEL); });
  connect(help, &QPushButton::clicked, this, [this] { finish(PROBE_LIBRARY_HELP); });

  fillTable();
  // The tip is range-checked because the record comes from outside. For tip 3 this gives the
  // store's current custom probe, which may be none.
  const LibraryProbe* onArm = record_.currentTip >= 0 && record_.currentTip <= 3
                                  ? store_.probeOfTip(record_.currentTip)
                                  : nullptr;
  // Tip 3 without a current custom probe takes the first custom one in the list.
  if (!onArm && record_.currentTip == 3)
    for (const LibraryProbe& p : store_.probes())
      if (!p.fixed()) {
        onArm = &p;
        break;
      }
  // With no match the first fixed probe is chosen. The selection writes to the record at once, so
  // merely opening the dialog may change its tip, diameter and name until Cancel restores them.
  selectProbe(onArm ? onArm->name : std::string(ProbeStore::fixedName(0)));
}

void ProbeLibraryDialog::fillTable() {
  // Changing the row count can change the selection; without the blocker onSelection would run
  // while new rows still have no items to read a name from.
  const QSignalBlocker block(table_);
  table_->setRowCount(static_cast<int>(store_.probes().size()));
  int row = 0;
  for (const LibraryProbe& p : store_.probes()) {
    const QString cells[5] = {
        QString::fromStdString(p.name), QString::number(p.tip),
        QString::asprintf("%6.4f", p.diameter * scale_),
        p.calibrated.empty() ? QString() : QString::asprintf("%6.4f", p.error * scale_),
        QString::fromStdString(p.calibrated)};
    for (int c = 0; c < 5; ++c) table_->setItem(row, c, new QTableWidgetItem(cells[c]));
    ++row;
  }
  table_->resizeColumnsToContents();
}

void ProbeLibraryDialog::selectProbe(const std::string& name) {
  for (int row = 0; row < table_->rowCount(); ++row)
    if (table_->item(row, 0)->text().toStdString() == name) {
      table_->selectRow(row);
      // selectRow sends no signal when that row is already selected, as can happen after a refill,
      // so onSelection is called directly. It may run twice, which does no more than write the
      // same values again.
      onSelection();
      return;
    }
}

LibraryProbe* ProbeLibraryDialog::selected() {
  const auto rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return nullptr;
  // The name in the first column is the key to the store, which works because the store refuses
  // duplicate names. The pointer leads into the store's list, so it must not be kept across an add
  // or a delete.
  return store_.find(table_->item(rows.first().row(), 0)->text().toStdString());
}

// The selected probe goes on the arm: its tip becomes current and its ball
// diameter the record's; a custom probe brings its calibrated offsets to tip 3.
void ProbeLibraryDialog::onSelection() {
  LibraryProbe* p = selected();
  rename_->setEnabled(p && !p->fixed());
  delete_->setEnabled(p && !p->fixed());
  if (!p) return;
  name_->setText(QString::fromStdString(p->name));
  diameter_->setText(QString::asprintf("%6.4f", p->diameter * scale_).trimmed());
  record_.currentTip = p->tip;
  record_.tipDiameter = p->diameter * scale_;
  // Clearing the whole field removes the rest of a longer earlier name, and copying at most 127
  // bytes leaves the last one as terminator.
  std::memset(record_.probeName, 0, sizeof record_.probeName);
  std::memcpy(record_.probeName, p->name.data(),
              std::min(p->name.size(), sizeof record_.probeName - 1));
  if (!p->fixed()) {
    // All custom probes added here share tip 3, so the tip alone does not tell which is meant; the
    // store remembers the name for probeOfTip(3).
    store_.setCurrentCustom(p->name);
    if (!p->calibrated.empty()) {
      for (int i = 0; i < 3; ++i) record_.tipOffsets[3][i] = p->offset[i] * scale_;
      record_.tipErrors[3] = p->error * scale_;
    }
  }
  message_->clear();
}

void ProbeLibraryDialog::onAdd() {
  const std::string name = name_->text().trimmed().toStdString();
  // The store answers with an empty string on success and otherwise with the reason, which is
  // shown while the table stays as it was.
  if (QString why = store_.add(name); !why.isEmpty()) return say(why);
  fillTable();
  selectProbe(name);
}

void ProbeLibraryDialog::onRename() {
  LibraryProbe* p = selected();
  if (!p) return;
  const std::string name = name_->text().trimmed().toStdString();
  if (QString why = store_.rename(p->name, name); !why.isEmpty()) return say(why);
  fillTable();
  selectProbe(name);
}

void ProbeLibraryDialog::onDelete() {
  LibraryProbe* p = selected();
  if (!p) return;
  if (QString why = store_.remove(p->name); !why.isEmpty()) return say(why);
  fillTable();
  // When the store names no current custom probe, the selection goes to the first fixed one.
  const LibraryProbe* next = store_.probeOfTip(3);
  selectProbe(next ? next->name : std::string(ProbeStore::fixedName(0)));
}

// The typed diameter, read strictly; a refused one leaves the stored value.
bool ProbeLibraryDialog::takeDiameter() {
  LibraryProbe* p = selected();
  // No selection means there is nothing to take, which counts as success so that finish can go on.
  if (!p) return true;
  const std::optional<double> typed = parseNumber(diameter_->text());
  if (!typed) {
    say(QStringLiteral("The ball diameter is not a number."));
    diameter_->setText(QString::asprintf("%6.4f", p->diameter * scale_).trimmed());
    return false;
  }
  // The typed value is in display units: 6.35 at a scale of 25.4 is stored as 0.25 inches.
  if (QString why = store_.setDiameter(p->name, *typed / scale_); !why.isEmpty()) {
    say(why);
    diameter_->setText(QString::asprintf("%6.4f", p->diameter * scale_).trimmed());
    return false;
  }
  record_.tipDiameter = p->diameter * scale_;
  const std::string name = p->name;
  fillTable();
  selectProbe(name);
  return true;
}

// Cancel skips all checks. Any other result, Help included, first takes the typed diameter and
// saves the store; if either fails, the dialog stays open with the reason shown and result_
// unchanged.
void ProbeLibraryDialog::finish(int result) {
  if (result == PROBE_LIBRARY_CANCEL) {
    // Both members are references, so these assignments write into the caller's own record and
    // store.
    record_ = entry_;
    store_ = entryStore_;
  } else {
    if (!takeDiameter()) return;
    QString error;
    if (!store_.save(storePath_, &error))
      return say(QStringLiteral("The probe list could not be saved: %1").arg(error));
  }
  result_ = result;
  done(result);
}

void ProbeLibraryDialog::say(const QString& text) {
  message_->setText(text);
}

}  // namespace calib
