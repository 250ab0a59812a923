// The diagnostic sample: its kind, its fields, and what the display writes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "diag/diagnostic_sample.h"

namespace {

using diag::DiagnosticView;
using diag::SampleKind;

// A sample reply as the controller pads it.
std::string reply(const std::string& body, std::size_t length) {
  // The line end comes straight after the fields and the spaces follow it, so the reply has the
  // exact length that detection and parsing go by, whatever the body's own length.
  std::string text = body + "\r\n";
  text.resize(length, ' ');
  return text;
}

TEST(DiagnosticSample, KindFollowsTheReplyLengthAndTheArmType) {
  // The rows sit on the boundaries: 140 characters give seven axes unless the arm type is 1 or 2,
  // 129 to 139 give six whatever the type, and 128 or fewer tell nothing.
  const struct {
    std::size_t length;
    int armType;
    SampleKind kind;
  } cases[] = {{140, 0, SampleKind::sevenAxis}, {140, 3, SampleKind::sevenAxis},
               {140, 1, SampleKind::sixAxis},   {140, 2, SampleKind::sixAxis},
               {139, 3, SampleKind::sixAxis},   {129, 3, SampleKind::sixAxis},
               {128, 3, SampleKind::unknown},   {0, 0, SampleKind::unknown}};
  for (const auto& c : cases)
    EXPECT_EQ(diag::detectSampleKind(c.length, c.armType), c.kind) << c.length << " " << c.armType;
}

TEST(DiagnosticSample, ParsesEachKindAndRefusesShortOrBrokenReplies) {
  const std::string six = reply(
      "N 2 +0010.5000 -0003.2500 +0001.0000 +010.0000 +020.0000 +030.0000 +040.0000 "
      "+050.0000 +060.0000 +021.500",
      129);
  const auto s = diag::parseDiagnosticSample(six, SampleKind::sixAxis);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->buttons, 2);
  EXPECT_FLOAT_EQ(s->y, -3.25f);
  EXPECT_FLOAT_EQ(s->angles[5], 60.0f);
  EXPECT_FLOAT_EQ(s->temperature, 21.5f);

  const std::string seven = reply(
      "H 0 +0010.5000 -0003.2500 +0001.0000 +010.0000 +020.0000 +030.0000 +040.0000 "
      "+050.0000 +060.0000 +070.0000 +021.500",
      140);
  const auto t = diag::parseDiagnosticSample(seven, SampleKind::sevenAxis);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->buttons, 16);  // 'H' adds bit 4, no button
  EXPECT_FLOAT_EQ(t->angles[6], 70.0f);
  // The seventh angle stands between the sixth and the temperature, so reading this reply with the
  // six-axis layout would give 70 here instead of 21.5.
  EXPECT_FLOAT_EQ(t->temperature, 21.5f);

  // The cut removes only one padding space and leaves every field intact, so it is the length
  // alone that causes the refusal.
  EXPECT_FALSE(diag::parseDiagnosticSample(six.substr(0, 128), SampleKind::sixAxis));
  EXPECT_FALSE(diag::parseDiagnosticSample(six, SampleKind::sevenAxis));  // 129 < 140
  // This reply is long enough, but its second coordinate is not a number.
  EXPECT_FALSE(diag::parseDiagnosticSample(reply("N 2 +1.0 x", 129), SampleKind::sixAxis));
  EXPECT_FALSE(diag::parseDiagnosticSample(six, SampleKind::unknown));
}

TEST(DiagnosticView, WritesOnlyWhatChangedAndTheFirstSampleWhole) {
  DiagnosticView view;
  diag::DiagnosticSample s;  // all zero: still shown the first time
  auto update = view.show(s, SampleKind::sixAxis, "mm", "\xb0");
  // The loop relies on fieldAngle7 being the last field, with all the others numbered below it.
  for (int f = 0; f < DiagnosticView::fieldAngle7; ++f) EXPECT_TRUE(update.texts[f]) << f;
  EXPECT_FALSE(update.texts[DiagnosticView::fieldAngle7]);  // a six-axis arm has none
  EXPECT_EQ(*update.texts[DiagnosticView::fieldX], "+0000.0000mm");
  EXPECT_EQ(*update.texts[DiagnosticView::fieldAngle1], "+000.0000\xb0");
  EXPECT_EQ(*update.texts[DiagnosticView::fieldTemperature],
            "+0000.0000\xb0"
            "C");
  // The indicators are optional values, and an empty one does not equal false, so this also
  // requires the released state to be written on the first sample.
  EXPECT_EQ(update.front, false);
  EXPECT_EQ(update.back, false);

  s.y = 12.5f;
  s.buttons = 1;  // BACK
  update = view.show(s, SampleKind::sixAxis, "mm", "\xb0");
  int written = 0;
  for (const auto& text : update.texts) written += text ? 1 : 0;
  EXPECT_EQ(written, 1);
  EXPECT_EQ(*update.texts[DiagnosticView::fieldY], "+0012.5000mm");
  EXPECT_EQ(update.back, true);
  // Here the optional itself must be empty; one that held false would count as true and fail the
  // check.
  EXPECT_FALSE(update.front);  // unchanged

  s.buttons = 16 | 2;  // 'H' and FRONT
  update = view.show(s, SampleKind::sixAxis, "mm", "\xb0");
  // The value goes from 1 to 18: bit 1 is cleared, which releases BACK, bit 2 presses FRONT, and
  // the 16 from 'H' affects neither indicator.
  EXPECT_EQ(update.back, false);
  EXPECT_EQ(update.front, true);
}

}  // namespace
