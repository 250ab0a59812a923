/*
 * Turns a plan into a timed scenario for the simulated arm, drives the main window through it in
 * this process, then compares the saved points with the poses that were clicked. timeline()
 * depends only on the plan and its seed, so scenarioText() and run() work from the same schedule.
 * Every click index has a pose of its own, which is how run() traces a saved line back to its
 * click. run() changes process-wide state (environment, registry store, message box responder) and
 * resets it at the end, so runs must not overlap.
 */
#include "tests/support/fault_soak.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "config/settings_file.h"
#include "link/comm_library.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/registry_key.h"
#include "resources/menu_commands.h"
#include "tests/support/test_paths.h"

namespace soak {

namespace {

constexpr double kFirstClick = 4.0;  // the program is on line well before
// Click k sets its pose at 4 + 2k s and presses FRONT 0.4 s and BACK 1.2 s after that; for k = 3
// these are 10.0, 10.4 and 11.2 s.
constexpr double kPeriod = 2.0;
constexpr double kFrontAfter = 0.4;  // after the pose
constexpr double kBackAfter = 1.2;
constexpr double kUnplugSeconds = 3.0;
// After the plug, before clicks count again: a control attempt on a dead line
// takes about a second, the retry period is one more, then the status reply.
constexpr double kRecovery = 3.5;

struct Pose {
  double x, y, z;
};

// Counts k in base 20: x moves with each click, y every 20 and z every 400, so no pose repeats. k
// = 47 gives x = 12 + 0.25 * 7 = 13.75, y = 4 + 0.25 * 2 = 4.5, z = 2. The smallest step, 0.125,
// is far above the tolerance used to match saved points.
Pose poseFor(int k) {
  return {12.0 + 0.25 * (k % 20), 4.0 + 0.25 * ((k / 20) % 20), 2.0 + 0.125 * (k / 400)};
}

// Replies per second the line carries while polling (a `_P` round trip is
// 3 + 74 characters of 10 bits), bounded by what the program asks for.
double replyRate(int baud) {
  // 9600 baud gives 960 / 77, about 12.5 replies a second; 115200 gives about 149.6, just under
  // the bound.
  return std::min(baud / 10.0 / 77.0, 150.0);
}

struct Timeline {
  QString text;
  std::vector<int> clicked;  // the poses clicked while plugged in
  int drops = 0, garbles = 0, faults = 0;
  double end = 0;
  double plugAt = 0;
};

Timeline timeline(const Plan& plan) {
  Timeline out;
  // Seeded from the plan, so a repeated call draws the same losses.
  std::mt19937 rng(plan.seed);
  // Lines are appended in the order they are planned, not by time: the unplug precedes the poses
  // and the losses come last.
  auto line = [&out](double t, const QString& what) {
    out.text += QString::asprintf("at %.3f ", t) + what + u'\n';
  };
  out.text += "# fault soak: " + plan.name + u'\n';
  line(0.0, "pose 12 4 2 0 0 0");
  const int middle = plan.clicks / 2;
  // The cable goes 0.4 s before the middle click's pose. With 10 clicks, middle is 5, so unplug is
  // at 13.6 s and plug at 16.6 s.
  const double unplugAt = kFirstClick + kPeriod * middle - 0.4;
  const double plugAt = unplugAt + kUnplugSeconds;
  if (plan.unplug) {
    line(unplugAt, "unplug");
    line(plugAt, "plug");
    out.plugAt = plugAt;
  }
  for (int k = 0; k < plan.clicks; ++k) {
    const double t = kFirstClick + kPeriod * k;
    const Pose p = poseFor(k);
    line(t, QString::asprintf("pose %.4f %.4f %.4f 0 0 0", p.x, p.y, p.z));
    const double front = t + kFrontAfter;
    // front + 0.8 is the moment of BACK, so a click is left out if its BACK would follow the
    // unplug and its FRONT would precede the recovery. With 10 clicks, click 4 ends at 13.2 s and
    // stays, 5 to 7 are dropped, and click 8 at 20.4 s is past the limit of 20.1 s. The pose is
    // still set for a dropped click, but it gets no fault and is not expected in the file.
    if (plan.unplug && front + 0.8 > unplugAt && front < plugAt + kRecovery) continue;
    line(front, "click front");
    line(t + kBackAfter, "click back");
    out.clicked.push_back(k);
    if (!plan.faults) continue;
    // A fault just before a press (its log collection must not hide it), a
    // warning notice after one, an offline question answered No.
    if (k == 2) {
      line(t + kFrontAfter - 0.15, "fault 32");
      ++out.faults;
    } else if (k == plan.clicks - 3) {
      // A dropped click never gets this far: with 10 clicks and an unplug this would be click 7,
      // so fault 15 is not raised.
      line(t + kBackAfter + 0.35, "fault 15");
      ++out.faults;
    } else if (k == middle + 3) {
      // With an unplug, middle + 3 is the first click after the recovery.
      line(t + kBackAfter + 0.4, "fault 3");
      ++out.faults;
    }
  }
  out.end = kFirstClick + kPeriod * plan.clicks;
  // Drops and garbles of single replies, each reply lost with its own chance:
  // the polling is walked reply by reply (a dropped one costs its time-out
  // before the same request goes again, a garbled one is sent again at once),
  // and each loss is scheduled just before the reply it is meant for. Faults
  // scattered over time instead would pile up on the slow retries.
  const double roundTrip = 1.0 / replyRate(plan.baud);
  // The quotient is a whole number of milliseconds: at 9600 baud 592000 / 9600 gives 61, plus 50
  // makes 0.111 s.
  const double timeOut = (74 * 8000 / plan.baud + 50) / 1000.0;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (plan.dropRate > 0 || plan.garbleRate > 0) {
    for (double t = 1.0; t < out.end;) {
      // One draw decides both losses: with rates 0.02 and 0.01, a draw of 0.015 drops the reply,
      // 0.025 garbles it and 0.5 lets it through.
      const double u = chance(rng);
      if (u < plan.dropRate) {
        line(t - roundTrip / 2, "drop 1");
        ++out.drops;
        t += timeOut + roundTrip;
      } else if (u < plan.dropRate + plan.garbleRate) {
        line(t - roundTrip / 2, "garble 1");
        ++out.garbles;
        t += 2 * roundTrip;
      } else {
        t += roundTrip;
      }
    }
  }
  return out;
}

// Waits inside an event loop, because a plain sleep would stop the windows and timers under test.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Tests the condition before the first wait, so one that already holds returns at once, even with
// ms = 0.
bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    wait(20);
  }
  return true;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString scenarioText(const Plan& plan, int& clicked, int& drops, int& garbles, int& faults) {
  const Timeline t = timeline(plan);
  clicked = int(t.clicked.size());
  drops = t.drops;
  garbles = t.garbles;
  faults = t.faults;
  return t.text;
}

Result run(const Plan& plan, const std::function<void(const QString&)>& progress) {
  Result result;
  // The planned counts are stored first, so they are filled in even when the run ends early.
  const Timeline plannedRun = timeline(plan);
  result.clicked = int(plannedRun.clicked.size());
  result.drops = plannedRun.drops;
  result.garbles = plannedRun.garbles;
  result.faults = plannedRun.faults;

  QTemporaryDir dir;
  if (!dir.isValid()) {
    result.detail = "no temporary folder";
    return result;
  }
  // The folder, stores and port settings are all in place before AppState and the window are
  // created below, so that start-up can find them.
  qputenv("DOZAVIVI", dir.path().toLocal8Bit());
  platform::RegistryKey::useStoreForTests(dir.filePath("registry.ini"));
  config::forgetSettingsFilePath();
  {
    // The enclosing block closes both files, which writes out their contents before the program
    // starts.
    QFile settings(dir.filePath("vostrane.ini"));
    if (settings.open(QIODevice::WriteOnly))
      settings.write(QByteArray("BAUD=") + QByteArray::number(plan.baud) + "\r\n");
    QFile scenario(dir.filePath("soak.scn"));
    if (scenario.open(QIODevice::WriteOnly)) scenario.write(plannedRun.text.toLatin1());
  }
  qputenv("KELMCOMM_PORT1", "sim");
  qputenv("ARMSIM_SCENARIO", dir.filePath("soak.scn").toLocal8Bit());

  // The operator's answers: Retry to the serial time-out question, No to
  // "Run OFFLINE?", OK to anything else.
  platform::setMessageBoxResponder([&result](const platform::MessageBoxRecord& box) {
    // The responder holds a reference to the local result, so it must be removed before run()
    // returns.
    ++result.boxes;
    result.boxTexts << box.text.section(u'\n', 0, 0);
    if (box.text.startsWith("Serial Timeout")) return platform::IDRETRY;
    if (box.text.contains("Run OFFLINE?")) return platform::IDNO;
    return platform::IDOK;
  });

  QElapsedTimer clock;
  {
    AppState state;
    CommLibrary library;
    if (library.bindFile(testsupport::binDir() + "/libkelmcomm.so")) {
      auto window = std::make_unique<MainWindow>(state, library);
      const double plugAt = plannedRun.plugAt;
      QObject::connect(window.get(), &QWidget::windowTitleChanged,
                       [&result, &clock, plugAt](const QString& title) {
                         if (title.startsWith("Moravel 3D - Off Line - [Arm not connected]"))
                           result.armNotConnectedShown = true;
                         // Only the first return on line after the off-line title counts: a title
                         // change at 19.1 s with the plug at 16.6 s records 2.5.
                         if (result.armNotConnectedShown && result.backAfterPlug < 0 &&
                             title.startsWith("Moravel 3D - On Line"))
                           result.backAfterPlug = clock.elapsed() / 1000.0 - plugAt;
                       });
      clock.start();
      window->show();
      // A time-out here is only recorded; the schedule still runs to its end and the buffer is
      // still saved.
      result.started = waitFor([&] { return window->windowTitle().contains("On Line"); }, 15000);
      uint32_t shown = 0;
      // The extra 1.5 s lets the last click's point arrive; 10 clicks end at 24 s and the loop at
      // 25.5 s.
      while (clock.elapsed() < qint64((plannedRun.end + 1.5) * 1000)) {
        wait(50);
        if (progress && state.dataBuffer.lastPointIndex != shown) {
          shown = state.dataBuffer.lastPointIndex;
          progress(QString("%1: point %2 at %3 s")
                       .arg(plan.name)
                       .arg(shown)
                       .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
        }
      }
      result.onlineAtEnd = window->windowTitle().contains("On Line");
      const QString path = dir.filePath("soak.vrn");
      platform::setFileDialogResponder(
          [&path](const platform::FileDialogRecord&) -> std::optional<QString> { return path; });
      window->runCommand(res::MenuCommand::saveAs);
      // The responder refers to the local path, so it is removed while path still exists.
      platform::setFileDialogResponder({});
      // The window was given the library, so it is destroyed before the library is unloaded.
      window.reset();
      library.unload();

      const QByteArray bytes = readAll(path);
      result.saved = !bytes.isEmpty();
      std::vector<int> seen(plan.clicks, 0);
      for (const QByteArray& text : bytes.split('\n')) {
        unsigned index = 0;
        float x = 0, y = 0, z = 0;
        // Lines without an index and three numbers are passed over and do not count as extra.
        if (std::sscanf(text.constData(), "%u %f %f %f", &index, &x, &y, &z) != 4) continue;
        int match = -1;
        for (int k = 0; k < plan.clicks && match < 0; ++k) {
          const Pose p = poseFor(k);
          if (std::fabs(p.x - x) < 5e-4 && std::fabs(p.y - y) < 5e-4 && std::fabs(p.z - z) < 5e-4)
            match = k;
        }
        if (match < 0)
          ++result.extra;
        else
          ++seen[match];
      }
      for (int k : plannedRun.clicked) {
        if (seen[k] == 0) {
          ++result.missing;
          result.detail += QString(" missing %1 (FRONT at %2 s)")
                               .arg(k)
                               .arg(kFirstClick + kPeriod * k + kFrontAfter);
        } else {
          ++result.found;
          // A point saved three times adds one to found and one to duplicates.
          if (seen[k] > 1) ++result.duplicates;
        }
      }
    } else {
      result.detail = "the communications library did not load";
    }
  }
  // The clock never starts if the library did not load, and the length is then 0.
  result.seconds = clock.isValid() ? clock.elapsed() / 1000.0 : 0;
  platform::setMessageBoxResponder({});
  qunsetenv("KELMCOMM_PORT1");
  qunsetenv("ARMSIM_SCENARIO");
  qunsetenv("DOZAVIVI");
  platform::RegistryKey::useStoreForTests(QString());
  config::forgetSettingsFilePath();
  return result;
}

// Each arg() fills the lowest-numbered marker left, so the calls must keep the order of the
// numbers. A % with no digit after it is printed as it stands, which gives the percent signs after
// the rates.
QString summary(const Plan& plan, const Result& result) {
  return QString(
             "%1: baud %2, drop %3%, garble %4%%5%6: clicked %7, saved %8, missing %9, twice %10, "
             "extra %11; %12 drops, %13 garbles, %14 faults; %15 boxes; %16 s%17")
      .arg(plan.name)
      .arg(plan.baud)
      .arg(plan.dropRate * 100, 0, 'f', 1)
      .arg(plan.garbleRate * 100, 0, 'f', 1)
      .arg(plan.unplug ? ", unplug 3 s" : "")
      .arg(plan.faults ? ", faults" : "")
      .arg(result.clicked)
      .arg(result.found)
      .arg(result.missing)
      .arg(result.duplicates)
      .arg(result.extra)
      .arg(result.drops)
      .arg(result.garbles)
      .arg(result.faults)
      .arg(result.boxes)
      .arg(result.seconds, 0, 'f', 0)
      .arg(result.backAfterPlug >= 0
               ? QString("; on line %1 s after the plug").arg(result.backAfterPlug, 0, 'f', 1)
               : QString());
}

}  // namespace soak
