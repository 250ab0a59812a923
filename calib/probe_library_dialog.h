// The probe library's dialog: chooses the probe on the arm, keeps the named
// probes (add, rename, delete, ball diameter) and starts a calibration method.
#pragma once

#include <QDialog>

#include "calib/probe_library_api.h"
#include "calib/probe_store.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace calib {

class ProbeLibraryDialog : public QDialog {
  Q_OBJECT

 public:
  // Works on record in place; the store is saved to storePath when the dialog
  // ends with OK or a method. Cancel puts the record back as it came.
  ProbeLibraryDialog(QWidget* owner, double unitScale, ProbeLibraryRecord& record,
                     ProbeStore& store, QString storePath);

  // The dialog result of the interface (1, 2, 9 or 1024 + method index).
  int result32() const { return result_; }

 private:
  void fillTable();
  void selectProbe(const std::string& name);
  LibraryProbe* selected();
  void onSelection();
  void onAdd();
  void onRename();
  void onDelete();
  bool takeDiameter();
  void finish(int result);
  void say(const QString& text);

  double scale_;
  ProbeLibraryRecord& record_;
  ProbeLibraryRecord entry_;
  ProbeStore& store_;
  ProbeStore entryStore_;
  QString storePath_;
  int result_ = PROBE_LIBRARY_CANCEL;

  QTableWidget* table_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* diameter_ = nullptr;
  QComboBox* method_ = nullptr;
  QPushButton* calibrate_ = nullptr;
  QPushButton* rename_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* message_ = nullptr;
};

}  // namespace calib
