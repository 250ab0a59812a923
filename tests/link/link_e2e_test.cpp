// The request engine with the real communications library against the arm
// controller emulator on a pty.
#include <gtest/gtest.h>

#include <QDynamicPropertyChangeEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "armsim/controller.h"
#include "armsim/pty_server.h"
#include "comm/kelmcomm_api.h"
#include "config/settings_file.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/link_rig.h"
#include "tests/support/wait_until.h"

namespace {

using testsupport::waitUntil;

// The main window's part: completions go to the engine, captions are recorded.
class Window : public testsupport::EngineWindow {
 public:
  std::vector<QString> titles;
  // Called with each completion's command before the engine takes it.
  std::function<void(const char* command)> completed;
  bool event(QEvent* e) override {
    if (completed && e->type() == CommNotifyEvent::kType)
      completed(static_cast<CommNotifyEvent*>(e)->record()->command);
    if (e->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == "windowTitle") {
      const QString title = property("windowTitle").toString();
      if (titles.empty() || titles.back() != title) titles.push_back(title);
    }
    return EngineWindow::event(e);
  }
};

class LinkE2eTest : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  void start(const std::string& scenario, int answer) {
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("scenario.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scenario.c_str());
    file.close();
    armsim::ServerOptions options;
    options.baud = 115200;
    options.scenarioPath = path;
    server = std::make_unique<armsim::PtyServer>(options);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    qputenv("KELMCOMM_PORT1", server->devicePath().toLocal8Bit());

    platform::setMessageBoxResponder([this, answer](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      return answer;
    });
    ASSERT_TRUE(library.bind());  // the module beside the program
    platform::setProgramFolderForTests(folder.path() + QLatin1Char('/'));  // the fault log
    config::setDefaultSettings(settings);
    makeEngine(window);
    engine->hooks().dispatchButtons = [this] { onDispatch(); };

    // The main window's creation, then the first activation before the result.
    link.ignoreNextActivation = true;
    if (engine->session().requestControl() == 0) engine->session().updateTitle();
    engine->session().onActivateApp(true);
  }

  void TearDown() override {
    if (engine) engine->session().shutdown();
    dropEngine(window);
    if (server) server->stop();
    platform::setProgramFolderForTests(QString());
    platform::setMessageBoxResponder({});
  }

  virtual void onDispatch() {
    if (std::string(link.lastReply.command) == "_P") ++positions;
    maxOutstanding = std::max(maxOutstanding, engine->requests().outstandingPositionRequests());
  }

  QTemporaryDir folder;
  std::unique_ptr<armsim::PtyServer> server;
  Window window;
  std::vector<platform::MessageBoxRecord> boxes;
  int positions = 0;
  int maxOutstanding = 0;
};

TEST_F(LinkE2eTest, ComesOnLineAndKeepsOnePositionRequestInFlight) {
  start("at 0 active 0\nat 0 pose 10 5 3 30 45 0\n", platform::IDOK);
  ASSERT_TRUE(waitUntil([&] { return positions >= 20; }, 10000));
  EXPECT_TRUE(boxes.empty());
  ASSERT_GE(window.titles.size(), 3u);
  EXPECT_EQ(window.titles[0], QStringLiteral("Moravel 3D - Getting control..."));
  EXPECT_EQ(window.titles[1], QStringLiteral("Moravel 3D - On Line - [Getting Info...]"));
  EXPECT_EQ(window.titles.back(), QStringLiteral("Moravel 3D - On Line - [Point Probe]"));
  EXPECT_EQ(settings.controller.controllerVersion, 470);
  EXPECT_NEAR(sample.x, 10.0f, 1e-3);
  EXPECT_NEAR(sample.b, 45.0f, 1e-3);

  // Count in the emulator: every command it receives from now on is a position
  // request, and at most one is ever ahead of the replies handled.
  const auto base = int64_t(server->controller().commandsReceived()) - positions;
  int64_t maxAhead = 0;
  const int until = positions + 30;
  engine->hooks().dispatchButtons = [&] {
    onDispatch();
    maxAhead =
        std::max(maxAhead, int64_t(server->controller().commandsReceived()) - base - positions);
  };
  ASSERT_TRUE(waitUntil([&] { return positions >= until; }, 10000));
  EXPECT_LE(maxAhead, 1);
  EXPECT_GE(maxAhead, 0);
  EXPECT_EQ(maxOutstanding, 1);
}

TEST_F(LinkE2eTest, DroppedRepliesAskTheQuestionAndRetryRecovers) {
  start("at 1 drop 5\n", platform::IDRETRY);
  ASSERT_TRUE(waitUntil([&] { return !boxes.empty(); }, 15000));
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Serial Timeout!")));
  const int after = positions;
  ASSERT_TRUE(waitUntil([&] { return positions >= after + 20; }, 20000));
  EXPECT_TRUE(link.online);
  EXPECT_EQ(maxOutstanding, 1);
}

TEST_F(LinkE2eTest, TransducerFaultAnsweredYesGoesOffLine) {
  start("at 1 fault 3\n", platform::IDYES);
  ASSERT_TRUE(waitUntil([&] { return !boxes.empty(); }, 10000));
  EXPECT_EQ(boxes[0].text.toStdString(),
            "Hardware error, transducer #3\n\nCode:3  Subcode:0\n\nRun OFFLINE?");
  EXPECT_FALSE(link.online);
  EXPECT_EQ(window.titles.back(), QStringLiteral("Moravel 3D - Off Line"));
  const int after = positions;
  waitUntil([] { return false; }, 500);
  EXPECT_EQ(positions, after);  // polling has stopped
}

TEST_F(LinkE2eTest, FaultOnAVersion470ControllerWritesOneLogEntry) {
  start("at 0 version 4.70\nat 1 fault 60 1\n", platform::IDNO);
  const QString logPath = folder.filePath(QStringLiteral("error.fev"));
  auto log = [&] {
    QFile file(logPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  ASSERT_TRUE(waitUntil([&] { return log().contains("STATS: "); }, 12000));
  waitUntil([] { return false; }, 500);
  const QByteArray entry = log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error initializing serial port")));
  EXPECT_EQ(entry.count("STAMP: "), 1);
  EXPECT_TRUE(entry.contains(", VERSION: 4.70\r\n")) << entry.toStdString();
  EXPECT_TRUE(entry.contains("ERROR: 1003c ")) << entry.toStdString();
  EXPECT_TRUE(link.online);
}

// A dropped position reply is sent again by the library without a question,
// and the fault log still counts it.
TEST_F(LinkE2eTest, ADroppedPositionReplyIsCountedInTheFaultLog) {
  start("at 1 drop 1 _P\n", platform::IDOK);
  const QString logPath = folder.filePath(QStringLiteral("error.fev"));
  auto log = [&] {
    QFile file(logPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  ASSERT_TRUE(waitUntil([&] { return log().contains("RETRY: "); }, 8000));
  EXPECT_TRUE(log().contains(", 1 missing and 0 unreadable position replies sent again"))
      << log().toStdString();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(link.online);
}

// A fault-log reply lost beside the polling costs the polling no more than a
// position reply's time-out: the line serves one request at a time, so a
// longer wait for it would hide a press of the buttons.
TEST_F(LinkE2eTest, ALostFaultLogReplyHoldsThePollingNoLongerThanALostPosition) {
  start("at 0 version 4.70\nat 1 drop 1 _Y1\nat 1 fault 15\n", platform::IDOK);
  const QString logPath = folder.filePath(QStringLiteral("error.fev"));
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> at;  // when each position reply came
  window.completed = [&](const char* command) {
    if (std::string(command) == "_P") at.push_back(clock.elapsed());
  };
  ASSERT_TRUE(waitUntil([&] { return QFile(logPath).size() > 0; }, 12000));
  waitUntil([] { return false; }, 300);
  window.completed = nullptr;
  ASSERT_GE(at.size(), 10u);
  qint64 longest = 0;
  for (std::size_t k = 1; k < at.size(); ++k) longest = std::max(longest, at[k] - at[k - 1]);
  EXPECT_LT(longest, 400) << "polling held up for " << longest << " ms";
  EXPECT_TRUE(link.online);
  ASSERT_EQ(boxes.size(), 1u);  // the warning, and no time-out question
}

}  // namespace
