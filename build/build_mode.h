// Build mode guides the probe onto the targets of an ACL file: for the selected
// GOTO line it shows how far the tip and the probe direction are from the
// target, which way to move, and whether all six deviations are within their
// tolerances. The arm buttons step through the file's lines.
//
// This is the widget-free part: the Build state, reading the file, taking a
// line, the refresh and the arrow rules. The dialog hands it a BuildDisplay
// that writes the controls and holds the list of lines.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QIODevice;
struct PositionSample;

namespace build {

// Control numbers of the Build dialog.
namespace ctl {
constexpr int arrowTipRight = 1272, arrowTipLeft = 1273, arrowTipUp = 1274, arrowTipDown = 1275;
constexpr int arrowHandleRight = 1278, arrowHandleLeft = 1279, arrowHandleUp = 1276,
              arrowHandleDown = 1277;
constexpr int depthIndicator = 1283;
constexpr int labelTipHorizontal = 1287, labelTipVertical = 1286;
constexpr int labelHandleHorizontal = 1284, labelHandleVertical = 1285;
constexpr int status = 1269;
constexpr int toleranceXyz = 1264, toleranceIjk = 1265;
constexpr int lineNumber = 1241;
constexpr int lineList = 1242;
constexpr int fileButton = 1240, setupButton = 1266;
// Per component x, y, z, i, j, k.
constexpr int axisLetter[6] = {1230, 1231, 1232, 1233, 1234, 1235};
constexpr int sign[6] = {1237, 1238, 1239, 1243, 1244, 1245};
constexpr int integerPart[6] = {1247, 1249, 1251, 1256, 1258, 1260};
constexpr int fractionPart[6] = {1248, 1250, 1252, 1257, 1259, 1261};
constexpr int decimalPoint[6] = {1246, 1253, 1254, 1255, 1262, 1263};
}  // namespace ctl

// Components: 0..2 the position x, y, z, 3..5 the direction i, j, k.
using Six = std::array<float, 6>;

enum Plane : int32_t { planeXY = 0, planeXZ = 1, planeYZ = 2, planeAuto = 3 };

// Which component each indicator shows.
struct AxisAssignment {
  int plane = planeYZ;  // the plane used: XY, XZ or YZ (AUTO resolved)
  int horizontal = 1, vertical = 2, depth = 0;
  int handleHorizontal = 4, handleVertical = 5;
};

// AUTO picks the plane across which the target vector points most: XY when k
// is strictly largest, XZ when j is, otherwise YZ (ties and no target).
AxisAssignment assignAxes(int plane, const Six& target);

// The four axis labels of a resolved plane (XY, XZ or YZ).
struct AxisLabels {
  QString tipHorizontal, tipVertical, handleHorizontal, handleVertical;
};
AxisLabels axisLabels(int resolvedPlane);

// "GOTO/" (case matters) and six comma-separated numbers; anything else is a
// text line without a target.
std::optional<Six> parseTargetLine(QStringView line);

// The five indicators. Arrow states: 0 and 1 say which arrow of the pair is
// dark (or "-" / "+" for the depth indicator), 2 both white (or "=").
enum Indicator : int {
  tipHorizontal = 0,
  tipVertical = 1,
  depth = 2,
  handleHorizontal = 3,
  handleVertical = 4,
};
constexpr int indicatorCount = 5;
constexpr int inTolerance = 2;

// The state of an indicator for deviation d.
int indicatorState(Indicator indicator, float d, bool withinTolerance);

// Bit n set when |deviation n| is at most its tolerance (xyz for 0..2, ijk
// for 3..5); 63 is "in tolerance".
uint8_t toleranceMask(const Six& deviation, float xyzTolerance, float ijkTolerance);
constexpr uint8_t allInTolerance = 63;

// The sign and the two number fields of one deviation: "%09.4f" of |d| for a
// position (four integer digits), "%06.4f" for a direction (one). A magnitude
// that does not fit shows "****" (a direction "*") with "****".
struct DeviationText {
  QString sign, integer, fraction;
};
DeviationText formatDeviation(int component, float d);

// The seven corners of an arrow drawn in a control of w x h pixels.
enum class ArrowDirection { Right, Left, Up, Down };
std::array<QPoint, 7> arrowPolygon(ArrowDirection direction, int w, int h);

// The lines of an ACL file as list entries: a line (without CR LF or LF)
// longer than kPieceLength characters fills several entries; a last line
// without a line break is taken too. Reading stops at maxEntries (full set).
// The device is read chunkBytes at a time.
constexpr qsizetype kPieceLength = 88;
constexpr int kMaxListEntries = 32767;
struct AclLines {
  QStringList entries;
  bool full = false;       // there was more than maxEntries would hold
  bool readError = false;  // the device failed while reading
};
AclLines readAclLines(QIODevice& device, int maxEntries = kMaxListEntries,
                      qint64 chunkBytes = 65536);

// What the logic writes and reads of the dialog: its text controls, the five
// indicators and the list of lines.
class BuildDisplay {
 public:
  virtual ~BuildDisplay() = default;
  virtual void setControlText(int id, const QString& text) = 0;
  // Draws the indicator (an arrow pair or the depth indicator) in this state.
  virtual void showIndicator(Indicator indicator, int state) = 0;
  virtual int lineCount() const = 0;
  virtual QString lineText(int index) const = 0;
  // Asks the list to select the entry and returns its actual selection (-1 none).
  virtual int selectLine(int index) = 0;
};

// The Build state, zero-filled when the dialog opens.
struct BuildState {
  QString filePath;
  int32_t currentLine = 0;
  Six target{};
  bool targetValid = false;
  Six deviation{};
  uint8_t toleranceMask = 0;
  uint8_t previousMask = 0;
  std::array<QString, 6> shownInteger, shownFraction, shownSign;
  std::array<int, indicatorCount> arrowState{};
  AxisAssignment axes;
  int32_t plane = 0;
  // The tolerances the labels show, so a change made elsewhere (the unit) is
  // shown by the next refresh.
  float shownXyzTolerance = 0.0f, shownIjkTolerance = 0.0f;
};

// What one refresh reads besides the sample.
struct RefreshInput {
  float xyzTolerance = 0.0f;
  float ijkTolerance = 0.0f;
  bool online = true;  // off line nothing is measured: the status shows "OFF"
  bool front = false;  // a FRONT press to handle (steps forward once)
  bool back = false;   // a BACK press to handle (steps back once)
};

class BuildSession {
 public:
  const BuildState& state() const { return state_; }

  // The dialog opens: the position signs from the live sample, the tolerance
  // labels ("%f"), the plane and its axis labels, the indicators.
  void open(const PositionSample& sample, float xyzTolerance, float ijkTolerance, int plane,
            BuildDisplay& display);

  // The list holds the file's lines: the first is selected and taken, the
  // title is the caller's.
  void fileLoaded(const QString& path, BuildDisplay& display);

  // The operator selected an entry of the list.
  void lineSelected(int index, BuildDisplay& display);

  // One refresh: steps for a FRONT or BACK press, then the deviations, the
  // status and the indicators, each written only when it changed.
  void refresh(const PositionSample& sample, const RefreshInput& input, BuildDisplay& display);

  // The setup dialog's OK: new tolerances (labels "%6.4f") and plane.
  void setupAccepted(float xyzTolerance, float ijkTolerance, int plane, BuildDisplay& display);

  // Draws every indicator from the current deviations (all white without a
  // target) and records their states.
  void paintIndicators(BuildDisplay& display);

 private:
  void takeLine(BuildDisplay& display);
  void assign(BuildDisplay& display);
  void step(int index, BuildDisplay& display);
  int component(Indicator indicator) const;

  BuildState state_;
};

}  // namespace build
