/*
 * Turns lines of text into targets and live samples into deviations, status and arrow states, and
 * writes them through a BuildDisplay. The free functions hold the rules and keep no state;
 * BuildSession keeps the current line, target, masks and the texts last shown. Opening, loading a
 * file, a selection and a button step lead to a new target or axes and a full drawing of the
 * indicators. After that, refresh runs repeatedly and writes what differs from the recorded state,
 * so whatever writes a control must record it too.
 */
#include "build/build_mode.h"

#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/position_sample.h"

namespace build {

namespace {

// The buffer holds any finite float in the formats used here: the largest one in "%f" takes 39
// digits, a point and 6 decimals, 46 characters.
QString formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return QString::fromLatin1(text);
}

}  // namespace

AxisAssignment assignAxes(int plane, const Six& target) {
  if (plane == planeAuto) {
    // Only magnitudes count, so a vector and its opposite pick the same plane. The direction (0,
    // -1, 0) gives XZ: tip arrows for x and z, depth for y, handle arrows for i and k.
    const float i = std::fabs(target[3]), j = std::fabs(target[4]), k = std::fabs(target[5]);
    if (i < k && j < k)
      plane = planeXY;
    else if (i < j && k < j)
      plane = planeXZ;
    else
      plane = planeYZ;
  }
  AxisAssignment a;
  switch (plane) {
    case planeXY:
      a = {planeXY, 0, 1, 2, 3, 4};
      break;
    case planeXZ:
      a = {planeXZ, 0, 2, 1, 3, 5};
      break;
    default:
      a = {planeYZ, 1, 2, 0, 4, 5};
      break;
  }
  return a;
}

AxisLabels axisLabels(int resolvedPlane) {
  // The letters must follow the component numbers in assignAxes, otherwise a label names another
  // axis than its arrows show.
  auto horizontal = [](char letter) { return QStringLiteral("(-)     %1     (+)").arg(letter); };
  auto vertical = [](char letter) { return QStringLiteral("\n\n\n(+)\n\n%1\n\n(-)").arg(letter); };
  switch (resolvedPlane) {
    case planeXY:
      return {horizontal('X'), vertical('Y'), horizontal('I'), vertical('J')};
    case planeXZ:
      return {horizontal('X'), vertical('Z'), horizontal('I'), vertical('K')};
    default:
      return {horizontal('Y'), vertical('Z'), horizontal('J'), vertical('K')};
  }
}

std::optional<Six> parseTargetLine(QStringView line) {
  if (!line.startsWith(u"GOTO/")) return std::nullopt;
  const QByteArray bytes = line.toLatin1();
  Six v{};
  // All six numbers must convert: "GOTO/1,2,3" yields 3 and is a text line. What follows the sixth
  // number is not looked at.
  if (std::sscanf(bytes.constData(), "GOTO/%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4],
                  &v[5]) != 6)
    return std::nullopt;
  // "nan" or a number beyond single precision can never be reached.
  for (float x : v)
    if (!std::isfinite(x)) return std::nullopt;
  return v;
}

int indicatorState(Indicator indicator, float d, bool withinTolerance) {
  // Tolerance comes before the sign, so a component within it shows neither direction.
  if (withinTolerance) return inTolerance;
  switch (indicator) {
    case tipHorizontal:
    case tipVertical:
    case depth:
      return d <= 0.0f ? 0 : 1;
    case handleHorizontal:
    // The handle rule is the reverse of the tip rule: a deviation of -0.5 gives 0 for the tip and
    // 1 for the handle.
    case handleVertical:
      return d >= 0.0f ? 0 : 1;
  }
  return inTolerance;
}

uint8_t toleranceMask(const Six& deviation, float xyzTolerance, float ijkTolerance) {
  uint8_t mask = 0;
  for (int n = 0; n < 6; ++n) {
    const float tolerance = n < 3 ? xyzTolerance : ijkTolerance;
    // A deviation equal to its tolerance counts as within, and one that is not a number never
    // does. With tolerances 0.1 and 0.05, the deviations 0.05, 0.2, 0, 0.01, 0, 0.06 set bits 0,
    // 2, 3 and 4, which makes 29.
    if (std::fabs(deviation[size_t(n)]) <= tolerance) mask |= uint8_t(1u << n);
  }
  return mask;
}

DeviationText formatDeviation(int component, float d) {
  DeviationText out;
  out.sign = d >= 0.0f ? QStringLiteral("+") : QStringLiteral("-");
  const bool position = component < 3;
  const int integerDigits = position ? 4 : 1;
  // The sign has its own field, so the magnitude is formatted alone: a position of -12.5 becomes
  // "0012.5000" and is split into "0012" and "5000". The expected length is the integer digits,
  // the point and four decimals.
  const QString text = formatted(position ? "%09.4f" : "%06.4f", std::fabs(double(d)));
  // 10000 or more (or a value that is no number) would push the point out of
  // its place: the fields say so instead of showing wrong digits.
  if (!std::isfinite(d) || text.size() != integerDigits + 5) {
    out.integer = QString(integerDigits, u'*');
    out.fraction = QStringLiteral("****");
    return out;
  }
  out.integer = text.left(integerDigits);
  out.fraction = text.mid(integerDigits + 1, 4);
  return out;
}

std::array<QPoint, 7> arrowPolygon(ArrowDirection direction, int w, int h) {
  switch (direction) {
    case ArrowDirection::Right:
      // The corners run along the shaft, round the head and back. At 48 x 48 the shaft spans y 12
      // to 36, the head starts at x 36 and the tip is at (46, 24).
      return {QPoint(2, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4), QPoint(3 * w / 4, h - 1),
              QPoint(w - 2, h / 2), QPoint(3 * w / 4, 0),         QPoint(3 * w / 4, h / 4),
              QPoint(2, h / 4)};
    case ArrowDirection::Left:
      // Writing w - 3 * w / 4 rather than w / 4 mirrors the right arrow exactly despite integer
      // division: at width 50 the head starts at 37 there and at 13 here, where w / 4 would give
      // 12.
      return {QPoint(w - 2, 3 * h / 4),     QPoint(w - 3 * w / 4, 3 * h / 4),
              QPoint(w - 3 * w / 4, h - 1), QPoint(2, h / 2),
              QPoint(w - 3 * w / 4, 0),     QPoint(w - 3 * w / 4, h / 4),
              QPoint(w - 2, h / 4)};
    case ArrowDirection::Up:
      return {QPoint(3 * w / 4, h - 2),
              QPoint(3 * w / 4, h - 3 * h / 4 + 2),
              QPoint(w - 1, h - 3 * h / 4 + 2),
              QPoint(w / 2, 2),
              QPoint(1, h - 3 * h / 4 + 2),
              QPoint(w / 4, h - 3 * h / 4 + 2),
              QPoint(w / 4, h - 2)};
    case ArrowDirection::Down:
      return {QPoint(3 * w / 4, 2), QPoint(3 * w / 4, h - h / 4 - 3), QPoint(w - 1, h - h / 4 - 3),
              QPoint(w / 2, h - 2), QPoint(1, h - h / 4 - 3),         QPoint(w / 4, h - h / 4 - 3),
              QPoint(w / 4, 2)};
  }
  return {};
}

AclLines readAclLines(QIODevice& device, int maxEntries, qint64 chunkBytes) {
  AclLines out;
  // The line being read, without what has gone to the list already. Reading
  // in chunks keeps one endless line from filling memory; a piece goes out
  // only while more than a piece and a CR is held, so a CR before the line
  // break is never part of a piece.
  QByteArray pending;
  bool lineOpen = false;
  bool piecesOut = false;
  auto add = [&](const QByteArray& piece) {
    // full is set only when a further entry has no room, so a file that fills the list exactly is
    // not reported as full.
    if (out.entries.size() >= maxEntries) {
      out.full = true;
      return false;
    }
    out.entries << QString::fromLatin1(piece);
    piecesOut = true;
    return true;
  };
  auto endLine = [&] {
    if (pending.endsWith('\r')) pending.chop(1);
    for (qsizetype at = 0; at < pending.size(); at += kPieceLength)
      if (!add(pending.mid(at, kPieceLength))) return false;
    // An empty line still becomes one empty entry, so it keeps its place in the list.
    if (!piecesOut && !add(QByteArray())) return false;
    pending.clear();
    lineOpen = piecesOut = false;
    return true;
  };
  for (;;) {
    // A limit of 0 would mean no limit to readLine, hence the lower bound. A line longer than the
    // limit arrives without its line break, and the next call continues it.
    QByteArray chunk = device.readLine(std::max<qint64>(chunkBytes, 2));
    if (chunk.isEmpty()) {
      // The end of the file, or a read that failed before it.
      out.readError = !device.atEnd();
      if (lineOpen) endLine();  // the last line without a line break
      break;
    }
    const bool lineBreak = chunk.endsWith('\n');
    if (lineBreak) chunk.chop(1);
    pending += chunk;
    lineOpen = true;
    if (lineBreak) {
      if (!endLine()) break;
      continue;
    }
    // With 200 bytes held, two pieces of 88 go out and 24 stay. With 89 held nothing goes out, as
    // the last byte may be the CR.
    while (pending.size() > kPieceLength + 1) {
      if (!add(pending.left(kPieceLength))) return out;
      pending.remove(0, kPieceLength);
    }
  }
  return out;
}

// The session.

void BuildSession::open(const PositionSample& sample, float xyzTolerance, float ijkTolerance,
                        int plane, BuildDisplay& display) {
  // Clearing the state also empties the recorded texts, so the first refresh writes all integer
  // and fraction fields.
  state_ = BuildState{};
  const float position[3] = {sample.x, sample.y, sample.z};
  for (int n = 0; n < 3; ++n) {
    state_.shownSign[size_t(n)] = position[n] >= 0.0f ? QStringLiteral("+") : QStringLiteral("-");
    display.setControlText(ctl::sign[n], state_.shownSign[size_t(n)]);
  }
  display.setControlText(ctl::toleranceXyz, formatted("%f", double(xyzTolerance)));
  display.setControlText(ctl::toleranceIjk, formatted("%f", double(ijkTolerance)));
  state_.shownXyzTolerance = xyzTolerance;
  state_.shownIjkTolerance = ijkTolerance;
  state_.plane = plane;
  // The axes must be set before the indicators are drawn, because component() looks them up.
  assign(display);
  paintIndicators(display);
}

void BuildSession::assign(BuildDisplay& display) {
  // state_.plane keeps AUTO while axes.plane holds the resolved plane, so each new target is
  // resolved afresh.
  state_.axes = assignAxes(state_.plane, state_.target);
  const AxisLabels labels = axisLabels(state_.axes.plane);
  display.setControlText(ctl::labelTipHorizontal, labels.tipHorizontal);
  display.setControlText(ctl::labelTipVertical, labels.tipVertical);
  display.setControlText(ctl::labelHandleHorizontal, labels.handleHorizontal);
  display.setControlText(ctl::labelHandleVertical, labels.handleVertical);
}

void BuildSession::fileLoaded(const QString& path, BuildDisplay& display) {
  state_.filePath = path;
  display.selectLine(0);
  state_.currentLine = 0;
  display.setControlText(ctl::lineNumber, QStringLiteral("1"));
  takeLine(display);
  // takeLine leaves all bits set when the first line is no target; both masks start again from 0
  // here.
  state_.toleranceMask = 0;
  state_.previousMask = 0;
}

void BuildSession::lineSelected(int index, BuildDisplay& display) {
  // This also ends the notification that step() causes through the list. The line number shown
  // counts from 1, so a selection of -1 shows 0.
  if (index == state_.currentLine) return;
  display.setControlText(ctl::lineNumber, QString::number(index + 1));
  state_.currentLine = index;
  takeLine(display);
}

void BuildSession::takeLine(BuildDisplay& display) {
  const int line = state_.currentLine;
  // An index outside the list reads as an empty text and so takes the branch without a target.
  const QString text = line >= 0 && line < display.lineCount() ? display.lineText(line) : QString();
  if (const std::optional<Six> target = parseTargetLine(text)) {
    state_.target = *target;
    state_.targetValid = true;
    display.setControlText(ctl::status, QStringLiteral("OFF"));
    // The mask has to match the "OFF" just written. If the probe is already on target, the next
    // refresh finds 63 against 0 and writes "ON".
    state_.previousMask = 0;
    assign(display);
  } else {
    // With a zero target the next refresh shows the live position and direction themselves as the
    // deviations. The axis labels stay as they were.
    state_.target = Six{};
    state_.targetValid = false;
    display.setControlText(ctl::status, QStringLiteral("TEXT"));
  }
  paintIndicators(display);
}

void BuildSession::step(int index, BuildDisplay& display) {
  // The list's answer is the line; it is recorded first so that the list's
  // own selection notification finds nothing new.
  state_.currentLine = index;
  // If the list answers -1, the line number becomes 0 and takeLine finds no target.
  state_.currentLine = display.selectLine(index);
  display.setControlText(ctl::lineNumber, QString::number(state_.currentLine + 1));
  takeLine(display);
}

void BuildSession::refresh(const PositionSample& sample, const RefreshInput& input,
                           BuildDisplay& display) {
  // The buttons first, so that the deviations shown and judged below belong
  // to the line the press selected.
  const int count = display.lineCount();
  if (input.front && count > 0) {
    // Past the last line the selection stays on it.
    const int current = state_.currentLine;
    // On the last of 10 lines, current 9 gives min(10, 9) = 9, and that line is taken again.
    step(current < 0 ? 0 : std::min(current + 1, count - 1), display);
  }
  if (input.back && count > 0) {
    if (state_.currentLine == 0) return;
    const int current = state_.currentLine;
    step(current < 0 || current >= count ? 0 : current - 1, display);
  }

  // Deviations: the position from the target, the direction against the
  // target vector, which points out of the part.
  const Six live = {sample.x, sample.y, sample.z, sample.i, sample.j, sample.k};
  const Six& t = state_.target;
  for (size_t n = 0; n < 6; ++n) {
    // Opposite directions cancel: a target k of 1 and a live k of -0.98 leave 0.02.
    const float d = n < 3 ? live[n] - t[n] : live[n] + t[n];
    state_.deviation[n] = d;
    const DeviationText text = formatDeviation(int(n), d);
    // Sign, integer and fraction are compared as texts, so a change too small to alter the shown
    // digits writes nothing.
    if (text.sign != state_.shownSign[n]) {
      state_.shownSign[n] = text.sign;
      display.setControlText(ctl::sign[n], text.sign);
    }
    if (text.integer != state_.shownInteger[n]) {
      state_.shownInteger[n] = text.integer;
      display.setControlText(ctl::integerPart[n], text.integer);
    }
    if (text.fraction != state_.shownFraction[n]) {
      state_.shownFraction[n] = text.fraction;
      display.setControlText(ctl::fractionPart[n], text.fraction);
    }
  }

  // The tolerances change under the dialog when the controller's unit does.
  if (input.xyzTolerance != state_.shownXyzTolerance) {
    state_.shownXyzTolerance = input.xyzTolerance;
    display.setControlText(ctl::toleranceXyz, formatted("%f", double(input.xyzTolerance)));
  }
  if (input.ijkTolerance != state_.shownIjkTolerance) {
    state_.shownIjkTolerance = input.ijkTolerance;
    display.setControlText(ctl::toleranceIjk, formatted("%f", double(input.ijkTolerance)));
  }

  // A text line ends here with its deviations updated; the status stays "TEXT" and the indicators
  // stay white.
  if (!state_.targetValid) return;
  // Off line the sample is the last one received: nothing is on target.
  state_.toleranceMask =
      input.online ? toleranceMask(state_.deviation, input.xyzTolerance, input.ijkTolerance)
                   : uint8_t(0);
  if (state_.toleranceMask != state_.previousMask) {
    // "ON" needs all six bits, but the indicators cover five components. In the XY plane k has no
    // arrow, so the status can be "OFF" with every indicator showing in tolerance.
    display.setControlText(ctl::status, state_.toleranceMask == allInTolerance
                                            ? QStringLiteral("ON")
                                            : QStringLiteral("OFF"));
    state_.previousMask = state_.toleranceMask;
  }
  for (int i = 0; i < indicatorCount; ++i) {
    const auto indicator = Indicator(i);
    const int n = component(indicator);
    const int s =
        indicatorState(indicator, state_.deviation[size_t(n)], state_.toleranceMask & (1u << n));
    if (s == state_.arrowState[size_t(i)]) continue;
    state_.arrowState[size_t(i)] = s;
    display.showIndicator(indicator, s);
  }
}

void BuildSession::setupAccepted(float xyzTolerance, float ijkTolerance, int plane,
                                 BuildDisplay& display) {
  display.setControlText(ctl::toleranceXyz, formatted("%6.4f", double(xyzTolerance)));
  display.setControlText(ctl::toleranceIjk, formatted("%6.4f", double(ijkTolerance)));
  // Recording the values keeps the next refresh from rewriting the labels in "%f" while its input
  // carries the same tolerances: 0.005 stays "0.0050" and does not become "0.005000".
  state_.shownXyzTolerance = xyzTolerance;
  state_.shownIjkTolerance = ijkTolerance;
  state_.plane = plane;
  assign(display);
  paintIndicators(display);
}

void BuildSession::paintIndicators(BuildDisplay& display) {
  // With all bits set, each indicator comes out as in tolerance whatever the old deviations are.
  if (!state_.targetValid) state_.toleranceMask = allInTolerance;
  for (int i = 0; i < indicatorCount; ++i) {
    const auto indicator = Indicator(i);
    const int n = component(indicator);
    const int s =
        indicatorState(indicator, state_.deviation[size_t(n)], state_.toleranceMask & (1u << n));
    // Drawn without comparing, unlike in refresh, but recorded so that refresh skips only states
    // that are really on display.
    state_.arrowState[size_t(i)] = s;
    display.showIndicator(indicator, s);
  }
}

int BuildSession::component(Indicator indicator) const {
  // The answer depends on the last assign(): with the XZ plane handleVertical gives 5, the k
  // component.
  switch (indicator) {
    case tipHorizontal:
      return state_.axes.horizontal;
    case tipVertical:
      return state_.axes.vertical;
    case depth:
      return state_.axes.depth;
    case handleHorizontal:
      return state_.axes.handleHorizontal;
    case handleVertical:
      return state_.axes.handleVertical;
  }
  return 0;
}

}  // namespace build
