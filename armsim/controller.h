// The emulated arm controller: the state a real controller keeps and the
// replies it gives to every command of the command set.
//
// All lengths kept here are inches in machine coordinates, all angles degrees;
// replies convert to the current unit and apply the current alignment. Every
// public method is thread-safe: the pty server calls handleCommand() from its
// thread while tests and the panel change the state from theirs.
#pragma once

#include "armsim/arm_model.h"
#include "armsim/scenario.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace armsim {

enum ButtonBits : int { kBack = 1, kFront = 2 };

struct Tip {
  double x = 0, y = 0, z = 0;  // offset of the probe centre in the flange frame, inches
  double error = 0;            // calibration error, inches
};

// Port parameters as `_I` reports them and `_A` sets them.
struct PortParameters {
  long baud = 9600;
  char parity = 'N';  // 'N', 'E' or 'O'
  int dataBits = 8;
  int stopBits = 1;
};

// What the controller does with one reply.
struct Reply {
  std::string text;  // empty: the command has no reply
  bool send = true;  // false: the reply was dropped (scenario `drop`) or the line is dead
  int delayMs = 0;   // hold the reply this long before it goes on the line
};

// A sample as the position replies would report it (current unit, current alignment).
struct ReportedSample {
  int status = 0;
  double x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;
  double i = 0, j = 0, k = 1;
  double barLength = 0, temperature = 0;
  std::array<double, 7> joints{};  // transducer angles, degrees
  bool atEndStop = false;
};

class Controller {
 public:
  Controller();

  // ---- The wire -----------------------------------------------------------
  // Handles one command (its text without framing bytes) received at
  // nowSeconds on the caller's monotonic clock. The first command received
  // starts the scenario clock.
  Reply handleCommand(std::string_view command, double nowSeconds);
  // Plays the scenario up to nowSeconds (the server calls it while idle).
  void advance(double nowSeconds);
  // The server reports that a reply has been completely written.
  void replyWritten();

  // ---- The arm ------------------------------------------------------------
  // Probe centre of the active tip and probe orientation (Z-X-Z angles), in
  // machine coordinates. The arm's joints follow; an unreachable pose leaves
  // the arm stretched towards it (end stop).
  void setPose(const Pose& probe);
  Pose pose() const;  // where the probe centre is now (machine coordinates)
  void moveTo(const Pose& probe, double overSeconds);  // straight motion from now on
  void setAxisCount(int axes);                         // 6 or 7
  int axisCount() const;
  void setSeventhJoint(double degrees);  // handle rotation of a seven-axis arm
  ReportedSample sample() const;         // what `_P`/`_F`/`_O` would report now

  // ---- Buttons ------------------------------------------------------------
  void press(int bits);  // kFront, kBack or both
  void release(int bits);
  // A press by hand on the panel: a mouse click can be shorter than one
  // position request, so the press is reported by the next status word even
  // when the button is up again by then (a held handle button always is).
  void pressByHand(int bits);
  int buttons() const;

  // ---- Identity and environment ------------------------------------------
  void setTemperature(double degC);
  double temperature() const;
  void setVersion(double version);  // e.g. 4.70
  double version() const;
  void setSerialNumber(std::string serial);
  std::string serialNumber() const;
  void setCalibrationDate(std::string date);  // one word, e.g. 2024-03-15
  std::string calibrationDate() const;
  void setArmType(int type);  // reported in the status reply
  int armType() const;
  void setOptionVoltages(double option1, double option2);
  void setSocket(const Vec3& centre);  // ball-bar socket, machine inches
  Vec3 socket() const;

  // ---- Step gauge -----------------------------------------------------------
  // A gauge whose faces lie at start + n * pitch along direction (machine
  // inches). Each touch lands off its face by a normal error of standard
  // deviation sigma (0: on the face), drawn from a fixed seed so a run repeats.
  void setStepGauge(const Vec3& start, const Vec3& direction, double pitch);
  void setGaugeNoise(double sigma);
  // Puts the probe on face n (0 the start face; probe angles 0) and returns
  // its distance from the start face along the gauge, noise included.
  double touchFace(int n);

  // ---- Controller settings -------------------------------------------------
  bool millimetres() const;
  void setMillimetres(bool mm);
  Pose alignment() const;  // (x, y, z in current units, a, b, c)
  void setAlignment(const Pose& poseInCurrentUnits);
  Tip tip(int n) const;  // inches
  void setTip(int n, const Tip& tip);
  int activeTip() const;
  void setActiveTip(int n);
  PortParameters portParameters() const;
  // Sets the line parameters; with powerOn they are also what `_M` restores.
  void setPortParameters(const PortParameters& port, bool powerOn = false);
  bool auxiliarySwitch() const;
  long debouncePeriodMs() const;
  bool endStopWarning() const;
  bool controllerBeeps() const;
  int volume() const;
  int optionFlags() const;
  enum class ProbeSetReply { StatusFirst, TipFirst };
  void setProbeSetReply(ProbeSetReply form);  // form of the `_a<n> ...` set reply

  // ---- Faults ---------------------------------------------------------------
  // The next reply's status word carries the fault; a record is logged for `_Y1`.
  void raiseFault(int code, int subcode = 0);

  // ---- Line troubles --------------------------------------------------------
  void unplug();  // the line goes dead: commands are not seen, nothing is sent
  void plug();
  bool plugged() const;
  void dropReplies(int n);    // the next n replies are not sent
  void garbleReplies(int n);  // the next n replies are corrupted
  void setReplyDelay(int ms);
  int replyDelay() const;
  // The next reply to a command that starts with `command` (any when empty)
  // comes ms later, on top of the delay.
  void delayNextReply(int ms, const std::string& command = {});

  // ---- Scenario -------------------------------------------------------------
  void loadScenario(Scenario scenario);
  bool scenarioStarted() const;
  double scenarioTime() const;  // seconds since the first command, 0 before

  // ---- Counters for tests -----------------------------------------------------
  uint64_t commandsReceived() const;
  uint64_t repliesSent() const;  // replies handed to the line (not dropped)
  int requestsInFlight() const;  // replies handed over but not yet written
  std::string lastCommand() const;
  uint64_t resets() const;

 private:
  struct FaultRecord {
    std::array<uint32_t, 7> words{};
  };
  struct CalibrationPoint {
    Vec3 flange;
    Mat3 rotation;
  };

  // All of these run with mutex_ held.
  void advanceLocked(double nowSeconds);
  void applyEvent(const ScenarioEvent& event);
  void updateMotionLocked();
  void setPoseLocked(const Pose& probe);
  void setStepGaugeLocked(const Vec3& start, const Vec3& direction, double pitch);
  double touchFaceLocked(int n);
  Pose probePoseLocked() const;
  ReportedSample sampleLocked() const;
  int statusWordLocked();
  double unitFactor() const { return millimetres_ ? 25.4 : 1.0; }
  std::string positionReply(int fields);
  std::string statusReply();
  std::string diagnosticReply();
  std::string tipReply(int n, bool withStatus);
  std::string calibrate(bool sphere, double radius);
  void pressLocked(int bits);
  void releaseLocked(int bits);
  void resetLocked();
  void logFault(int code, int subcode, int status);
  Reply finish(std::string text);

  mutable std::mutex mutex_;
  ArmModel arm_;
  Joints joints_{};
  bool endStop_ = false;  // the last pose asked for was out of reach
  // Straight motion in progress.
  bool moving_ = false;
  Pose moveFrom_{}, moveTo_{};
  double moveStart_ = 0, moveSeconds_ = 0;
  double now_ = 0;  // caller's clock at the last command or advance

  int buttons_ = 0;
  int unreportedPresses_ = 0;  // hand presses no status word has carried yet
  double temperature_ = 20.5;
  double minTemperature_ = 20.5, maxTemperature_ = 20.5;
  double version_ = 4.70;
  std::string serial_ = "KA-2-10345";
  std::string calibrationDate_ = "2024-03-15";
  int armType_ = 2;
  double option1_ = 0, option2_ = 0;
  Vec3 socket_{0, 0, 0};
  Vec3 gaugeStart_{0, 0, 0}, gaugeDirection_{1, 0, 0};
  double gaugePitch_ = 1, gaugeNoise_ = 0;
  std::mt19937 gaugeNoiseSource_{20261219};

  bool millimetres_ = false;
  Pose alignment_{};  // x, y, z in inches
  std::array<Tip, 4> tips_{};
  int activeTip_ = 0;
  PortParameters port_{};
  PortParameters powerOnPort_{};
  bool auxiliary_ = false;
  long debounceMs_ = 50;
  bool endStopWarning_ = true;
  bool beeps_ = true;
  int volume_ = 16;
  int backFrequency_ = 600, frontFrequency_ = 300;
  ProbeSetReply probeSetReply_ = ProbeSetReply::StatusFirst;
  uint64_t clockBase_ = 0;  // `_Y2` time value
  double clockSetAt_ = 0;   // caller's clock when `_Y2` arrived
  double poweredAt_ = -1;   // caller's clock at the first command

  int pendingFault_ = 0;  // fault bits (code << 2 | subcode << 8) for the next reply
  std::array<FaultRecord, 7> faultRecords_{};
  int faultRecordNext_ = 0;    // slot the next fault is written to
  int faultRecordCursor_ = 0;  // record the next `_Y1` returns
  uint32_t faultCount_ = 0;
  uint32_t frontPresses_ = 0, backPresses_ = 0;

  bool pendingCalibrationPoint_ = false;
  CalibrationPoint frontPoint_{};
  std::vector<CalibrationPoint> calibrationPoints_;

  bool plugged_ = true;
  int dropCount_ = 0;
  int garbleCount_ = 0;
  int delayMs_ = 0;
  // Commands whose replies the drops, garbles and the late reply are meant for
  // (a prefix; empty: any command).
  std::string dropFilter_, garbleFilter_, lateFilter_;
  int lateMs_ = -1;  // the next matching reply comes this much later (-1: none)

  Scenario scenario_;
  size_t scenarioNext_ = 0;
  double scenarioStart_ = -1;  // caller's clock at the first command
  struct PendingRelease {
    double at;
    int bits;
  };
  std::vector<PendingRelease> releases_;

  uint64_t commands_ = 0, replies_ = 0, resets_ = 0;
  int inFlight_ = 0;
  std::string lastCommand_;
};

}  // namespace armsim
