/*
 * Follows a controller fault from the status word in a reply to the message box, the off-line
 * question and the entry in error.fev. The LinkTest cases report faults directly or through
 * completed replies and inspect the recorded boxes. The FaultLogTest cases go on from there: a
 * reported fault is picked up by the next link timer call, which starts a collection of seven
 * record requests and one for statistics, and a later timer call writes the entry. Request numbers
 * in these tests count all commands sent, so the order of the calls matters.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/fault_table.h"
#include "platform/paths.h"
#include "tests/link/link_fixture.h"

namespace {

using platform::IDNO;
using platform::IDYES;

// A run of consecutive codes, both ends included, whose message numbers rise in step. In the row
// {59, 62, 29}, code 60 has number 29 + 1 = 30.
struct FaultRow {
  int firstCode, lastCode, firstNumber;
  FaultKind kind;
};

// The whole fault table: codes, their numbers and the kind of message.
const FaultRow kFaultTable[] = {
    {1, 6, 1, FaultKind::offlineQuestion},    {7, 12, 7, FaultKind::offlineQuestion},
    {13, 13, 13, FaultKind::offlineQuestion}, {14, 14, 14, FaultKind::errorNotice},
    {15, 15, 15, FaultKind::warningNotice},   {16, 17, 16, FaultKind::errorNotice},
    {18, 19, 18, FaultKind::offlineQuestion}, {20, 21, 20, FaultKind::warningNotice},
    {22, 22, 22, FaultKind::offlineQuestion}, {23, 23, 23, FaultKind::warningNotice},
    {24, 28, 24, FaultKind::offlineQuestion}, {59, 62, 29, FaultKind::offlineQuestion},
};

// Indexed by message number, not by fault code; the empty entry 0 lets numbers start at 1. Codes
// 59 to 62 therefore use entries 29 to 32.
const char* const kFaultTexts[] = {"",
                                   "Hardware error, transducer #1",
                                   "Hardware error, transducer #2",
                                   "Hardware error, transducer #3",
                                   "Hardware error, transducer #4",
                                   "Hardware error, transducer #5",
                                   "Hardware error, transducer #6",
                                   "Transducer #1 out of calibration",
                                   "Transducer #2 out of calibration",
                                   "Transducer #3 out of calibration",
                                   "Transducer #4 out of calibration",
                                   "Transducer #5 out of calibration",
                                   "Transducer #6 out of calibration",
                                   "No transducer voltage",
                                   "Not enough points for this command",
                                   "Points are too close together",
                                   "Temp system not repeatable",
                                   "No solution for given points",
                                   "Error saving internal data",
                                   "Zero or negative diameter given",
                                   "Serial Number Missmatch!",
                                   "Not Calibrated; Unusable!",
                                   "Floating Point Error in controller",
                                   "Temperature Deviated \u00b15\u00b0C in 5Min",
                                   "Checksum Error",
                                   "Error writing to given address",
                                   "DMA or A/D error",
                                   "Hardware error, transducer #7",
                                   "Transducer #7 out of calibration",
                                   "Missing/Invalid external arm data",
                                   "Error initializing serial port",
                                   "Error reading internal data",
                                   "Analog interface initialization error"};

TEST_F(LinkTest, EveryFaultCodeShowsItsTextAndKind) {
  // Codes outside the table, such as 0, 29 to 58 and 63, stay at none and must show no box.
  std::vector<FaultKind> kinds(64, FaultKind::none);
  std::vector<int> numbers(64, 0);
  for (const FaultRow& row : kFaultTable)
    for (int code = row.firstCode; code <= row.lastCode; ++code) {
      kinds[code] = row.kind;
      numbers[code] = row.firstNumber + (code - row.firstCode);
    }
  link.online = true;
  for (int code = 0; code < 64; ++code) {
    boxes.clear();
    answers = {IDNO};
    // The code sits in bits 2 to 7 and the subcode from bit 8 up. Code 3 gives 0x0C + 0x500 + 1 =
    // 0x50D; the lowest bit is set to show that it does not disturb the decoding.
    const int32_t status = (code << 2) | (5 << 8) | 1;
    engine->faults().reportFault(nullptr, status);
    const FaultInfo info = decodeFault(status);
    EXPECT_EQ(info.kind, kinds[code]) << code;
    EXPECT_EQ(info.subcode, 5);
    if (kinds[code] == FaultKind::none) {
      EXPECT_TRUE(boxes.empty()) << code;
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << code;
    // The blank line after the subcode is there for every kind; only the question text is left out
    // for notices.
    const std::string expected = std::string(kFaultTexts[numbers[code]]) +
                                 "\n\nCode:" + std::to_string(code) + "  Subcode:5\n\n" +
                                 (kinds[code] == FaultKind::offlineQuestion ? "Run OFFLINE?" : "");
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(expected.c_str())) << code;
    const bool warning = kinds[code] == FaultKind::warningNotice;
    EXPECT_EQ(boxes[0].caption, warning ? QStringLiteral("WARNING") : QStringLiteral("ERROR"));
    // The second button of a Yes/No box is No, so pressing Enter by habit does not take the arm
    // off line.
    const unsigned buttons = kinds[code] == FaultKind::offlineQuestion
                                 ? platform::MB_YESNO | platform::MB_DEFBUTTON2
                                 : platform::MB_OK;
    EXPECT_EQ(boxes[0].flags, buttons | platform::MB_ICONEXCLAMATION | platform::MB_TASKMODAL);
  }
  EXPECT_TRUE(link.online);  // every question was answered No
}

TEST_F(LinkTest, FaultStatusWordsFromReplies) {
  goOnline();
  dbl.complete(0, statusReply("4.60"));  // the position request is the oldest open one now
  struct Case {
    int32_t status;
    const char* text;  // empty: nothing shown
  };
  // 0x1F0 has the low byte 0xF0 = 240, and 240 / 4 = 60, with subcode 1. 0x80 gives code 32, which
  // has no message, and 0x103 gives code 0 with both low bits set.
  const Case cases[] = {
      {0x0C, "Hardware error, transducer #3\n\nCode:3  Subcode:0\n\nRun OFFLINE?"},
      {0x1F0, "Error initializing serial port\n\nCode:60  Subcode:1\n\nRun OFFLINE?"},
      {0x80, ""},
      {0x3C, "Points are too close together\n\nCode:15  Subcode:0\n\n"},
      {0x103, ""},
  };
  for (const Case& c : cases) {
    boxes.clear();
    answers = {IDNO};
    dbl.complete(-1, positionReply(c.status, 1, 2, 3, 0, 0, 0));
    if (*c.text) {
      ASSERT_EQ(boxes.size(), 1u) << c.status;
      EXPECT_EQ(boxes[0].text.toStdString(), c.text);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.status;
    }
    EXPECT_TRUE(link.online);
    EXPECT_FLOAT_EQ(sample.x, 1.0f);  // a reply with a fault is still used
  }
}

TEST_F(LinkTest, RunOfflineYesGoesOffLine) {
  goOnline();
  answers = {IDYES};
  // Taken beforehand, so the check counts only the close caused by the answer.
  const int closes = dbl.closeCount();
  dbl.complete(1, positionReply(0x0C, 0, 0, 0, 0, 0, 0));
  EXPECT_FALSE(link.online);
  EXPECT_EQ(dbl.closeCount(), closes + 1);
  EXPECT_EQ(link.title, QStringLiteral("Moravel 3D - Off Line"));
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 0);
}

// 0x38 is code 14 and 0x3C code 15, both plain notices. The second fault arrives while the first
// box is still open and must be dropped, not shown on top.
TEST_F(LinkTest, FaultMessagesNeverStack) {
  link.online = true;
  int nested = 0;
  onBox = [&](const platform::MessageBoxRecord&) {
    // The counter limits this to one nested report; without it a failing guard would recurse
    // without end.
    if (nested++ == 0) engine->faults().reportFault(nullptr, 0x3C);  // from a nested reply
  };
  engine->faults().reportFault(nullptr, 0x38);
  EXPECT_EQ(boxes.size(), 1u);
  engine->faults().reportFault(nullptr, 0x3C);  // the guard is released afterwards
  EXPECT_EQ(boxes.size(), 2u);
}

// Adds a temporary program folder and a controller new enough to keep a log, so each test starts
// with the arm on line and no log file.
class FaultLogTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    // Set before going on line, so that everything logged lands in the temporary folder.
    platform::setProgramFolderForTests(folder.path() + QLatin1Char('/'));
    goOnline();  // requests 0 and 1
    settings.controller.controllerVersion = 460;
    settings.controller.armSerial = "KA-1";
    settings.controller.calibrationDate = "2004-05-12";
  }
  void TearDown() override {
    // The folder is deleted with the fixture, so the override must not remain for later tests.
    platform::setProgramFolderForTests(QString());
    LinkTest::TearDown();
  }
  // A missing file and an empty one both give an empty result, so tests for "no log" need no
  // separate check.
  QByteArray logBytes() const {
    QFile file(folder.path() + QStringLiteral("/error.fev"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Answers the collection's eight requests, starting at request `first`.
  void answerCollection(int first) {
    // The numbers are consecutive only while no position reply is completed in between, as that
    // would send another _P. Just the third reply holds a record that should reach the log.
    for (int i = 0; i < 7; ++i)
      dbl.complete(first + i, i == 2 ? "10000 2 3 4 5 6 7" : "ff00 1 1 1 1 1 1");
    dbl.complete(first + 7, "0 1 2 3 4 5 6 7 8 9");
  }
  QTemporaryDir folder;
};

TEST_F(FaultLogTest, AFaultLeadsToOneLogEntry) {
  answers = {IDNO};
  // This only marks the fault as pending; the timer call below sends the first request.
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  const int first = 2;
  // One request at a time, each after the reply of the one before.
  EXPECT_EQ(dbl.commands(first), "_Y1");
  EXPECT_EQ(dbl.sent(first).replyLength, 64u);
  // It waits as long as its reply takes on the line, not a fixed second.
  const uint32_t baud = uint32_t(settings.user.baud);
  // 64 bytes of 8 bits, times 1000 for milliseconds, divided by the baud rate. At 9600 baud that
  // is 512000 / 9600 = 53 after integer division, plus the configured time base.
  EXPECT_EQ(dbl.sent(first).timeoutMs, 64u * 8000u / baud + uint32_t(settings.user.linkTimeBase));
  // Cleared when the collection starts, so that a fault arriving during it can set the flag again.
  EXPECT_FALSE(faultLog.faultPending.isSet());
  engine->session().onLinkTimer();  // nothing more while the collection runs
  EXPECT_EQ(dbl.sentCount(), first + 1);
  answerCollection(first);
  EXPECT_EQ(dbl.commands(first), "_Y1 _Y1 _Y1 _Y1 _Y1 _Y1 _Y1 _G STATS");
  EXPECT_EQ(dbl.sent(first + 7).replyLength, 89u);
  // The last reply only completes the data; this call writes the entry.
  engine->session().onLinkTimer();
  const QByteArray log = logBytes();
  EXPECT_TRUE(log.startsWith("STAMP: BY: Moravel3D WIN32, DATE: ")) << log.toStdString();
  EXPECT_TRUE(log.contains(", ARM: KA-1, CALIBRATED: 2004-05-12, VERSION: 4.60\r\n"));
  EXPECT_TRUE(log.contains("\r\nERROR: 10000 2 3 4 5 6 7\r\n"));
  EXPECT_FALSE(log.contains("ff00"));
  // The reply starts with a 0 that does not appear here; the nine values after it are written as
  // eight-digit hexadecimal.
  EXPECT_TRUE(
      log.endsWith("STATS: 00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008 "
                   "00000009\r\n"));
  EXPECT_EQ(log.count("STAMP"), 1);
  // The record count and the collecting flag are reset with the write, ready for the next fault.
  EXPECT_EQ(faultLog.faultRecordCount, 0);
  EXPECT_FALSE(faultLog.collecting);
}

// A collection reply that does not come is asked for again, up to three
// times, without a question and without taking the arm off line.
TEST_F(FaultLogTest, AMissingCollectionReplyIsAskedForAgain) {
  answers = {IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  const int first = 2;
  ASSERT_EQ(dbl.commands(first), "_Y1");
  // Each timeout sends the same command again as a new request, so the one to fail next is always
  // the last sent.
  for (int attempt = 0; attempt < 3; ++attempt)
    dbl.complete(dbl.sentCount() - 1, "", KELM_STATUS_TIMEOUT);
  EXPECT_EQ(dbl.commands(first), "_Y1 _Y1 _Y1 _Y1");
  EXPECT_EQ(boxes.size(), 1u);  // the fault's own message only
  EXPECT_TRUE(link.online);
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);  // the polling goes on
  dbl.complete(dbl.sentCount() - 1, "", KELM_STATUS_TIMEOUT);
  EXPECT_EQ(boxes.size(), 2u);  // the fourth time it asks
}

TEST_F(FaultLogTest, OlderControllersKeepNoLog) {
  // One below 460, the version at which the log begins. The two requests from going on line stay
  // the only ones.
  settings.controller.controllerVersion = 459;
  answers = {IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  EXPECT_EQ(dbl.sentCount(), 2);
  EXPECT_TRUE(logBytes().isEmpty());
}

// The second fault must neither restart the running collection nor get lost. The first collection
// takes requests 2 to 9, so the one for the second fault starts at 10.
TEST_F(FaultLogTest, AFaultDuringACollectionWaitsForIt) {
  answers = {IDNO, IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  engine->faults().reportFault(nullptr, 0x1F0);  // before any record came
  engine->session().onLinkTimer();
  EXPECT_EQ(dbl.sentCount(), 3);  // no second collection
  answerCollection(2);
  engine->session().onLinkTimer();  // written; the second fault starts its own collection
  engine->session().onLinkTimer();
  EXPECT_EQ(dbl.commands(10), "_Y1");
  answerCollection(10);
  EXPECT_EQ(dbl.commands(10), "_Y1 _Y1 _Y1 _Y1 _Y1 _Y1 _Y1 _G STATS");
}

// A fault just before a press must not hide it: position requests go on
// between the collection's requests, never more than one in flight.
TEST_F(FaultLogTest, PollingGoesOnDuringACollection) {
  answers = {IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  ASSERT_EQ(dbl.commands(1), "_P _Y1");
  // Status 2 has fault code 0 and only a button bit set, so it is a press and not another fault.
  dbl.complete(1, positionReply(2, 1, 2, 3, 0, 0, 0));  // FRONT down
  EXPECT_EQ(dbl.commands(1), "_P _Y1 _P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
  EXPECT_TRUE(sample.front);
  // A record reply triggers the next record request and a position reply the next position
  // request; the two chains run side by side.
  dbl.complete(2, "1 2 3 4 5 6 7");
  EXPECT_EQ(dbl.commands(1), "_P _Y1 _P _Y1");
  dbl.complete(3, positionReply(0, 1, 2, 3, 0, 0, 0));
  EXPECT_EQ(dbl.commands(1), "_P _Y1 _P _Y1 _P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

// Unreadable position replies sent again without a question still show in the
// fault log: a line at the first, then at most one a minute with the count.
// (Missing ones, which the library sends again, are counted the same way.)
TEST_F(FaultLogTest, SilentRetriesAreCounted) {
  // A reply that cannot be parsed is answered by sending the position request again, which becomes
  // request 2.
  dbl.complete(1, std::string(74, 'x'));
  EXPECT_TRUE(boxes.empty());
  dbl.complete(2, positionReply(0, 1, 2, 3, 0, 0, 0));
  // Two bad replies in a row still bring no question. They fall within a minute of the first log
  // line, so they are counted but not yet written.
  dbl.complete(3, std::string(74, 'x'));
  dbl.complete(4, std::string(74, 'x'));
  EXPECT_EQ(dbl.commands(1), "_P _P _P _P _P");
  EXPECT_TRUE(boxes.empty());
  QByteArray log = logBytes();
  EXPECT_EQ(log.count("RETRY: "), 1) << log.toStdString();
  EXPECT_TRUE(
      log.endsWith(", 0 missing and 1 unreadable position replies sent again without asking\r\n"));
  // Shutdown writes the held count; it says 2 because the first failure was already logged.
  engine->session().shutdown();  // the two since are written at the end
  log = logBytes();
  EXPECT_EQ(log.count("RETRY: "), 2) << log.toStdString();
  EXPECT_TRUE(
      log.endsWith(", 0 missing and 2 unreadable position replies sent again without asking\r\n"));
}

TEST_F(FaultLogTest, ACollectionThatCannotFinishIsAbandoned) {
  answers = {IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  EXPECT_TRUE(faultLog.collecting);
  // Losing the activation closes the link, and the collection must end with it, or the flag would
  // block the next one.
  engine->session().onActivateApp(false);  // the link closes: those replies will not come
  EXPECT_FALSE(faultLog.collecting);
  // Request 2 belongs to the abandoned collection, so its data must not be stored as a record.
  dbl.complete(2, "1 2 3 4 5 6 7");  // a late reply changes nothing
  EXPECT_EQ(faultLog.faultRecordCount, 0);

  goOnline();
  answers = {IDNO};
  engine->faults().reportFault(nullptr, 0x1F0);
  engine->session().onLinkTimer();
  EXPECT_TRUE(faultLog.collecting);
  // Moves the start back so the collection looks overdue without the test having to wait. The next
  // timer call then gives it up.
  faultLog.collectionStart -= std::chrono::seconds(11);
  engine->session().onLinkTimer();
  EXPECT_FALSE(faultLog.collecting);
}

// Formats an entry directly, with no link involved. Records 1 and 4 are written, while record 0
// with 0xFF00 and the untouched records are left out. Error values are lower-case hexadecimal
// without padding, and statistics are upper-case with eight digits.
TEST(FaultLogEntry, BytesOfACompleteEntry) {
  FaultLog log;
  log.faultRecords[0].values = {0x0000FF00, 1, 2, 3, 4, 5, 6};
  log.faultRecords[1].values = {0x00010000, 0xa, 0xb, 0xc, 0xd, 0xe, 0xf};
  log.faultRecords[4].values = {0x00000001, 0, 0, 0, 0, 0, 0xdeadbeef};
  log.faultStats = {1, 0xABCDEF, 3, 4, 5, 6, 7, 8, 0xFFFFFFFF};
  SettingsRecord settings;
  settings.controller.armSerial = "KA-0001";
  settings.controller.calibrationDate = "12/05/2004";
  settings.controller.controllerVersion = 470;
  // 7 March 2005 is written month first with a two-digit year, 03-07-05. The calibration date is
  // text and is copied as it stands.
  const QDateTime when(QDate(2005, 3, 7), QTime(9, 5, 1));
  EXPECT_EQ(formatFaultLogEntry(log, settings, when).toStdString(),
            "STAMP: BY: Moravel3D WIN32, DATE: 03-07-05, TIME: 09:05:01, ARM: KA-0001, "
            "CALIBRATED: 12/05/2004, VERSION: 4.70\r\n"
            "ERROR: 10000 a b c d e f\r\n"
            "ERROR: 1 0 0 0 0 0 deadbeef\r\n"
            "STATS: 00000001 00ABCDEF 00000003 00000004 00000005 00000006 00000007 00000008 "
            "FFFFFFFF\r\n");
}

}  // namespace
