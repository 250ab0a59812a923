// The alignment set-up dialogs: key-in ("KEYIN_ALIGNMENT_BOX"), datum point
// ("DATUMPOINTBOX"), plane-line-point ("PLANELINEPOINTBOX") and three plane
// ("THREEPLANEBOX"), and the menu commands that run them.
#pragma once

#include <memory>

#include <QDialog>

#include "align/alignment_files.h"
#include "align/dialogs/alignment_host.h"
#include "geometry/vector3.h"

namespace Ui {
class KEYIN_ALIGNMENT_BOX;
class DATUMPOINTBOX;
class PLANELINEPOINTBOX;
class THREEPLANEBOX;
}  // namespace Ui

// Control numbers of the dialogs.
namespace keyin_box {
// X, Y, Z, A, B, C are kFirstField + 0..5.
inline constexpr int kFirstField = 1001, kLoad = 1010, kSave = 1011, kOk = 1, kCancel = 2,
                     kHelp = 9;
}  // namespace keyin_box
namespace datum_box {
// Datum d (0..2): X, Y, Z at field(d, 0..2); Point, Circle, Sphere at kind(d, 0..2).
inline constexpr int field(int datum, int axis) {
  return 1101 + 10 * datum + axis;
}
inline constexpr int kind(int datum, int k) {
  return 1104 + 10 * datum + k;
}
inline constexpr int kBestFit = 1131, kAbsolute = 1132, kLoad = 1141, kSave = 1142,
                     kDigitize = 1143, kOk = 1, kClose = 2, kHelp = 9;
}  // namespace datum_box
namespace plane_box {
// XY, XZ, YZ at kPlane + 0..2; the two line (or second plane) buttons at kLine + 0..1.
inline constexpr int kPlane = 1201, kLine = 1204, kOffsetX = 1206, kOffsetY = 1207, kOffsetZ = 1208,
                     kOk = 1, kCancel = 2, kHelp = 9;
}  // namespace plane_box

class KeyInDialog : public QDialog {
  Q_OBJECT
 public:
  KeyInDialog(QWidget* owner, const AlignmentHost& host);
  ~KeyInDialog() override;

 private:
  void load();
  void save();
  void accept() override;
  AlignmentFields fields() const;

  std::unique_ptr<Ui::KEYIN_ALIGNMENT_BOX> ui_;
  AlignmentHost host_;
};

class DatumDialog : public QDialog {
  Q_OBJECT
 public:
  DatumDialog(QWidget* owner, const AlignmentHost& host);
  ~DatumDialog() override;

  // The set as OK read it.
  const DatumSet& datumSet() const { return set_; }

 private:
  void load();
  void save();
  void digitize();
  void accept() override;
  // Fields and kind buttons into the set; false (after a message) when a
  // field does not hold a number.
  bool readFields();
  void readKinds();
  void showKinds();

  std::unique_ptr<Ui::DATUMPOINTBOX> ui_;
  AlignmentHost host_;
  DatumSet set_;
};

// PLANELINEPOINTBOX or THREEPLANEBOX: the plane, the axis the line becomes (or
// the second plane, whose common axis it is) and the origin offset.
class PlaneSetupDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Kind { planeLinePoint, threePlane };
  PlaneSetupDialog(QWidget* owner, const AlignmentHost& host, Kind kind);
  ~PlaneSetupDialog() override;

  int plane() const { return plane_; }
  int axis() const { return axis_; }
  const Vector3& offset() const { return offset_; }

 private:
  void relabel();
  void accept() override;

  std::unique_ptr<Ui::PLANELINEPOINTBOX> plp_;
  std::unique_ptr<Ui::THREEPLANEBOX> tp_;
  AlignmentHost host_;
  Kind kind_;
  int plane_ = 0;
  int axis_ = 0;
  Vector3 offset_{};
};

// The Alignments menu.
void alignThreePoint(const AlignmentHost& host, QWidget* owner);
void alignDatumPoint(const AlignmentHost& host, QWidget* owner);
void alignKeyIn(const AlignmentHost& host, QWidget* owner);
void alignPlaneLinePoint(const AlignmentHost& host, QWidget* owner);
void alignThreePlane(const AlignmentHost& host, QWidget* owner);
void alignClear(const AlignmentHost& host, QWidget* owner);
void alignLeapFrog(const AlignmentHost& host, QWidget* owner);
void alignLeapFrogRecover(const AlignmentHost& host, QWidget* owner);
