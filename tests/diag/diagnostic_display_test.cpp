// The diagnostic display as the position task that polls while it is open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <string>

#include "diag/diagnostic_display.h"
#include "platform/dialog_items.h"
#include "tests/link/link_fixture.h"

namespace {

using diag::DiagnosticDisplay;

std::string diagnosticReply(int length, const char* status = "N", int buttons = 0) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%s %d +0010.5000 -0003.2500 +0001.0000 +010.0000 +020.0000 +030.0000 +040.0000 "
                "+050.0000 +060.0000%s +021.500\r\n",
                status, buttons, length >= 140 ? " +070.0000" : "");
  std::string reply = text;
  reply.resize(std::size_t(length), ' ');
  return reply;
}

class DiagnosticDisplayTest : public LinkTest {
 protected:
  void open() {
    const int base = dbl.sentCount();
    goOnline();
    dbl.complete(base, statusReply("4.70"));  // _G; the first _P is out
    display = std::make_unique<DiagnosticDisplay>(*engine, link, settings);
    first = dbl.sentCount();
    // The position request's reply arms the display's probe.
    dbl.complete(base + 1, positionReply(0, 1, 2, 3, 0, 0, 0));
  }
  int last() const { return dbl.sentCount() - 1; }
  QString text(int id) { return platform::itemText(display.get(), id); }

  std::unique_ptr<DiagnosticDisplay> display;
  int first = 0;
};

TEST_F(DiagnosticDisplayTest, TakesPollingOverAndGivesItBackOnClose) {
  settings.controller.unitLabel = std::string_view("mm");
  open();
  ASSERT_EQ(dbl.commands(first), "_O");
  // Its time-out follows from the length on the line, as every position request's.
  EXPECT_EQ(dbl.sent(-1).replyLength, 140u);
  EXPECT_EQ(dbl.sent(-1).retries, 0u);
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);

  dbl.complete(last(), diagnosticReply(100));  // too short to tell: asked again
  EXPECT_EQ(dbl.sent(-1).replyLength, 140u);
  dbl.complete(last(), diagnosticReply(129));
  EXPECT_EQ(display->kind(), diag::SampleKind::sixAxis);
  EXPECT_EQ(dbl.sent(-1).replyLength, 129u);
  EXPECT_EQ(dbl.sent(-1).retries, 1u);

  dbl.complete(last(), diagnosticReply(129, "N", 1));
  EXPECT_EQ(text(DiagnosticDisplay::kX), QStringLiteral("+0010.5000mm"));
  EXPECT_EQ(text(DiagnosticDisplay::kAngle1 + 5), QString::fromUtf8("+060.0000\u00b0"));
  EXPECT_EQ(text(DiagnosticDisplay::kTemperature), QString::fromUtf8("+0021.5000\u00b0C"));
  EXPECT_TRUE(platform::item(display.get(), DiagnosticDisplay::kBack)->isEnabled());
  EXPECT_FALSE(platform::item(display.get(), DiagnosticDisplay::kFront)->isEnabled());
  EXPECT_TRUE(platform::item(display.get(), DiagnosticDisplay::kAngle7)->isHidden());
  // 'H' with no button bits: neither indicator is pressed.
  dbl.complete(last(), diagnosticReply(129, "H", 0));
  EXPECT_FALSE(platform::item(display.get(), DiagnosticDisplay::kBack)->isEnabled());
  EXPECT_FALSE(platform::item(display.get(), DiagnosticDisplay::kFront)->isEnabled());
  // A reply that does not parse is asked for again and changes nothing.
  dbl.complete(last(), std::string(129, 'x'));
  EXPECT_EQ(text(DiagnosticDisplay::kX), QStringLiteral("+0010.5000mm"));
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);

  const int before = dbl.sentCount();
  display->done(DiagnosticDisplay::kClose);
  EXPECT_EQ(dbl.commands(before), "_I");
  EXPECT_EQ(dbl.sent(-1).replyLength, 12u);
  EXPECT_FALSE(link.modalTaskActive);
  // The display's last request comes back and normal polling carries on.
  dbl.complete(before - 1, diagnosticReply(129));
  EXPECT_EQ(dbl.commands(before), "_I _P");
  EXPECT_EQ(engine->requests().outstandingPositionRequests(), 1);
}

TEST_F(DiagnosticDisplayTest, TheArmTypeDecidesWhetherASeventhAxisIsShown) {
  const struct {
    int armType;
    bool seven;
  } cases[] = {{1, false}, {2, false}, {3, true}, {0, true}};
  for (const auto& c : cases) {
    open();
    settings.controller.armType = c.armType;  // as the status reply had said
    dbl.complete(last(), diagnosticReply(140));
    EXPECT_EQ(display->kind() == diag::SampleKind::sevenAxis, c.seven) << c.armType;
    EXPECT_EQ(dbl.sent(-1).replyLength, c.seven ? 140u : 129u) << c.armType;
    dbl.complete(last(), diagnosticReply(c.seven ? 140 : 129));
    EXPECT_EQ(!platform::item(display.get(), DiagnosticDisplay::kAngle7)->isHidden(), c.seven);
    EXPECT_EQ(text(DiagnosticDisplay::kAngle7),
              c.seven ? QString::fromUtf8("+070.0000\u00b0") : QString())
        << c.armType;
    display.reset();
    engine->session().goOffline();
  }
}

}  // namespace
