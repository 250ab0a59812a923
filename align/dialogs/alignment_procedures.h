// The alignment procedures: each runs the guided digitize dialog for its sets
// of positions, computes the new system relative to the machine and sends it.
// Every hit list is freed whatever way a procedure ends, and the arm buttons
// stay with the procedure from its start to its end, so that FRONT and BACK
// never record points into the measurement file between its dialogs.
#pragma once

#include <array>
#include <optional>

#include <QObject>

#include "align/alignment_files.h"
#include "align/dialogs/alignment_host.h"
#include "capture/button_targets.h"
#include "geometry/vector3.h"

class QWidget;

// Holds the arm buttons for as long as it lives: button events that arrive
// while no dialog of the procedure is open are dropped.
class ButtonHold : public QObject, public ButtonTarget {
 public:
  explicit ButtonHold(ButtonTargetRegistry* registry);
  ~ButtonHold() override;
  void onArmButtons(PositionSample&) override {}

 private:
  ButtonTargetRegistry* registry_;
};

// Help topics of the procedures.
namespace align_help {
inline constexpr int kPlaneLinePoint = 1002, kThreePlane = 1003, kKeyIn = 1004, kDatum = 1005,
                     kThreePoint = 1006, kLeapFrog = 1007, kLeapFrogRecover = 1008;
}

void runThreePointAlignment(const AlignmentHost& host, QWidget* owner);

// The datum procedure on the typed positions (handed over by value).
void runDatumProcedure(const AlignmentHost& host, QWidget* owner, DatumSet set);

// "Digitize XYZ": the datums as digitised now, in the current alignment. Each
// slot is set for a datum whose step got enough hits; kinds are the kinds the
// steps had in the dialog. Nothing when the dialog was cancelled.
struct DigitizedDatums {
  std::array<std::optional<Vector3>, 3> center;
  std::array<int32_t, 3> kind{};
  bool cancelled = false;
};
DigitizedDatums digitizeDatums(const AlignmentHost& host, QWidget* owner, const DatumSet& set);

void runLeapFrog(const AlignmentHost& host, QWidget* owner);
void runLeapFrogRecover(const AlignmentHost& host, QWidget* owner);

void runPlaneLinePoint(const AlignmentHost& host, QWidget* owner, int plane, int axis,
                       const Vector3& offset);
void runThreePlane(const AlignmentHost& host, QWidget* owner, int plane, int axis,
                   const Vector3& offset);
