/*
 * Binds CommLibrary to test doubles of the communication library and checks which calls get
 * through. Every test runs with a responder that records message boxes and answers OK, so nothing
 * waits for a user. The double counts what reaches it and can fire control outcomes on demand,
 * while a missing or incomplete library must leave a binding whose calls do nothing and return 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/comm_library.h"
#include "platform/message_box.h"
#include "tests/link/library_double.h"

namespace {

class CommLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageBoxResponder([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::IDOK);
    });
  }
  // The responder captures this fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { platform::setMessageBoxResponder({}); }

  void expectMissingMessage() {
    // Stops this helper before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("KELMCOMM.DLL Missing or Corrupted"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Init"));
    // The mask keeps the modality bits only; buttons and icon are not compared.
    EXPECT_EQ(boxes[0].flags & 0xF000u, unsigned(platform::MB_SYSTEMMODAL));
  }

  std::vector<platform::MessageBoxRecord> boxes;
};

TEST_F(CommLibraryTest, PresentLibraryIsBoundWithTheExtendedForm) {
  LibraryDouble dbl;
  ASSERT_TRUE(dbl.loaded());
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(dbl.path()));
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(library.isBound());
  EXPECT_EQ(library.version(), 220);
  EXPECT_TRUE(library.usesExForm());
  ArmRequest request{};
  EXPECT_EQ(library.sendCommand(nullptr, &request), 1);
  EXPECT_EQ(dbl.sentCount(), 1);
}

// The extended form needs both version 214 or later and the Ex entry: 213 fails on the version,
// and 300 without the entry fails too.
TEST_F(CommLibraryTest, ControlFormFollowsVersionAndExEntry) {
  struct Case {
    const char* module;
    int32_t version;
    bool ex;
  };
  for (const Case& c : {Case{"kelmcomm_double", 214, true}, Case{"kelmcomm_double", 213, false},
                        Case{"kelmcomm_double_noex", 300, false}}) {
    LibraryDouble dbl(QString::fromLatin1(c.module));
    ASSERT_TRUE(dbl.loaded()) << c.module;
    // Must come before bindFile, since the choice of form is checked right after binding.
    dbl.setVersion(c.version);
    CommLibrary library;
    ASSERT_TRUE(library.bindFile(dbl.path()));
    EXPECT_EQ(library.usesExForm(), c.ex) << c.module << " " << c.version;
  }
}

// Several bindings share one loaded library, so an outcome has to find the one that made the
// request.
TEST_F(CommLibraryTest, ControlOutcomeReachesTheBindingThatAsked) {
  LibraryDouble dbl;
  CommLibrary first;
  CommLibrary second;
  ASSERT_TRUE(first.bindFile(dbl.path()));
  ASSERT_TRUE(second.bindFile(dbl.path()));
  std::vector<std::string> got;
  auto outcome = [&got](const char* who) {
    return [&got, who](uint32_t status, const CommSettings* s) {
      // The plain form reports no settings, so s can be null and is shown as a dash.
      got.push_back(std::string(who) + " " + std::to_string(status) + " " +
                    (s ? std::to_string(s->baud) : "-"));
    };
  };
  CommSettings asked{};
  asked.size = sizeof asked;
  asked.port = 1;
  ASSERT_EQ(first.requestControlEx(nullptr, &asked, outcome("first")), 0);
  CommSettings inUse = asked;
  // Differs from the request, so the text shows that the receiver gets the settings in use and not
  // those asked for.
  inUse.baud = 19200;
  dbl.fireControl(0, &inUse);
  CommLibrary plain;
  ASSERT_TRUE(plain.bindFile(dbl.path()));
  ASSERT_EQ(plain.requestControl(nullptr, 3, outcome("plain")), 0);
  dbl.fireControl(0x20);
  // A receiver that went away gets nothing.
  ASSERT_EQ(second.requestControlEx(nullptr, &asked, outcome("second")), 0);
  second.dropControlOutcome();
  dbl.fireControl(0, &inUse);
  EXPECT_EQ(got, (std::vector<std::string>{"first 0 19200", "plain 32 -"}));
}

TEST_F(CommLibraryTest, MissingLibraryIsReportedAndRunsOffLine) {
  CommLibrary library;
  EXPECT_FALSE(library.bindFile(testsupport::binDir() + QStringLiteral("/libno_such_module.so")));
  expectMissingMessage();
  EXPECT_FALSE(library.isBound());
  EXPECT_FALSE(library.hasControl());
  ArmRequest request{};
  EXPECT_EQ(library.sendCommand(nullptr, &request), 0);
  EXPECT_EQ(library.getControl(nullptr, 1, nullptr), 0);
  EXPECT_EQ(library.commDialogBox(nullptr), 0);
}

// The file loads, but binding is all or nothing: without the send entry the control call must not
// reach the library either.
TEST_F(CommLibraryTest, LibraryWithoutSendEntryCountsAsMissing) {
  LibraryDouble dbl(QStringLiteral("kelmcomm_double_nosend"));
  ASSERT_TRUE(dbl.loaded());
  CommLibrary library;
  EXPECT_FALSE(library.bindFile(dbl.path()));
  expectMissingMessage();
  EXPECT_EQ(library.getControl(nullptr, 1, nullptr), 0);
  EXPECT_EQ(dbl.controlCalls(), 0);
}

TEST_F(CommLibraryTest, UnloadInstallsTheDoNothingFunctionsFirst) {
  LibraryDouble dbl;
  CommLibrary library;
  ASSERT_TRUE(library.bindFile(dbl.path()));
  library.unload();
  EXPECT_FALSE(library.isBound());
  ArmRequest request{};
  EXPECT_EQ(library.sendCommand(nullptr, &request), 0);
  library.closeComm(nullptr);
  // Also shows that neither unload nor the later closeComm called the library's close.
  EXPECT_EQ(dbl.sentCount(), 0);
  EXPECT_EQ(dbl.closeCount(), 0);
}

}  // namespace
