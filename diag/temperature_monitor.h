// Diagnostic > Temperature: a modeless window that samples the arm's
// temperature every ten seconds, keeps the lowest and highest value of each
// five-minute period and says whether the period stayed within 3 degrees.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class ArmLink;
struct LinkState;
namespace Ui {
class DIAGTEMPERATURE_BOX;
}

namespace diag {

// The judgement over one period: nothing without samples, else whether the
// spread stayed below three degrees.
enum class TemperatureVerdict { none, stable, unstable };

class TemperatureMonitor : public QDialog {
  Q_OBJECT
 public:
  enum Control {
    kCurrent = 1159,
    kTime = 1160,
    kMinimum = 1161,
    kMaximum = 1162,
    kVerdict = 1163,
    kRestart = 1164,
    kClose = 2
  };
  using Clock = std::function<int64_t()>;  // milliseconds, monotonic

  // current is the program's shared current temperature.
  TemperatureMonitor(ArmLink& engine, LinkState& link, float& current, QWidget* owner = nullptr);
  ~TemperatureMonitor() override;

  // Tests step time by hand; the timer keeps calling tick().
  void setClock(Clock clock);
  // Once a second: the time field, a sample every ten seconds on line, the
  // verdict every five minutes.
  void tick();
  // The sample reply: -1 when it is too short to hold the temperature.
  int onSampleReply(std::string_view reply);
  void restart();

  // The period's spread so far.
  TemperatureVerdict periodVerdict() const;
  bool timerRunning() const { return timer_.isActive(); }

 signals:
  // The window closed (the menu offers its commands again).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 public:
  // Close, Escape and the frame's close button all end here; the window goes.
  void done(int result) override;

 private:
  void finish();
  void sendSample();
  void resetPeriod();
  void showCurrent();
  QString degrees(float value) const;

  ArmLink& engine_;
  LinkState& link_;
  float& current_;
  std::unique_ptr<Ui::DIAGTEMPERATURE_BOX> ui_;
  QTimer timer_;
  Clock clock_;
  int64_t start_ = 0;
  long hours_ = 0, minutes_ = 0, seconds_ = 0;
  long verdictMinute_ = -5;
  float maximum_ = -1e11f;
  float minimum_ = 1e11f;
  bool finished_ = false;
};

}  // namespace diag
