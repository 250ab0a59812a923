// Loads the built communications module and gives a test a window that
// collects completions and the control outcomes.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "comm/kelmcomm_api.h"
#include "tests/support/test_paths.h"

namespace commtest {

class CompletionWindow : public QObject {
 public:
  // Holds a copy of each completion in arrival order, so a test can compare its size before and
  // after a request to tell whether a new one came in.
  std::vector<ArmRequest> completions;

  bool event(QEvent* event) override {
    if (event->type() == CommNotifyEvent::kType) {
      ArmRequest* record = static_cast<CommNotifyEvent*>(event)->record();
      // The record is copied before taken is cleared, so the stored completion keeps the value of
      // taken that it was delivered with.
      completions.push_back(*record);
      record->taken = 0;
      return true;
    }
    return QObject::event(event);
  }
};

// The callbacks get no context argument, so they can't reach a fixture object and their outcomes
// land in these namespace-level vectors instead. SetUp clears both, because they outlive a single
// test.
inline std::vector<uint32_t> controlStatuses;
inline std::vector<CommSettings> controlSettings;
inline void onControl(uint32_t status) {
  controlStatuses.push_back(status);
}
inline void onControlEx(CommSettings* settings) {
  // Copies the whole structure, so a test can still read the outcome after the callback has
  // returned.
  controlSettings.push_back(*settings);
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds returns true without
  // processing an event, even with ms at 0. The event loop has to run in between because
  // completions are delivered as events to the window.
  while (!condition()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

inline ArmRequest makeRequest(QObject* window, const std::string& command, uint32_t replyLength,
                              uint32_t timeoutMs, uint32_t retries) {
  ArmRequest request{};
  // The second character picks the mode: "_O" gives 3, "_G" gives 0, and a command shorter than
  // two characters also gives 0.
  request.mode = command.size() > 1 && command[1] == 'O' ? 3 : 0;
  request.window = window;
  request.timeoutMs = timeoutMs;
  request.retries = retries;
  request.replyLength = replyLength;
  // At most one byte less than the buffer is copied, so the last byte keeps the zero from
  // request{} and ends the string. A longer command is cut without notice.
  std::strncpy(request.command, command.c_str(), sizeof(request.command) - 1);
  return request;
}

class KelmcommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    // QSettings applies a path only to objects created afterwards, so this has to come before the
    // module is loaded and used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    library_.setFileName(testsupport::binDir() + "/libkelmcomm.so");
    ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
    version = reinterpret_cast<KelmVersionFn>(library_.resolve("KelmVersion"));
    control = reinterpret_cast<KelmGetControlCommFn>(library_.resolve("KelmGetControlComm"));
    controlEx = reinterpret_cast<KelmGetControlCommExFn>(library_.resolve("KelmGetControlCommEx"));
    sendCommand = reinterpret_cast<KelmSendCommandFn>(library_.resolve("KelmSendCommand"));
    closeComm = reinterpret_cast<KelmCloseCommFn>(library_.resolve("KelmCloseComm"));
    dialogBox = reinterpret_cast<KelmCommDialogBoxFn>(library_.resolve("KelmCommDialogBox"));
    simulatorPanel = reinterpret_cast<KelmSimulatorPanelFn>(library_.resolve("KelmSimulatorPanel"));
    // simulatorPanel is left out because that entry is optional. A test that uses it has to check
    // it for null first.
    ASSERT_TRUE(version && control && controlEx && sendCommand && closeComm && dialogBox);
    controlStatuses.clear();
    controlSettings.clear();
  }

  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, so the library may not be loaded here.
    if (library_.isLoaded()) library_.unload();
    QCoreApplication::processEvents();
    // The environment belongs to the whole process, so a mapping left in place would reach the
    // next test.
    for (const std::string& name : mappedPorts_) qunsetenv(name.c_str());
  }

  // Maps a port number to a device for this test.
  void mapPort(int port, const QString& device) {
    const std::string name = "KELMCOMM_PORT" + std::to_string(port);
    qputenv(name.c_str(), device.toLocal8Bit());
    mappedPorts_.push_back(name);
  }

  // Gets control with the extended form and waits for the outcome.
  uint32_t takeControl(CompletionWindow& window, int port, int baud = 9600) {
    CommSettings settings{28, 0, baud, 8, 1, port, 'n'};
    // Counted before the call, so an outcome of an earlier call is not taken for this one, and one
    // reported during the call itself still counts.
    const size_t before = controlSettings.size();
    EXPECT_EQ(controlEx(&window, &settings, onControlEx), 0);
    // 0xFFFFFFFF tells the caller that no outcome arrived within five seconds.
    if (!waitUntil([&] { return controlSettings.size() > before; }, 5000)) return 0xFFFFFFFF;
    return static_cast<uint32_t>(controlSettings.back().status);
  }

  // Sends one request and waits for its completion.
  ArmRequest roundTrip(CompletionWindow& window, const std::string& command, uint32_t replyLength,
                       uint32_t timeoutMs = 1000, uint32_t retries = 0) {
    ArmRequest request = makeRequest(&window, command, replyLength, timeoutMs, retries);
    const size_t before = window.completions.size();
    EXPECT_NE(sendCommand(&window, &request), 0);
    // The limit covers each attempt plus slack: the defaults give (1000 + 200) * 1 + 2000 = 3200
    // ms, and one retry makes it 4400 ms.
    EXPECT_TRUE(waitUntil([&] { return window.completions.size() > before; },
                          static_cast<int>((timeoutMs + 200) * (retries + 1) + 2000)))
        << command;
    // EXPECT_TRUE doesn't stop the test, so a missing completion yields an empty record instead of
    // a read past the end.
    if (window.completions.size() <= before) return ArmRequest{};
    return window.completions.back();
  }

  KelmVersionFn version = nullptr;
  KelmGetControlCommFn control = nullptr;
  KelmGetControlCommExFn controlEx = nullptr;
  KelmSendCommandFn sendCommand = nullptr;
  KelmCloseCommFn closeComm = nullptr;
  KelmCommDialogBoxFn dialogBox = nullptr;
  // Optional: the simulated arm's entry.
  KelmSimulatorPanelFn simulatorPanel = nullptr;

 private:
  // Each test gets a new fixture object and so a new, empty settings directory. It is declared
  // before library_ and therefore destroyed after it.
  QTemporaryDir settingsDir_;
  QLibrary library_;
  std::vector<std::string> mappedPorts_;
};

}  // namespace commtest
