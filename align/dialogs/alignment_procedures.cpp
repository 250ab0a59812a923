/*
 * Runs the alignment procedures from the first guided job to the sending. A setup describes the
 * steps, runGuidedJob collects the hits, and centresOf reduces each step to one position in the
 * current alignment, which is then related to the machine, either by toMachine or by the solver
 * that receives the alignment. A job may change the step kinds in its setup, so the same setup has
 * to go on to the reduction. A cancelled or irreducible job ends a procedure with nothing sent.
 */
#include "align/dialogs/alignment_procedures.h"

#include <QWidget>

#include "align/alignment_transfer.h"
#include "align/dialogs/alignment_commands.h"
#include "align/leap_frog_file.h"
#include "align/plane_line_point.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_fits.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

// The registry is kept as a plain pointer and used again in the destructor, so it must outlive the
// hold. With a null registry the hold does nothing.
ButtonHold::ButtonHold(ButtonTargetRegistry* registry) : registry_(registry) {
  if (registry_ != nullptr) pushButtonTarget(*registry_, this);
}

ButtonHold::~ButtonHold() {
  if (registry_ != nullptr) removeButtonTarget(*registry_, this);
}

namespace {

constexpr int kKindIcons[3] = {170, 169, 168};
constexpr int kKindMaxHits = 50;
// Indexed by kind: a point needs 1 hit, a circle 7 and a sphere 5. digitizeDatums tests these
// numbers again, because its job may be finished with steps still short of hits.
constexpr int kKindMinHits[3] = {1, 7, 5};

std::string latin1(int id) {
  return res::loadText(id).toLatin1().toStdString();
}

// A job of `steps` steps whose steps may each be a point, circle or sphere.
DigitizeSetup perStepKindSetup(int titleId, int steps, const std::array<int, 3>& textIds,
                               const std::array<int, 3>& pictureIds) {
  DigitizeSetup s;
  s.title = latin1(titleId);
  s.stepCount = steps;
  s.maxHits = kKindMaxHits;
  // The limits and texts of the job start out as those of a point. A caller that presets other
  // step kinds has to call followStepKind for its starting step, or they would not match that
  // step.
  s.minHits = kKindMinHits[0];
  s.allowStepping = true;
  s.allowDelete = true;
  s.perStepKinds = true;
  for (int k = 0; k < 3; ++k) {
    s.kindLabel[k] = latin1(res::text::kindLabelFirst + k);
    s.kindMaxHits[k] = kKindMaxHits;
    s.kindMinHits[k] = kKindMinHits[k];
    s.kindTextId[k] = textIds[k];
    s.kindPictureId[k] = pictureIds[k];
    s.kindIconId[k] = kKindIcons[k];
  }
  s.textId = textIds[0];
  s.pictureId = pictureIds[0];
  return s;
}

// The current kind, the hit counts and the texts follow the kind of step `step`.
void followStepKind(DigitizeSetup& s, int step) {
  // The kind serves as an index into the tables filled by perStepKindSetup, so it must be 0 to 2.
  // A step of kind 1 gets minHits 7 and maxHits 50.
  const int kind = s.stepKind[std::size_t(step)];
  s.currentKind = kind;
  s.maxHits = s.kindMaxHits[std::size_t(kind)];
  s.minHits = s.kindMinHits[std::size_t(kind)];
  s.textId = s.kindTextId[std::size_t(kind)];
  s.pictureId = s.kindPictureId[std::size_t(kind)];
}

// Yes/No with the warning icon, No the default.
bool askYes(QWidget* owner, const QString& text) {
  return platform::messageBox(owner, text, res::loadText(res::text::alignmentError),
                              platform::MB_YESNO | platform::MB_ICONWARNING |
                                  platform::MB_DEFBUTTON2) == platform::IDYES;
}

// Ignoring an error takes two Yes answers; a No to the first question skips the second. The
// returned function holds the owner pointer, so it must not be called after that window is gone.
AlignmentErrorQuestion errorQuestion(QWidget* owner) {
  return [owner](double errorInches) {
    const std::string text = errorQuestionText(latin1(res::text::systemErrorOf), errorInches,
                                               latin1(res::text::ignoreAndContinue));
    return askYes(owner, QString::fromLatin1(text.c_str())) &&
           askYes(owner, res::loadText(res::text::areYouSure));
  };
}

void tell(QWidget* owner, const QString& text) {
  platform::messageBox(owner, text, res::caption(), platform::MB_OK | platform::MB_ICONWARNING);
}

// The centre of every step of a finished job, in the current alignment;
// nothing when the job was cancelled, left no hits, or a step cannot be reduced.
template <std::size_t n>
std::optional<std::array<Vector3, n>> centresOf(const AlignmentHost& host,
                                                const DigitizeOutcome& run,
                                                const DigitizeSetup& setup) {
  // Any result but 1 gives nothing, even if hits were taken. n has to equal the step count of the
  // setup, since the array has one slot for each step.
  if (run.result != 1 || run.hits.empty()) return std::nullopt;
  std::array<Vector3, n> centres{};
  if (!stepCenters(run.hits, centres, setup, currentTipRadius(host))) return std::nullopt;
  return centres;
}

template <std::size_t n>
std::array<Vector3, n> inMachine(const AlignmentHost& host, const std::array<Vector3, n>& c) {
  std::array<Vector3, n> m;
  // Positions taken before and after a move of the arm, or under different alignments, can only be
  // compared in machine coordinates.
  for (std::size_t i = 0; i < n; ++i) m[i] = toMachine(currentAlignment(host), c[i]);
  return m;
}

const QString kNoFrameText = QStringLiteral(
    "These positions do not define a frame: two of them coincide or all three lie on one "
    "line.");

}  // namespace

void runThreePointAlignment(const AlignmentHost& host, QWidget* owner) {
  ButtonHold hold(host.buttons);
  DigitizeSetup setup =
      perStepKindSetup(res::text::threePointTitle, 3, {96, 88, 92}, {167, 167, 167});
  const DigitizeOutcome run = runGuidedJob(host, owner, setup, align_help::kThreePoint);
  const auto centres = centresOf<3>(host, run, setup);
  if (!centres) return;
  // planeSystem receives the centres in the current alignment together with that alignment, so
  // they are not put through inMachine first.
  const auto system = planeSystem(*centres, currentAlignment(host));
  if (!system) {
    tell(owner, kNoFrameText + QStringLiteral("\nThe alignment was not sent."));
    return;
  }
  sendAlignment(host, owner, *system);
}

void runDatumProcedure(const AlignmentHost& host, QWidget* owner, DatumSet set) {
  Vector3 a[3];
  for (int i = 0; i < 3; ++i)
    a[i] = {double(set.nominal[i][0]), double(set.nominal[i][1]), double(set.nominal[i][2])};
  // The typed positions are tested before the operator digitizes anything. (0,0,0), (1,0,0) and
  // (2,0,0), for example, lie on one line and end the procedure here.
  const auto frameA = triangleFrame(a[0], a[1], a[2]);
  if (!frameA) {
    tell(owner, QStringLiteral("The datum positions entered do not define a frame: two of them "
                               "coincide or all three lie on one line."));
    return;
  }
  ButtonHold hold(host.buttons);
  DigitizeSetup setup =
      perStepKindSetup(res::text::datumPointTitle, 3, {124, 128, 132}, {176, 176, 176});
  // The kinds chosen with the datums preset the steps, and followStepKind then fits the limits and
  // texts to step 0. It must come after this loop because it reads stepKind.
  for (int i = 0; i < 3; ++i) setup.stepKind[std::size_t(i)] = set.kind[std::size_t(i)];
  followStepKind(setup, 0);
  // A transfer that gives no system starts the job again, with the kinds the setup then holds. A
  // cancelled job, one without hits, or a step that cannot be reduced ends the procedure.
  for (;;) {
    std::optional<std::array<Vector3, 3>> centres;
    {
      // The outcome goes out of scope with this block, so the hits are gone before the transfer
      // can put its question; only the centres are needed from there on.
      const DigitizeOutcome run = runGuidedJob(host, owner, setup, align_help::kDatum);
      if (run.result == 0 || run.hits.empty()) return;
      centres = centresOf<3>(host, run, setup);
    }
    if (!centres) return;
    // From here a holds the nominal datums and b the measured ones in machine coordinates. The
    // transfers pair them by index, so a[i] and b[i] must be the same datum.
    const auto bm = inMachine(host, *centres);
    const Vector3 b[3] = {bm[0], bm[1], bm[2]};
    std::optional<CoordSystem> system;
    // Any mode other than absolute is treated as best fit.
    if (set.mode == kDatumModeAbsolute)
      system = threePointTransfer(a, b, *frameA, unitFactor(host), errorQuestion(owner));
    else
      system = bestFitTransfer(a, b, *frameA, unitFactor(host), errorQuestion(owner)).system;
    if (system) {
      sendAlignment(host, owner, *system);
      return;
    }
  }
}

// Sends nothing: the positions go back to the caller in the current alignment, and a datum without
// a usable step keeps an empty slot.
DigitizedDatums digitizeDatums(const AlignmentHost& host, QWidget* owner, const DatumSet& set) {
  DigitizedDatums out;
  ButtonHold hold(host.buttons);
  DigitizeSetup setup =
      perStepKindSetup(res::text::datumPointTitle, 3, {220, 224, 228}, {177, 175, 174});
  setup.okText = latin1(res::text::ok);
  // The job may end before every step has its hits. That is why the groups are reduced one by one
  // below and not by centresOf, which gives nothing as soon as one step fails.
  setup.finishAnyTime = true;
  for (int i = 0; i < 3; ++i) setup.stepKind[std::size_t(i)] = set.kind[std::size_t(i)];
  // A focus outside 0 to 2 falls back to the first datum. Focus 2 opens the job at the third, with
  // the limits and texts of that step's kind.
  const int focus = set.focus >= 0 && set.focus < 3 ? set.focus : 0;
  setup.startStep = focus;
  followStepKind(setup, focus);
  const DigitizeOutcome run = runGuidedJob(host, owner, setup, align_help::kDatum);
  // Copied before the cancel test, so the kinds are filled in even for a cancelled job; the caller
  // has to look at the cancelled flag.
  for (int i = 0; i < 3; ++i) out.kind[std::size_t(i)] = setup.stepKind[std::size_t(i)];
  out.cancelled = run.result == 0;
  if (out.cancelled || run.hits.empty()) return out;
  const double tip = currentTipRadius(host);
  // Only the steps the operator finished count; each group is reduced by the
  // kind its step had.
  for (const HitRecord* hit = run.hits.head; hit != nullptr;) {
    // A group is a run of neighbouring hits with the same step number, so the hits of one step
    // must stand together in the list; a later run of the same step would replace the earlier
    // centre. Steps 0, 0, 0, 2 make a group of three and a group of one, and datum 1 stays empty.
    const uint32_t step = hit->step;
    int count = 0;
    const HitRecord* next = hit;
    while (next != nullptr && next->step == step) {
      ++count;
      next = next->next;
    }
    if (step < 3) {
      const int kind = setup.stepKind[step];
      std::optional<Vector3> centre;
      FeatureRecord feature;
      // Too few hits and a failed fit end alike, with an empty slot: a circle with 6 hits is not
      // even fitted.
      if (kind == kFeatureKindPoint && count >= kKindMinHits[0])
        centre = stepMean(hit);
      else if (kind == kFeatureKindCircle && count >= kKindMinHits[1] &&
               circleFromHits(hit, tip, feature))
        centre = feature.center;
      else if (kind == kFeatureKindSphere && count >= kKindMinHits[2] &&
               sphereFromHits(hit, tip, feature))
        centre = feature.center;
      out.center[step] = centre;
    }
    hit = next;
  }
  return out;
}

namespace {

// The second half of leap frog: the same positions from the new place of the
// base, until a transfer succeeds or the operator cancels.
void leapFrogSecondSet(const AlignmentHost& host, QWidget* owner, DigitizeSetup& setup,
                       const std::array<Vector3, 3>& first, const TriangleFrame& frameA,
                       int helpContext) {
  setup.title = latin1(res::text::leapFrogRecoverTitle);
  // All kinds now show the same text. The step kinds themselves stay as the first set or the
  // recovery file left them, so each position is taken again in the way it was taken first.
  for (int k = 0; k < 3; ++k) setup.kindTextId[std::size_t(k)] = 108;
  followStepKind(setup, 0);
  const Vector3 a[3] = {first[0], first[1], first[2]};
  for (;;) {
    std::optional<std::array<Vector3, 3>> centres;
    {
      const DigitizeOutcome run = runGuidedJob(host, owner, setup, helpContext);
      if (run.result == 0 || run.hits.empty()) return;
      centres = centresOf<3>(host, run, setup);
    }
    if (!centres) return;
    // first holds machine coordinates from before the move and bm those from after it. The
    // difference between the two sets is the movement of the base that the transfer has to make up
    // for.
    const auto bm = inMachine(host, *centres);
    const Vector3 b[3] = {bm[0], bm[1], bm[2]};
    const auto system = threePointTransfer(a, b, frameA, unitFactor(host), errorQuestion(owner));
    if (system) {
      sendAlignment(host, owner, *system);
      return;
    }
    // After a transfer without a system, the repeated jobs open the recovery help topic, whichever
    // one the caller passed.
    helpContext = align_help::kLeapFrogRecover;
  }
}

DigitizeSetup leapFrogSetup() {
  return perStepKindSetup(res::text::leapFrogTitle, 3, {104, 104, 104}, {119, 119, 119});
}

}  // namespace

// The order matters: the first set is digitized, its triangle tested and the recovery file written
// before the second job opens, because once the arm has moved the first set cannot be taken again.
void runLeapFrog(const AlignmentHost& host, QWidget* owner) {
  ButtonHold hold(host.buttons);
  DigitizeSetup setup = leapFrogSetup();
  std::optional<std::array<Vector3, 3>> centres;
  {
    const DigitizeOutcome run = runGuidedJob(host, owner, setup, align_help::kLeapFrog);
    if (run.result == 0 || run.hits.empty()) return;
    centres = centresOf<3>(host, run, setup);
  }
  if (!centres) return;
  const auto first = inMachine(host, *centres);
  const auto frameA = triangleFrame(first[0], first[1], first[2], &currentAlignment(host));
  if (!frameA) {
    // Every transfer from this set would fail: better to say so before the
    // operator moves the base.
    tell(owner, kNoFrameText + QStringLiteral("\nDigitize three positions that form a "
                                              "triangle before moving the arm."));
    return;
  }
  // Read back from the setup after the job, since the operator may have changed the kinds there; a
  // recovery needs the kinds really used.
  std::array<int32_t, 3> kinds{};
  for (int i = 0; i < 3; ++i) kinds[std::size_t(i)] = setup.stepKind[std::size_t(i)];
  const QString path = recoveryFilePath(host);
  // A failed write only warns. The leap frog goes on with the positions in memory, and just the
  // later recovery is lost.
  if (!writeRecoveryFile(path, makeRecovery(kinds, first, *frameA)))
    tell(owner, QStringLiteral("Cannot write to %1.\nIf this leap frog is interrupted after the "
                               "arm has moved, it cannot be recovered.")
                    .arg(path));
  leapFrogSecondSet(host, owner, setup, first, *frameA, align_help::kLeapFrog);
}

void runLeapFrogRecover(const AlignmentHost& host, QWidget* owner) {
  // The file stands in for the first set, so only the second half is run. Neither this function
  // nor leapFrogSecondSet removes the file, so a cancelled recovery can be started again.
  const auto recovery = readRecoveryFile(recoveryFilePath(host));
  if (!recovery) {
    platform::messageBox(owner, QStringLiteral("Could not find recovery file!"),
                         res::loadText(res::text::errorCaption),
                         platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  ButtonHold hold(host.buttons);
  DigitizeSetup setup = leapFrogSetup();
  for (int i = 0; i < 3; ++i) setup.stepKind[std::size_t(i)] = recovery->kind[std::size_t(i)];
  leapFrogSecondSet(host, owner, setup, recovery->position, recoveredFrame(*recovery),
                    align_help::kLeapFrogRecover);
}

namespace {

// One set of a plane procedure; nothing when it was cancelled or cannot be
// reduced. The hits are gone when it returns.
template <std::size_t n>
std::optional<std::array<Vector3, n>> runPlaneSet(const AlignmentHost& host, QWidget* owner,
                                                  const PlaneSetSpec& spec, int helpContext) {
  // The set has one text and one picture, used for all three kinds. spec.steps must equal n, the
  // number of centres the caller expects.
  DigitizeSetup setup =
      perStepKindSetup(spec.titleId, spec.steps, {spec.textId, spec.textId, spec.textId},
                       {spec.pictureId, spec.pictureId, spec.pictureId});
  setup.allowStepping = spec.allowStepping;
  const DigitizeOutcome run = runGuidedJob(host, owner, setup, helpContext);
  return centresOf<n>(host, run, setup);
}

// What the last step of a plane procedure needs from the first two jobs. planePoint is the first
// plane position in machine coordinates.
struct PlaneAndLine {
  CoordSystem plane;
  Vector3 planePoint;
  PlaneLine line;
  Matrix3 rotation;
};

// Runs two jobs: three positions for the plane, then two for the line. The plane is solved before
// the line job opens, so unusable positions are reported before more are taken.
std::optional<PlaneAndLine> digitizePlaneAndLine(const AlignmentHost& host, QWidget* owner,
                                                 PlaneProcedure procedure, int plane, int axis,
                                                 int help) {
  const auto planeCentres = runPlaneSet<3>(host, owner, planeSet(procedure, plane), help);
  if (!planeCentres) return std::nullopt;
  const CurrentAlignment& alignment = currentAlignment(host);
  const auto system = planeSystem(*planeCentres, alignment);
  if (!system) {
    tell(owner, QStringLiteral("The plane positions do not define a plane: two of them "
                               "coincide or all three lie on one line.\nThe alignment was "
                               "not sent."));
    return std::nullopt;
  }
  const auto lineCentres = runPlaneSet<2>(host, owner, lineSet(procedure, plane, axis), help);
  if (!lineCentres) return std::nullopt;
  const auto line = lineInPlane(*system, *lineCentres, alignment);
  // Row 2 of the plane system's rotation is the normal of the plane; an identity rotation would
  // give (0, 0, 1).
  const Vector3 normal{system->rotation(2, 0), system->rotation(2, 1), system->rotation(2, 2)};
  // Without a line alignmentAxes is not called, so a missing line and a missing rotation both end
  // in the message below.
  const auto rotation = line ? alignmentAxes(plane, axis, normal, line->direction) : std::nullopt;
  if (!rotation) {
    tell(owner, QStringLiteral("The line positions give no direction in the plane: they "
                               "coincide or stand on the plane.\nThe alignment was not sent."));
    return std::nullopt;
  }
  return PlaneAndLine{*system, toMachine(alignment, (*planeCentres)[0]), *line, *rotation};
}

}  // namespace

void runPlaneLinePoint(const AlignmentHost& host, QWidget* owner, int plane, int axis,
                       const Vector3& offset) {
  ButtonHold hold(host.buttons);
  const auto pl = digitizePlaneAndLine(host, owner, PlaneProcedure::planeLinePoint, plane, axis,
                                       align_help::kPlaneLinePoint);
  if (!pl) return;
  const auto point =
      runPlaneSet<1>(host, owner, pointSet(PlaneProcedure::planeLinePoint, plane, axis),
                     align_help::kPlaneLinePoint);
  if (!point) return;
  // The single point of the third job becomes the origin. It is converted to machine coordinates
  // to match the rotation, which is built from machine directions.
  const Vector3 origin = toMachine(currentAlignment(host), (*point)[0]);
  sendAlignment(host, owner, planeLinePointSystem(pl->rotation, origin, offset));
}

void runThreePlane(const AlignmentHost& host, QWidget* owner, int plane, int axis,
                   const Vector3& offset) {
  ButtonHold hold(host.buttons);
  const auto pl = digitizePlaneAndLine(host, owner, PlaneProcedure::threePlane, plane, axis,
                                       align_help::kThreePlane);
  if (!pl) return;
  const auto point = runPlaneSet<1>(host, owner, pointSet(PlaneProcedure::threePlane, plane, axis),
                                    align_help::kThreePlane);
  if (!point) return;
  const Vector3 o = toMachine(currentAlignment(host), (*point)[0]);
  // Here the third job's point alone does not settle the origin: the plane system's translation,
  // the plane point and the line's first point go in as well.
  sendAlignment(host, owner,
                threePlaneSystem(plane, axis, pl->rotation, pl->plane.translation, pl->planePoint,
                                 pl->line.first, o, offset));
}
