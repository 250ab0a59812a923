/*
 * Emulates the arm's controller: text commands go in and fixed-format replies come out, drawn from
 * simulated joints, buttons, tips, faults and line settings. handleCommand starts the clock on the
 * first command, brings scenario events and motion up to the given time, runs the command and
 * passes its text through finish, which applies drops, garbling and delays. The joints hold the
 * position; poses are solved into them and read back through the active tip. Lengths are kept in
 * inches and scaled by unitFactor in commands and replies. Methods called from outside lock
 * mutex_, and the helpers they share rely on it being held.
 */
#include "armsim/controller.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace armsim {

namespace {

constexpr double kDegree = 0.017453292519943295;

// Factory tip offsets (flange frame, inches): point, ball, two custom probes.
constexpr Tip kFactoryTips[4] = {
    {0, 0, 2.0, 0.0004}, {0, 0, 2.5, 0.0006}, {0, 0, 3.0, 0.0008}, {0, 1.0, 3.0, 0.0010}};

// Pads a reply to at least `length` characters with blanks before its final
// line end, so that a reply of normal values has exactly the length the
// program expects and the link completes it on the character count.
std::string padded(std::string body, size_t length) {
  // The length includes the CR LF, so "0 ?" padded to 12 gets 7 blanks. A body that is already too
  // long goes out uncut, and the test keeps the unsigned subtraction from wrapping.
  if (body.size() + 2 < length) body.append(length - 2 - body.size(), ' ');
  body += "\r\n";
  return body;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  // vsnprintf cuts the text after 511 characters, so each call has to stay below that; statusReply
  // joins several calls.
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// Line noise: every digit turns into a letter, so no number of the reply reads.
std::string garbled(std::string text) {
  static const char kNoise[] = "OlZEASGTBg";
  for (char& ch : text)
    if (ch >= '0' && ch <= '9') ch = kNoise[ch - '0'];
  return text;
}

// Values that are zero but for rounding print as zero, never as -0.0000.
double tidy(double v) {
  return std::fabs(v) < 1e-9 ? 0.0 : v;
}

// A text shorter than the prefix does not match. An empty prefix matches everything, which is how
// a cleared drop or garble filter applies to whatever command comes.
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Solves the n x n system a x = b (row-major a) by elimination with partial
// pivoting. Returns false when the system is singular.
bool solveLinear(std::vector<double> a, std::vector<double> b, std::vector<double>* x) {
  // a and b are copies, so the elimination does not disturb the caller's equations; x is written
  // only on success.
  const size_t n = b.size();
  for (size_t col = 0; col < n; ++col) {
    size_t pivot = col;
    for (size_t r = col + 1; r < n; ++r)
      if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
    // Taking the largest entry of the column limits rounding growth. If even that one is below
    // 1e-10, the equations do not determine this unknown.
    if (std::fabs(a[pivot * n + col]) < 1e-10) return false;
    if (pivot != col) {
      for (size_t c = 0; c < n; ++c) std::swap(a[col * n + c], a[pivot * n + c]);
      std::swap(b[col], b[pivot]);
    }
    for (size_t r = col + 1; r < n; ++r) {
      const double f = a[r * n + col] / a[col * n + col];
      for (size_t c = col; c < n; ++c) a[r * n + c] -= f * a[col * n + c];
      b[r] -= f * b[col];
    }
  }
  x->assign(n, 0);
  // Back substitution from the last row up. Testing r before decrementing it lets row 0 be solved
  // although the index is unsigned.
  for (size_t r = n; r-- > 0;) {
    double s = b[r];
    for (size_t c = r + 1; c < n; ++c) s -= a[r * n + c] * (*x)[c];
    (*x)[r] = s / a[r * n + r];
  }
  return true;
}

// Accumulates one row of a least-squares problem into its normal equations.
void addRow(const double* row, double rhs, size_t n, std::vector<double>* ata,
            std::vector<double>* atb) {
  // Adds the outer product of the row to ata and the row times rhs to atb. The caller starts both
  // at zero, with n * n and n entries.
  for (size_t i = 0; i < n; ++i) {
    (*atb)[i] += row[i] * rhs;
    for (size_t j = 0; j < n; ++j) (*ata)[i * n + j] += row[i] * row[j];
  }
}

}  // namespace

Controller::Controller() {
  // The tips come first because setPoseLocked solves the joints through the active tip's offset.
  // With tip 0 and the 6 inch flange the wrist lands 8 above the probe, at (30, 0, 18).
  for (int n = 0; n < 4; ++n) tips_[n] = kFactoryTips[n];
  setPoseLocked(Pose{30, 0, 10, 0, 180, 0});  // probe pointing down in front of the base
}

// ---- Scenario clock and motion ---------------------------------------------

void Controller::advance(double nowSeconds) {
  std::lock_guard lock(mutex_);
  advanceLocked(nowSeconds);
}

void Controller::advanceLocked(double nowSeconds) {
  // The clock does not run backwards here: an older time leaves now_ where it is.
  now_ = std::max(now_, nowSeconds);
  if (scenarioStart_ >= 0) {
    const double t = now_ - scenarioStart_;
    // Releases of `click` and scenario lines, in time order.
    while (true) {
      // Releases and scenario lines are taken one at a time because a line just applied can queue
      // a release that is due before the next line. A click at 1.0 queues a release at 1.3, which
      // goes before a line at 1.5 even when both are met in a single call at 2.0.
      auto release = std::min_element(
          releases_.begin(), releases_.end(),
          [](const PendingRelease& p, const PendingRelease& q) { return p.at < q.at; });
      const bool releaseDue = release != releases_.end() && release->at <= t;
      // Only the next line is looked at, so the events have to be in order of time.
      const bool eventDue =
          scenarioNext_ < scenario_.events.size() && scenario_.events[scenarioNext_].at <= t;
      if (!releaseDue && !eventDue) break;
      // On a tie the release goes first, so a press line at the same moment counts as a new press.
      if (releaseDue && (!eventDue || release->at <= scenario_.events[scenarioNext_].at)) {
        // Erasing invalidates the iterator, so the bits are copied out first.
        const int bits = release->bits;
        releases_.erase(release);
        releaseLocked(bits);
      } else {
        applyEvent(scenario_.events[scenarioNext_++]);
      }
    }
  }
  updateMotionLocked();
}

void Controller::updateMotionLocked() {
  if (!moving_) return;
  // The fraction of the move that is done: half a second into a 2 second move gives 0.25, and a
  // duration of zero or less arrives at once. The step that reaches 1 clears moving_ but still
  // solves the joints for the end pose.
  double f = moveSeconds_ > 0 ? (now_ - moveStart_) / moveSeconds_ : 1.0;
  if (f >= 1.0) {
    f = 1.0;
    moving_ = false;
  }
  f = std::max(f, 0.0);
  // Turning about one axis instead of blending the three angles avoids a detour at the wrap: from
  // a = 170 to a = -170, with b and c zero, the probe turns 20 degrees and not 340.
  const Mat3 r = interpolateRotation(rotationFromAngles(moveFrom_.a, moveFrom_.b, moveFrom_.c),
                                     rotationFromAngles(moveTo_.a, moveTo_.b, moveTo_.c), f);
  Pose p{moveFrom_.x + f * (moveTo_.x - moveFrom_.x),
         moveFrom_.y + f * (moveTo_.y - moveFrom_.y),
         moveFrom_.z + f * (moveTo_.z - moveFrom_.z),
         0,
         0,
         0};
  anglesFromRotation(r, &p.a, &p.b, &p.c);
  const Tip& t = tips_[activeTip_];
  Joints q;
  endStop_ = !arm_.solve(p, Vec3{t.x, t.y, t.z}, joints_, &q);
  joints_ = q;
}

void Controller::applyEvent(const ScenarioEvent& e) {
  const double* v = e.v;
  switch (e.kind) {
    case EventKind::Pose:
      moving_ = false;
      setPoseLocked(Pose{v[0], v[1], v[2], v[3], v[4], v[5]});
      break;
    case EventKind::Flange: {
      // The flange itself, whatever tip is active.
      moving_ = false;
      Joints q;
      // A zero tip offset makes solve treat the pose as that of the flange.
      endStop_ = !arm_.solve(Pose{v[0], v[1], v[2], v[3], v[4], v[5]}, Vec3{0, 0, 0}, joints_, &q);
      joints_ = q;
      break;
    }
    case EventKind::Move:
      moveFrom_ = probePoseLocked();
      moveTo_ = Pose{v[0], v[1], v[2], v[3], v[4], v[5]};
      // The move counts from the line's own time and not from the call that met it: a 2 second
      // move due at 5.0 and met at 5.2 is already a tenth of the way.
      moveStart_ = scenarioStart_ + e.at;
      moveSeconds_ = v[6];
      moving_ = true;
      break;
    case EventKind::Press:
      pressLocked(e.n);
      break;
    case EventKind::Release:
      releaseLocked(e.n);
      break;
    case EventKind::Click:
      pressLocked(e.n);
      releases_.push_back({e.at + 0.3, e.n});
      break;
    case EventKind::Temperature:
      temperature_ = v[0];
      minTemperature_ = std::min(minTemperature_, v[0]);
      maxTemperature_ = std::max(maxTemperature_, v[0]);
      break;
    case EventKind::Fault: {
      const int code = e.n, sub = static_cast<int>(v[0]);
      // In a status word bits 0 and 1 are the buttons, the code starts at bit 2 and the subcode at
      // bit 8. Code 14 with subcode 1 gives 56 + 256 = 312.
      pendingFault_ = (code << 2) | static_cast<int>(static_cast<unsigned>(sub) << 8);
      logFault(code, sub, pendingFault_ | buttons_);
      break;
    }
    case EventKind::Drop:
      dropCount_ = e.n;
      dropFilter_ = e.text;
      break;
    case EventKind::Garble:
      garbleCount_ = e.n;
      garbleFilter_ = e.text;
      break;
    case EventKind::Delay:
      delayMs_ = static_cast<int>(v[0]);
      break;
    case EventKind::Late:
      lateMs_ = static_cast<int>(v[0]);
      lateFilter_ = e.text;
      break;
    case EventKind::Unplug:
      plugged_ = false;
      break;
    case EventKind::Plug:
      plugged_ = true;
      break;
    case EventKind::Socket:
      socket_ = Vec3{v[0], v[1], v[2]};
      break;
    case EventKind::Version:
      version_ = v[0];
      break;
    case EventKind::Serial:
      serial_ = e.text;
      break;
    case EventKind::Units:
      millimetres_ = e.n != 0;
      break;
    case EventKind::Tip:
      // The offsets and the error start at v[1]; v[0] is not used. The number indexes tips_
      // directly, so it has to be 0 to 3.
      tips_[e.n] = Tip{v[1], v[2], v[3], v[4]};
      break;
    case EventKind::Active:
      activeTip_ = e.n;
      break;
    case EventKind::CalibrationDate:
      calibrationDate_ = e.text;
      break;
    case EventKind::Axes:
      arm_.axes = e.n;
      break;
    case EventKind::Joint7: {
      // The pose is read before joint 7 changes and solved again afterwards, so the probe stays
      // put and joints 4 to 6 take up the turn.
      const Pose p = probePoseLocked();
      joints_[6] = v[0];
      setPoseLocked(p);
      break;
    }
    case EventKind::Option:
      option1_ = v[0];
      option2_ = v[1];
      break;
    case EventKind::Gauge:
      setStepGaugeLocked(Vec3{v[0], v[1], v[2]}, Vec3{v[3], v[4], v[5]}, v[6]);
      break;
    case EventKind::GaugeNoise:
      gaugeNoise_ = v[0];
      break;
    case EventKind::Face:
      moving_ = false;
      touchFaceLocked(e.n);
      break;
    case EventKind::ArmType:
      armType_ = e.n;
      break;
  }
}

// ---- Arm ----------------------------------------------------------------------

void Controller::setPoseLocked(const Pose& probe) {
  // The present joints go in as the previous ones, which keeps joint 7 and gives joint 1 when the
  // wrist is straight above the shoulder. When the pose is out of reach endStop_ is set and
  // probePoseLocked then reads back a different pose from the one asked for. moving_ is left
  // alone, so a caller that wants the new pose to last clears it as well.
  const Tip& t = tips_[activeTip_];
  Joints q;
  endStop_ = !arm_.solve(probe, Vec3{t.x, t.y, t.z}, joints_, &q);
  joints_ = q;
}

Pose Controller::probePoseLocked() const {
  const Tip& t = tips_[activeTip_];
  return arm_.probePose(joints_, Vec3{t.x, t.y, t.z});
}

ReportedSample Controller::sampleLocked() const {
  ReportedSample s;
  // The pending fault is only looked at here. statusWordLocked is what uses it up, so taking a
  // sample does not rob a later reply of its fault.
  s.status = buttons_ | pendingFault_;
  const Pose p = probePoseLocked();
  const Mat3 ra = rotationFromAngles(alignment_.a, alignment_.b, alignment_.c);
  // The alignment turns and shifts the point in inches and the unit factor comes last, so the
  // stored alignment does not depend on the units in use.
  const Vec3 aligned = ra * Vec3{p.x, p.y, p.z} + Vec3{alignment_.x, alignment_.y, alignment_.z};
  const double u = unitFactor();
  s.x = tidy(aligned.x * u);
  s.y = tidy(aligned.y * u);
  s.z = tidy(aligned.z * u);
  const Mat3 r = ra * rotationFromAngles(p.a, p.b, p.c);
  anglesFromRotation(r, &s.a, &s.b, &s.c);
  s.a = tidy(s.a);
  s.b = tidy(s.b);
  s.c = tidy(s.c);
  s.i = tidy(r(0, 2));
  s.j = tidy(r(1, 2));
  s.k = tidy(r(2, 2));
  // The distance to the socket is taken from the probe centre before alignment, so an alignment
  // does not change it.
  s.barLength = norm(Vec3{p.x, p.y, p.z} - socket_) * u;
  s.temperature = temperature_;
  for (int n = 0; n < 7; ++n) {
    // fmod leaves a value within 360 of zero, so a single correction is enough to reach (-180,
    // 180]: 350 becomes -10.
    double d = std::fmod(joints_[n], 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    s.joints[n] = tidy(d);
  }
  s.atEndStop = endStop_;
  return s;
}

void Controller::setPose(const Pose& probe) {
  std::lock_guard lock(mutex_);
  moving_ = false;
  setPoseLocked(probe);
}

Pose Controller::pose() const {
  std::lock_guard lock(mutex_);
  return probePoseLocked();
}

void Controller::moveTo(const Pose& probe, double overSeconds) {
  std::lock_guard lock(mutex_);
  // The move starts from wherever the probe is now, so a call during another move redirects it
  // without a jump.
  moveFrom_ = probePoseLocked();
  moveTo_ = probe;
  moveStart_ = now_;
  moveSeconds_ = overSeconds;
  moving_ = true;
}

void Controller::setAxisCount(int axes) {
  std::lock_guard lock(mutex_);
  // The pose is read with the old axis count and solved with the new one, so the probe keeps its
  // place and orientation. Numbers other than 7 count as 6.
  const Pose p = probePoseLocked();
  arm_.axes = axes == 7 ? 7 : 6;
  if (arm_.axes == 6) joints_[6] = 0;
  setPoseLocked(p);
}

int Controller::axisCount() const {
  std::lock_guard lock(mutex_);
  return arm_.axes;
}

void Controller::setSeventhJoint(double degrees) {
  std::lock_guard lock(mutex_);
  // The same steps as the scenario's joint 7 line. On a six axis arm the solve puts joint 7 back
  // to zero, so the angle is not kept.
  const Pose p = probePoseLocked();
  joints_[6] = degrees;
  setPoseLocked(p);
}

ReportedSample Controller::sample() const {
  std::lock_guard lock(mutex_);
  return sampleLocked();
}

// ---- Buttons --------------------------------------------------------------------

void Controller::pressLocked(int bits) {
  // Only buttons that were up count as pressed: with buttons_ at 1 and bits at 3, down is 2.
  // Pressing a held button again changes no counter and no calibration point.
  const int down = bits & ~buttons_ & 3;
  buttons_ |= bits & 3;
  // FRONT comes before BACK, so pressing both in one call stores the flange pose and confirms it
  // at once.
  if (down & kFront) {
    ++frontPresses_;
    // The controller keeps the flange pose of the last FRONT press; BACK
    // confirms it as a point of the next tip calibration.
    arm_.forward(joints_, &frontPoint_.flange, &frontPoint_.rotation);
    pendingCalibrationPoint_ = true;
  }
  if (down & kBack) {
    ++backPresses_;
    // The flag lets each stored pose be confirmed only once, however often BACK is pressed. The
    // list keeps the newest 64 points, more than the 27 that calibrate takes at most.
    if (pendingCalibrationPoint_) {
      calibrationPoints_.push_back(frontPoint_);
      if (calibrationPoints_.size() > 64) calibrationPoints_.erase(calibrationPoints_.begin());
      pendingCalibrationPoint_ = false;
    }
  }
}

void Controller::releaseLocked(int bits) {
  buttons_ &= ~bits;
}

void Controller::press(int bits) {
  std::lock_guard lock(mutex_);
  pressLocked(bits);
}

void Controller::release(int bits) {
  std::lock_guard lock(mutex_);
  releaseLocked(bits);
}

void Controller::pressByHand(int bits) {
  std::lock_guard lock(mutex_);
  // This has to be worked out before pressLocked puts the bits into buttons_. The presses wait for
  // the next status word, so a click that begins and ends between two requests is still reported
  // once.
  unreportedPresses_ |= bits & ~buttons_ & 3;
  pressLocked(bits);
}

int Controller::buttons() const {
  std::lock_guard lock(mutex_);
  return buttons_;
}

// ---- Simple state -------------------------------------------------------------

void Controller::setTemperature(double degC) {
  std::lock_guard lock(mutex_);
  temperature_ = degC;
  minTemperature_ = std::min(minTemperature_, degC);
  maxTemperature_ = std::max(maxTemperature_, degC);
}
double Controller::temperature() const {
  std::lock_guard lock(mutex_);
  return temperature_;
}
void Controller::setVersion(double version) {
  std::lock_guard lock(mutex_);
  version_ = version;
}
double Controller::version() const {
  std::lock_guard lock(mutex_);
  return version_;
}
void Controller::setSerialNumber(std::string serial) {
  std::lock_guard lock(mutex_);
  serial_ = std::move(serial);
}
std::string Controller::serialNumber() const {
  std::lock_guard lock(mutex_);
  return serial_;
}
void Controller::setCalibrationDate(std::string date) {
  std::lock_guard lock(mutex_);
  calibrationDate_ = std::move(date);
}
std::string Controller::calibrationDate() const {
  std::lock_guard lock(mutex_);
  return calibrationDate_;
}
void Controller::setArmType(int type) {
  std::lock_guard lock(mutex_);
  armType_ = type;
}
int Controller::armType() const {
  std::lock_guard lock(mutex_);
  return armType_;
}
void Controller::setOptionVoltages(double option1, double option2) {
  std::lock_guard lock(mutex_);
  option1_ = option1;
  option2_ = option2;
}
void Controller::setSocket(const Vec3& centre) {
  std::lock_guard lock(mutex_);
  socket_ = centre;
}
void Controller::setStepGaugeLocked(const Vec3& start, const Vec3& direction, double pitch) {
  const double length = norm(direction);
  gaugeStart_ = start;
  // A direction of length 1 puts face n exactly n pitches from the start. A zero direction falls
  // back to the X axis, and a pitch of zero or less becomes 1.
  gaugeDirection_ = length > 0 ? (1.0 / length) * direction : Vec3{1, 0, 0};
  gaugePitch_ = pitch > 0 ? pitch : 1;
}
void Controller::setStepGauge(const Vec3& start, const Vec3& direction, double pitch) {
  std::lock_guard lock(mutex_);
  setStepGaugeLocked(start, direction, pitch);
}
void Controller::setGaugeNoise(double sigma) {
  std::lock_guard lock(mutex_);
  gaugeNoise_ = std::max(0.0, sigma);
}
double Controller::touchFaceLocked(int n) {
  // Face 3 at a pitch of 2 lies 6 from the start. Noise moves the probe along the gauge only, and
  // the returned distance includes it, so the caller learns the place really touched.
  double distance = n * gaugePitch_;
  if (gaugeNoise_ > 0)
    distance += std::normal_distribution<double>(0, gaugeNoise_)(gaugeNoiseSource_);
  const Vec3 p = gaugeStart_ + distance * gaugeDirection_;
  setPoseLocked(Pose{p.x, p.y, p.z, 0, 0, 0});
  return distance;
}
double Controller::touchFace(int n) {
  std::lock_guard lock(mutex_);
  moving_ = false;
  return touchFaceLocked(n);
}
Vec3 Controller::socket() const {
  std::lock_guard lock(mutex_);
  return socket_;
}
bool Controller::millimetres() const {
  std::lock_guard lock(mutex_);
  return millimetres_;
}
void Controller::setMillimetres(bool mm) {
  std::lock_guard lock(mutex_);
  millimetres_ = mm;
}
Pose Controller::alignment() const {
  std::lock_guard lock(mutex_);
  const double u = unitFactor();
  return Pose{alignment_.x * u, alignment_.y * u, alignment_.z * u,
              alignment_.a,     alignment_.b,     alignment_.c};
}
void Controller::setAlignment(const Pose& p) {
  std::lock_guard lock(mutex_);
  // The shifts come in the units in use and are stored in inches; alignment() does the reverse.
  // The angles need no scaling.
  const double u = unitFactor();
  alignment_ = Pose{p.x / u, p.y / u, p.z / u, p.a, p.b, p.c};
}
Tip Controller::tip(int n) const {
  std::lock_guard lock(mutex_);
  return tips_[std::clamp(n, 0, 3)];
}
void Controller::setTip(int n, const Tip& tip) {
  std::lock_guard lock(mutex_);
  tips_[std::clamp(n, 0, 3)] = tip;
}
int Controller::activeTip() const {
  std::lock_guard lock(mutex_);
  return activeTip_;
}
void Controller::setActiveTip(int n) {
  std::lock_guard lock(mutex_);
  // The joints stay as they are, so the reported probe centre shifts by the difference between the
  // two tips until a new pose is solved.
  activeTip_ = std::clamp(n, 0, 3);
}
PortParameters Controller::portParameters() const {
  std::lock_guard lock(mutex_);
  return port_;
}
void Controller::setPortParameters(const PortParameters& port, bool powerOn) {
  std::lock_guard lock(mutex_);
  port_ = port;
  // These are the settings that resetLocked restores. Without powerOn the new ones last only until
  // the next reset.
  if (powerOn) powerOnPort_ = port;
}
bool Controller::auxiliarySwitch() const {
  std::lock_guard lock(mutex_);
  return auxiliary_;
}
long Controller::debouncePeriodMs() const {
  std::lock_guard lock(mutex_);
  return debounceMs_;
}
bool Controller::endStopWarning() const {
  std::lock_guard lock(mutex_);
  return endStopWarning_;
}
bool Controller::controllerBeeps() const {
  std::lock_guard lock(mutex_);
  return beeps_;
}
int Controller::volume() const {
  std::lock_guard lock(mutex_);
  return volume_;
}
int Controller::optionFlags() const {
  std::lock_guard lock(mutex_);
  // Version 1.01 gives 100.899, rounded up to 101, and 1.02 gives 102, so small binary errors in
  // the version do not matter. Up to 101 the result is a plain 0 or 1; above it, auxiliary and
  // beeps together give 0xA000. statusReply works out the same value, so the two have to change
  // together.
  const int number = static_cast<int>(std::ceil(version_ * 99.9));
  if (number <= 101) return auxiliary_ ? 1 : 0;
  return (auxiliary_ ? 0x8000 : 0) | (endStopWarning_ ? 0x4000 : 0) | (beeps_ ? 0x2000 : 0);
}
void Controller::setProbeSetReply(ProbeSetReply form) {
  std::lock_guard lock(mutex_);
  probeSetReply_ = form;
}

// ---- Faults and line troubles -----------------------------------------------------

void Controller::logFault(int code, int subcode, int status) {
  // Fills one place of a ring of seven records, overwriting the oldest once it is full, and sets
  // the read cursor to it so that the next _Y1 begins with the newest fault.
  FaultRecord r;
  const double t = poweredAt_ >= 0 ? now_ - poweredAt_ : 0;
  // The code is in the low byte and the subcode starts at bit 16, so 14 and 1 give 0001000E.
  r.words[0] = static_cast<uint32_t>(code & 0xFF) | (static_cast<uint32_t>(subcode & 0xFF) << 16);
  r.words[1] =
      static_cast<uint32_t>(clockBase_ + static_cast<uint64_t>(std::max(0.0, now_ - clockSetAt_)));
  // A clock base of zero counts as not set, and the record then holds the seconds since the first
  // command.
  if (clockBase_ == 0) r.words[1] = static_cast<uint32_t>(t);
  r.words[2] = static_cast<uint32_t>(status);
  // Hundredths of a degree in 32 bits, where negative values wrap: -5 degrees is FFFFFE0C.
  r.words[3] = static_cast<uint32_t>(std::lround(temperature_ * 100));
  r.words[4] = ++faultCount_;
  r.words[5] = static_cast<uint32_t>(commands_);
  r.words[6] = static_cast<uint32_t>(activeTip_);
  faultRecords_[faultRecordNext_] = r;
  faultRecordCursor_ = faultRecordNext_;
  faultRecordNext_ = (faultRecordNext_ + 1) % 7;
}

void Controller::raiseFault(int code, int subcode) {
  std::lock_guard lock(mutex_);
  // Six bits of code end just below bit 8, where the subcode begins.
  pendingFault_ = ((code & 63) << 2) | static_cast<int>(static_cast<unsigned>(subcode) << 8);
  logFault(code, subcode, pendingFault_ | buttons_);
}

void Controller::unplug() {
  std::lock_guard lock(mutex_);
  plugged_ = false;
}
void Controller::plug() {
  std::lock_guard lock(mutex_);
  plugged_ = true;
}
bool Controller::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}
void Controller::dropReplies(int n) {
  std::lock_guard lock(mutex_);
  dropCount_ = std::max(0, n);
  // The empty filter makes the count apply to the next n replies, whichever commands they answer.
  dropFilter_.clear();
}
void Controller::garbleReplies(int n) {
  std::lock_guard lock(mutex_);
  garbleCount_ = std::max(0, n);
  garbleFilter_.clear();
}
void Controller::setReplyDelay(int ms) {
  std::lock_guard lock(mutex_);
  delayMs_ = std::max(0, ms);
}
void Controller::delayNextReply(int ms, const std::string& command) {
  std::lock_guard lock(mutex_);
  // A value of zero or more arms the delay; finish sets it to -1 once it has been used.
  lateMs_ = std::max(0, ms);
  lateFilter_ = command;
}
int Controller::replyDelay() const {
  std::lock_guard lock(mutex_);
  return delayMs_;
}

// ---- Scenario and counters ----------------------------------------------------------

void Controller::loadScenario(Scenario scenario) {
  std::lock_guard lock(mutex_);
  scenario_ = std::move(scenario);
  // The scenario clock is not restarted, so if commands have already come in, lines whose time has
  // passed run at the next advance.
  scenarioNext_ = 0;
  releases_.clear();
}
bool Controller::scenarioStarted() const {
  std::lock_guard lock(mutex_);
  return scenarioStart_ >= 0;
}
double Controller::scenarioTime() const {
  std::lock_guard lock(mutex_);
  return scenarioStart_ >= 0 ? now_ - scenarioStart_ : 0;
}
uint64_t Controller::commandsReceived() const {
  std::lock_guard lock(mutex_);
  return commands_;
}
uint64_t Controller::repliesSent() const {
  std::lock_guard lock(mutex_);
  return replies_;
}
int Controller::requestsInFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}
std::string Controller::lastCommand() const {
  std::lock_guard lock(mutex_);
  return lastCommand_;
}
uint64_t Controller::resets() const {
  std::lock_guard lock(mutex_);
  return resets_;
}
void Controller::replyWritten() {
  std::lock_guard lock(mutex_);
  // Balances the increment in finish when the reply has gone out; the test keeps a surplus call
  // from going below zero.
  if (inFlight_ > 0) --inFlight_;
}

// ---- Replies ---------------------------------------------------------------------

int Controller::statusWordLocked() {
  // Reading the word uses up the pending fault and the presses made by hand, so a reply must call
  // this only once: a second call would give just the buttons still held.
  const int status = buttons_ | unreportedPresses_ | pendingFault_;
  pendingFault_ = 0;  // a raised fault rides on one reply
  unreportedPresses_ = 0;
  return status;
}

std::string Controller::positionReply(int kind) {
  const ReportedSample s = sampleLocked();
  const int status = statusWordLocked();
  // Three 11 character coordinates and three 9 character angles with their blanks take 66
  // characters. The 74 of a _P reply, CR LF included, thus leave room for a status of six digits.
  std::string body = format("%d %+011.4f %+011.4f %+011.4f %+09.4f %+09.4f %+09.4f", status, s.x,
                            s.y, s.z, s.a, s.b, s.c);
  if (kind == 'K') return padded(body + format(" %+08.4f %+08.4f", option1_, option2_), 90);
  if (kind == 'F')
    return padded(body + format(" %+011.4f %+08.3f", s.barLength, s.temperature), 96);
  return padded(body, 74);
}

std::string Controller::statusReply() {
  const int status = statusWordLocked();
  const double u = unitFactor();
  const int number = static_cast<int>(std::ceil(version_ * 99.9));
  const int flags = number <= 101 ? (auxiliary_ ? 1 : 0)
                                  : (auxiliary_ ? 0x8000 : 0) | (endStopWarning_ ? 0x4000 : 0) |
                                        (beeps_ ? 0x2000 : 0);
  // The reply runs over three lines, and the 285 characters count them all with their line ends.
  // The precisions cut a serial number after 29 characters and a calibration date after 31.
  std::string text = format("%d ARM %d AXES %d VER %.2f SN IS %.29s CAL ON %.31s %d %.4f %+.2f\r\n",
                            status, armType_, arm_.axes, version_, serial_.c_str(),
                            calibrationDate_.c_str(), flags, u, temperature_);
  for (const Tip& t : tips_) text += format("%+09.4f %+09.4f %+09.4f ", t.x * u, t.y * u, t.z * u);
  text += format("%d %+08.5f\r\n", activeTip_, tips_[activeTip_].error * u);
  text += format("%+.5f %+.5f %+.5f %+.5f %+.5f %+.5f", alignment_.x * u, alignment_.y * u,
                 alignment_.z * u, alignment_.a, alignment_.b, alignment_.c);
  return padded(text, 285);
}

std::string Controller::diagnosticReply() {
  const ReportedSample s = sampleLocked();
  const int status = statusWordLocked();
  const Pose p = probePoseLocked();
  const double u = unitFactor();
  // 'H' while a joint is held at its end stop, 'N' otherwise.
  std::string body = format("%c %d %+011.4f %+011.4f %+011.4f", s.atEndStop ? 'H' : 'N', status & 3,
                            p.x * u, p.y * u, p.z * u);
  for (int n = 0; n < arm_.axes; ++n) body += format(" %+09.4f", s.joints[n]);
  body += format(" %+08.3f", temperature_);
  return padded(body, arm_.axes == 7 ? 140 : 129);
}

std::string Controller::tipReply(int n, bool withStatus) {
  const double u = unitFactor();
  const Tip& t = tips_[n];
  std::string body =
      format("%d %+09.4f %+09.4f %+09.4f %+08.5f", n, t.x * u, t.y * u, t.z * u, t.error * u);
  // Number, offsets and error take 40 characters. A one digit status with its blank makes 42, and
  // CR LF brings it to exactly 44.
  if (withStatus) return padded(format("%d ", statusWordLocked()) + body, 44);
  return padded(body, 43);
}

// Tip calibration from the confirmed points since the last one. Single hole
// (`_W`): the probe centre stayed in one place, F + R t = P for every point,
// solved linearly for the tip t and the place P. Sphere (`_B`): the probe
// centre stayed at `radius` from one centre C, solved by Gauss-Newton for t
// and C. The error is twice the RMS distance of the points from the fit.
std::string Controller::calibrate(bool sphere, double radius) {
  // The procedure's own points are the last 20 (single hole) or 27 (sphere)
  // confirmed ones; earlier presses belong to ordinary measuring.
  const size_t wanted = sphere ? 27 : 20;
  // With 25 confirmed points a single hole calibration leaves out the first 5.
  const size_t first = calibrationPoints_.size() > wanted ? calibrationPoints_.size() - wanted : 0;
  std::vector<CalibrationPoint> points(calibrationPoints_.begin() + first,
                                       calibrationPoints_.end());
  // The list is emptied whatever the outcome, so a calibration that fails has to be repeated with
  // new points.
  calibrationPoints_.clear();
  pendingCalibrationPoint_ = false;
  const double u = unitFactor();
  int fault = 0;
  Tip& tip = tips_[activeTip_];
  Vec3 t{tip.x, tip.y, tip.z};
  double rms = 0;
  // Both fits have six unknowns. A hole point gives three equations and a sphere point one, so 4
  // points give 12 equations and 7 points give 7, one more than needed.
  if (points.size() < (sphere ? 7u : 4u)) {
    fault = 14;  // not enough points for this command
  } else if (!sphere) {
    std::vector<double> ata(36, 0), atb(6, 0), x;
    for (const CalibrationPoint& p : points)
      for (int r = 0; r < 3; ++r) {
        // Each row states R t - P = -F for one coordinate, which is linear in t and P. If the
        // flange has the same orientation at all points, t and P cannot be separated and
        // solveLinear reports no solution.
        double row[6] = {p.rotation(r, 0), p.rotation(r, 1), p.rotation(r, 2), 0, 0, 0};
        row[3 + r] = -1;
        const double rhs = -(r == 0 ? p.flange.x : r == 1 ? p.flange.y : p.flange.z);
        addRow(row, rhs, 6, &ata, &atb);
      }
    if (!solveLinear(ata, atb, &x)) {
      fault = 17;  // no solution for given points
    } else {
      t = Vec3{x[0], x[1], x[2]};
      const Vec3 place{x[3], x[4], x[5]};
      for (const CalibrationPoint& p : points) {
        const double d = norm(p.flange + p.rotation * t - place);
        rms += d * d;
      }
      rms = std::sqrt(rms / points.size());
    }
  } else {
    // The radius arrives in the units in use. The centre starts as the mean of the probe centres
    // under the present tip offsets, so a roughly correct tip gives a good first guess.
    const double r = radius / u;
    Vec3 centre{};
    for (const CalibrationPoint& p : points) centre = centre + p.flange + p.rotation * t;
    centre = (1.0 / points.size()) * centre;
    bool solved = true;
    for (int iteration = 0; iteration < 50 && solved; ++iteration) {
      std::vector<double> ata(36, 0), atb(6, 0), dx;
      for (const CalibrationPoint& p : points) {
        const Vec3 q = p.flange + p.rotation * t - centre;
        const double len = norm(q);
        // A point lying on the centre has no direction to it, so it is left out of this round to
        // avoid dividing by zero.
        if (len < 1e-12) continue;
        const Vec3 n = (1.0 / len) * q;
        // To first order, the distance from the centre changes by n * (R dt) - n * dc, which gives
        // the factors R^T n for the tip and -n for the centre. A point at 0.52 with a radius of
        // 0.5 asks for a change of -0.02.
        const Vec3 rt = transpose(p.rotation) * n;
        const double row[6] = {rt.x, rt.y, rt.z, -n.x, -n.y, -n.z};
        addRow(row, -(len - r), 6, &ata, &atb);
      }
      solved = solveLinear(ata, atb, &dx);
      if (!solved) break;
      t = t + Vec3{dx[0], dx[1], dx[2]};
      centre = centre + Vec3{dx[3], dx[4], dx[5]};
      // The rounds end when the tip stops moving; after fifty the last estimate is taken.
      if (std::fabs(dx[0]) + std::fabs(dx[1]) + std::fabs(dx[2]) < 1e-12) break;
    }
    if (!solved) {
      fault = 17;
    } else {
      for (const CalibrationPoint& p : points) {
        const double d = norm(p.flange + p.rotation * t - centre) - r;
        rms += d * d;
      }
      rms = std::sqrt(rms / points.size());
    }
  }
  if (fault == 0) {
    // The probe does not move: the joints follow the new offsets on the next pose.
    tip = Tip{t.x, t.y, t.z, 2 * rms};
  }
  // The fault goes straight into this reply and not through pendingFault_, so the next reply does
  // not repeat it. Fault 14 shows as 56 and 17 as 68, and the offsets sent with them are the old
  // ones, as a failed fit leaves the tip unchanged.
  const int status = statusWordLocked() | (fault << 2);
  if (fault != 0) logFault(fault, 0, status);
  return padded(format("%d %+08.5f %+09.4f %+09.4f %+09.4f", status, tip.error * u, tip.x * u,
                       tip.y * u, tip.z * u),
                43);
}

void Controller::resetLocked() {
  // The counters, the joints and the scenario clock carry on through a reset. Tips, alignment and
  // units go back to their defaults, and the port settings to the power-on set.
  ++resets_;
  millimetres_ = false;
  alignment_ = Pose{};
  for (int n = 0; n < 4; ++n) tips_[n] = kFactoryTips[n];
  activeTip_ = 0;
  port_ = powerOnPort_;
  auxiliary_ = false;
  debounceMs_ = 50;
  pendingFault_ = 0;
  calibrationPoints_.clear();
  pendingCalibrationPoint_ = false;
}

Reply Controller::finish(std::string text) {
  Reply reply;
  reply.delayMs = delayMs_;
  // Commands that have no answer stop here, before a drop or garble count is spent on them.
  if (text.empty()) {
    reply.send = false;
    return reply;
  }
  // The filters are compared with lastCommand_, so handleCommand has to set it before it calls
  // finish.
  auto meant = [this](const std::string& filter) { return startsWith(lastCommand_, filter); };
  // A dropped reply returns early: it is not counted as sent, and a garble or late setting waits
  // for a later one.
  if (dropCount_ > 0 && meant(dropFilter_)) {
    --dropCount_;
    reply.send = false;
    return reply;
  }
  if (garbleCount_ > 0 && meant(garbleFilter_)) {
    --garbleCount_;
    text = garbled(std::move(text));
  }
  // The extra delay serves one reply. With a standing delay of 20 and a late value of 500 this
  // reply waits 520 and the following ones 20 again.
  if (lateMs_ >= 0 && meant(lateFilter_)) {
    reply.delayMs += lateMs_;
    lateMs_ = -1;
  }
  reply.text = std::move(text);
  ++replies_;
  ++inFlight_;
  return reply;
}

Reply Controller::handleCommand(std::string_view command, double nowSeconds) {
  std::lock_guard lock(mutex_);
  // A command that arrives while unplugged is not counted and does not start the scenario clock.
  if (!plugged_) return Reply{{}, false, 0};
  // The first command is time zero of the scenario, so lines at 0 are applied before its reply is
  // built.
  if (scenarioStart_ < 0) {
    scenarioStart_ = nowSeconds;
    poweredAt_ = nowSeconds;
    now_ = nowSeconds;
  }
  advanceLocked(nowSeconds);
  if (!plugged_) return Reply{{}, false, 0};  // a scenario line just pulled the plug
  ++commands_;
  while (!command.empty() &&
         (command.back() == '\r' || command.back() == '\n' || command.back() == ' '))
    command.remove_suffix(1);
  while (!command.empty() &&
         (command.front() == ' ' || command.front() == '\r' || command.front() == '\n'))
    command.remove_prefix(1);
  lastCommand_ = std::string(command);
  const std::string cmd(command);
  // Skips the two characters of the command name; for a shorter command it points at the
  // terminating null, which sscanf reads as no fields.
  const char* args = cmd.c_str() + std::min<size_t>(2, cmd.size());
  // This is read after advanceLocked because a scenario line may just have changed the units.
  const double u = unitFactor();

  if (cmd == "_P") return finish(positionReply('P'));
  if (cmd == "_K") return finish(positionReply('K'));
  if (cmd == "_F") return finish(positionReply('F'));
  if (cmd == "_O") return finish(diagnosticReply());
  if (startsWith(cmd, "_G")) {
    std::string_view rest = std::string_view(cmd).substr(2);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // In these figures commands_ already includes this request, but replies_ does not yet include
    // its answer, since finish counts it afterwards.
    if (rest == "STATS") {
      const double up = poweredAt_ >= 0 ? now_ - poweredAt_ : 0;
      const int status = statusWordLocked();
      return finish(
          padded(format("%d %08X %08X %08X %08X %08X %08X %08X %08X %08X", status,
                        static_cast<unsigned>(up), static_cast<unsigned>(commands_),
                        static_cast<unsigned>(replies_), faultCount_, frontPresses_, backPresses_,
                        static_cast<unsigned>(std::lround(maxTemperature_ * 100)),
                        static_cast<unsigned>(std::lround(minTemperature_ * 100)),
                        static_cast<unsigned>(resets_)),
                 89));
    }
    return finish(statusReply());
  }
  // 9600 baud with N, 8 and 1 prints as "009600 N 8 1", twelve characters that CR LF brings to 14.
  if (cmd == "_I")
    return finish(padded(
        format("%06ld %c %d %d", port_.baud, port_.parity, port_.dataBits, port_.stopBits), 14));
  if (cmd == "_M") {
    resetLocked();
    return finish({});
  }
  if (startsWith(cmd, "_C2")) {
    // sscanf overwrites only the numbers it finds, so starting from the current values makes a
    // bare _C2 a query and "_C2 1 2" a change of x and y alone.
    double v[6] = {alignment_.x * u, alignment_.y * u, alignment_.z * u,
                   alignment_.a,     alignment_.b,     alignment_.c};
    std::sscanf(cmd.c_str() + 3, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5]);
    alignment_ = Pose{v[0] / u, v[1] / u, v[2] / u, v[3], v[4], v[5]};
    const int status = statusWordLocked();
    return finish(padded(format("%d %+.5f %+.5f %+.5f %+.5f %+.5f %+.5f", status, v[0], v[1], v[2],
                                v[3], v[4], v[5]),
                         74));
  }
  if (cmd == "_Y1") {
    const FaultRecord r = faultRecords_[faultRecordCursor_];
    // Adding 6 modulo 7 steps one place back, with 0 going to 6. After seven requests the cursor
    // is at the newest record again, unless another fault has moved it.
    faultRecordCursor_ = (faultRecordCursor_ + 6) % 7;  // newest first, then older
    return finish(padded(format("%08X %08X %08X %08X %08X %08X %08X", r.words[0], r.words[1],
                                r.words[2], r.words[3], r.words[4], r.words[5], r.words[6]),
                         64));
  }
  if (startsWith(cmd, "_Y2")) {
    unsigned long value = 0;
    // Without a number the clock stays as it is. The reply shows the base that was set and not the
    // time running on from it.
    if (std::sscanf(cmd.c_str() + 3, "%lu", &value) == 1) {
      clockBase_ = value;
      clockSetAt_ = now_;
    }
    const int status = statusWordLocked();
    return finish(padded(format("%d %010lu", status, static_cast<unsigned long>(clockBase_)), 19));
  }
  if (startsWith(cmd, "_a")) {
    int n = -1;
    double x, y, z, e;
    const int fields = std::sscanf(args, "%d %lf %lf %lf %lf", &n, &x, &y, &z, &e);
    if (fields < 1 || n < 0 || n > 3)
      return finish(padded(format("%d", statusWordLocked() | (14 << 2)), 43));
    // Only all five fields change the tip. With one to four the command reads back what is stored,
    // and a partial list is ignored.
    if (fields == 5) {
      tips_[n] = Tip{x / u, y / u, z / u, e / u};
      return finish(tipReply(n, probeSetReply_ == ProbeSetReply::StatusFirst));
    }
    return finish(tipReply(n, false));
  }
  if (startsWith(cmd, "_H")) {
    int n;
    if (std::sscanf(args, "%d", &n) == 1 && n >= 0 && n <= 3) {
      activeTip_ = n;
      // Points confirmed before the choice of tip must not enter the calibration of the tip chosen
      // now.
      calibrationPoints_.clear();
      pendingCalibrationPoint_ = false;
    }
    return finish({});
  }
  if (startsWith(cmd, "_J")) {
    double length;
    // Only z is replaced; the sideways offsets and the stored error stay.
    if (std::sscanf(args, "%lf", &length) == 1) tips_[activeTip_].z = length / u;
    return finish({});
  }
  if (startsWith(cmd, "_B")) {
    // Half an inch is the default, expressed in the units in use because calibrate divides by the
    // unit factor again.
    double radius = 0.5 * u;
    std::sscanf(args, "%lf", &radius);
    return finish(calibrate(true, radius));
  }
  if (cmd == "_W") return finish(calibrate(false, 0));
  if (startsWith(cmd, "_L")) {
    int flag = 0;
    char word[16] = {};
    long period = 0;
    // "_L 1 PERIOD 80" switches the auxiliary output on, sets 80 ms and answers "0 1 000080" with
    // no button or fault to report. Leaving out the 80 asks for the present period, and without
    // the word PERIOD there is no answer.
    const int fields = std::sscanf(args, "%d %15s %ld", &flag, word, &period);
    if (fields >= 1) auxiliary_ = flag != 0;
    if (fields >= 3 && std::strcmp(word, "PERIOD") == 0) debounceMs_ = std::max(0L, period);
    if (fields >= 2 && std::strcmp(word, "PERIOD") == 0)
      return finish(
          padded(format("%d %d %06ld", statusWordLocked(), auxiliary_ ? 1 : 0, debounceMs_), 12));
    return finish({});
  }
  if (cmd == "_D0" || cmd == "_D1") {
    millimetres_ = cmd == "_D1";
    return finish({});
  }
  if (startsWith(cmd, "_S")) {
    int endStop = 0, beeps = 0, back = 0, front = 0;
    // All four numbers must be there or nothing changes. The first two are toggles: a nonzero
    // value flips the setting and zero leaves it.
    if (std::sscanf(args, "%d %d %d %d", &endStop, &beeps, &back, &front) == 4) {
      if (endStop) endStopWarning_ = !endStopWarning_;
      if (beeps) beeps_ = !beeps_;
      backFrequency_ = back;
      frontFrequency_ = front;
    }
    return finish({});
  }
  if (startsWith(cmd, "_A")) {
    long baud = 0;
    char parity = 'N';
    int data = 8, stop = 1;
    if (std::sscanf(args, "%ld %c %d %d", &baud, &parity, &data, &stop) == 4 && baud > 0) {
      // powerOnPort_ is left alone, so a reset brings back the earlier settings.
      port_ = PortParameters{baud, parity, data, stop};
    }
    return finish({});
  }
  if (startsWith(cmd, "_d")) {
    int step = 0;
    // The number is a step from the present volume, added in 64 bits so that a huge step cannot
    // overflow before the clamp: 30 with a step of 5 gives 31. Other arguments change nothing but
    // still get the status.
    if (std::sscanf(args, " VOLUME %d", &step) == 1)
      volume_ = static_cast<int>(std::clamp<int64_t>(int64_t{volume_} + step, 0, 31));
    return finish(padded(format("%d", statusWordLocked()), 7));
  }
  // Anything else: the status word and a question mark, as the controller's
  // answer to a command it does not know.
  return finish(padded(format("%d ?", statusWordLocked()), 12));
}

}  // namespace armsim
