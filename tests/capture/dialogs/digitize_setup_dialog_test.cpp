// Digitize Setup: what OK takes from the fields, Cancel, a unit change while
// it is open, and the two guided runs driven by the arm buttons.
#include "capture/dialogs/digitize_setup_dialog.h"

#include <QDialog>
#include <QLineEdit>

#include "capture/button_targets.h"
#include "config/capture_lengths.h"
#include "config/settings_file.h"
#include "platform/dialog_items.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/scripted_responders.h"

namespace {

using namespace capture::digitize_setup;
using testsupport::ScriptedDialogs;

// Plays the window underneath, which owns the arm buttons before a guided run takes them and has
// to get them back afterwards.
class BaseWindow : public QObject, public ButtonTarget {
 public:
  void onArmButtons(PositionSample&) override { ++events; }
  int events = 0;
};

class DigitizeSetupTest : public SettingsDialogsTest {
 protected:
  void SetUp() override {
    SettingsDialogsTest::SetUp();
    // Off at the start, so the click on kBeep in the first test turns it on.
    settings.user.beepOnCapture = 0;
    pushButtonTarget(buttons, &base);
  }

  // Takes one step per dialog, in the order the dialogs open. A guided run opens its dialog from a
  // click inside the first step, so the second step runs to its end before that click returns.
  int run(std::vector<ScriptedDialogs::Step> steps) {
    ScriptedDialogs dialogs;
    for (auto& step : steps) dialogs.then(std::move(step));
    return capture::runDigitizeSetup(nullptr, context(), capture::DigitizeSetupHost{&buttons, {}});
  }

  // One press and release as two position replies bring them.
  void press(bool front, bool back, Vector3 at = {}) {
    sample.x = float(at.x);
    sample.y = float(at.y);
    sample.z = float(at.z);
    sample.front = front;
    sample.back = back;
    // Only edges are delivered, so the release below needs its own dispatch; without it the next
    // press of the same button would count as still held. The position is set first because the
    // target reads it from the sample.
    dispatchButtons(buttons, sample, settings);
    sample.front = sample.back = false;
    dispatchButtons(buttons, sample, settings);
  }
  // One hit is a FRONT press followed by a BACK press at the same place.
  void hit(Vector3 at) {
    press(true, false, at);
    press(false, true, at);
  }

  // Sets the text directly instead of sending keys, which also gets past any validator, so even
  // text that does not parse reaches OK. The id has to belong to a line edit.
  static void type(QDialog& d, int id, const char* text) {
    qobject_cast<QLineEdit*>(platform::item(&d, id))->setText(QString::fromLatin1(text));
  }

  // Declared before base, so the registry still exists while base is being destroyed.
  ButtonTargetRegistry buttons;
  BaseWindow base;
};

TEST_F(DigitizeSetupTest, OkTakesTheFieldsAndCancelDiscardsThem) {
  settings.user.autoSave = 4;
  settings.user.droXyz = 1;
  settings.user.droAbc = 0;
  settings.user.droIjk = 1;
  settings.user.bufferFontSize = 11;  // shows as 12
  // Used for both runs, so they differ only in the button that closes the dialog.
  const auto edit = [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Digitize Setup");
    // MORAVEL_SHOTS=<folder> keeps a picture of the dialog as it opens.
    if (qEnvironmentVariableIsSet("MORAVEL_SHOTS"))
      d.grab().save(qEnvironmentVariable("MORAVEL_SHOTS") + "/digitize_setup.png");
    EXPECT_EQ(platform::itemText(&d, kFontSize), "12");
    EXPECT_EQ(platform::itemText(&d, kStream), "1.0000");
    type(d, kStart, "1.5");
    type(d, kIncrement, "-0.5");
    type(d, kPlanes, "0");
    type(d, kStream, "0.25");
    type(d, kAutoSave, "never");  // does not parse: stays 4
    platform::clickItem(&d, kYz);
    platform::clickItem(&d, kCaptureFollow);
    EXPECT_FALSE(platform::item(&d, kCaptureXyz)->isEnabled());
    platform::clickItem(&d, kBeep);
  };
  EXPECT_EQ(run({[&](QDialog& d) {
              edit(d);
              platform::clickItem(&d, kCancel);
            }}),
            kCancel);
  // The second run relies on this too: edit expects the stream field to open at 1.0000 again.
  EXPECT_EQ(settings.user.streamResolution, 1.0f);
  EXPECT_EQ(settings.user.lockedPlane, 0);

  EXPECT_EQ(run({[&](QDialog& d) {
              edit(d);
              platform::clickItem(&d, kOk);
            }}),
            kOk);
  EXPECT_EQ(settings.user.rangeBegin, 1.5f);
  // The sign typed with the increment is dropped, and a plane count of 0 becomes 1. With a single
  // plane the range ends where it begins, at 1.5.
  EXPECT_EQ(settings.user.increment, 0.5f);
  EXPECT_EQ(settings.user.rangeNumber, 1);
  EXPECT_EQ(settings.user.rangeEnd, 1.5f);
  EXPECT_EQ(settings.user.streamResolution, 0.25f);
  EXPECT_EQ(settings.user.autoSave, 4);
  EXPECT_EQ(settings.user.lockedPlane, 2);
  EXPECT_EQ(settings.user.bufferFontSize, 12);
  EXPECT_EQ(settings.user.beepOnCapture, 1);
  EXPECT_EQ(settings.user.captureFollow, 1);
  // Packs three flags into one number. Capture follows the readouts set above, XYZ on, ABC off and
  // IJK on, so 1 + 0 + 4 = 5.
  EXPECT_EQ(settings.user.captureXyz + settings.user.captureAbc * 2 + settings.user.captureIjk * 4,
            5);
  // And the settings file holds them.
  QFile file(config::settingsFilePath());
  // Opened without QIODevice::Text, which would turn each \r\n into \n and make the checks below
  // fail.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  EXPECT_TRUE(written.contains("STREAM=0.250000\r\n"));
  EXPECT_TRUE(written.contains("LOCKED_PLANE_INCREMENT=0.500000\r\n"));
}

TEST_F(DigitizeSetupTest, UnitChangeWhileOpenConvertsTheLengthsShown) {
  settings.user.streamResolution = 0.25f;
  settings.user.increment = 1.0f;
  EXPECT_EQ(run({[&](QDialog& d) {
              // A status reply brings millimetres: the shared record converts.
              settings.controller.unitFactor = 25.4;
              settings.controller.unitLabel = std::string_view("mm");
              // The new factor has to be in place before this call, and the dialog is refreshed
              // after it: 0.25 * 25.4 = 6.35 and 1 * 25.4 = 25.4.
              config::convertCaptureLengths(settings, true);
              capture::openDigitizeSetup()->refreshFromShared();
              EXPECT_EQ(platform::itemText(&d, kStream), "6.3500");
              EXPECT_EQ(platform::itemText(&d, kIncrement), "25.4000");
              // Reported after the last refresh: OK takes it as well.
              settings.controller.armSerial = std::string_view("KA9999");
              platform::clickItem(&d, kOk);
            }}),
            kOk);
  // Converted once: OK must not multiply 6.35 by the factor again.
  EXPECT_FLOAT_EQ(settings.user.streamResolution, 6.35f);
  // OK hands back a copy that took what the controller reported meanwhile.
  EXPECT_EQ(settings.controller.unitFactor, 25.4);
  EXPECT_EQ(settings.controller.armSerial.str(), "KA9999");
  // The pointer used for the refresh is null again once the dialog has closed.
  EXPECT_EQ(capture::openDigitizeSetup(), nullptr);
}

TEST_F(DigitizeSetupTest, DigitizeStartAveragesTheHitsIntoTheStartField) {
  // The two hits average to (1.5, 2, 3), and the family picks the coordinate across its planes: Z
  // for XY, Y for XZ, X for YZ. The three results differ, so a start left over from the previous
  // case would show.
  struct Case {
    int family;
    const char* start;
  } cases[] = {{kXy, "3.0000"}, {kXz, "2.0000"}, {kYz, "1.5000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    EXPECT_EQ(run({[&](QDialog& d) {
                     platform::clickItem(&d, c.family);
                     platform::clickItem(&d, kDigitizeStart);
                     EXPECT_EQ(platform::itemText(&d, kStart), c.start);
                     platform::clickItem(&d, kOk);
                   },
                   [&](QDialog& digitize) {
                     EXPECT_EQ(digitize.windowTitle(), "Locked-Plane Start");
                     hit({1, 2, 2});
                     hit({2, 2, 4});
                     platform::clickItem(&digitize, 1);
                   }}),
              kOk);
    EXPECT_EQ(settings.user.rangeBegin, QString::fromLatin1(c.start).toFloat());
  }
  // The buttons are the base window's again.
  EXPECT_TRUE(buttons.isCurrent(&base));
  // The base window's own push had no earlier target to save, so an empty stack means that the
  // guided runs undid their registrations.
  EXPECT_TRUE(buttons.buttonTargetStack.empty());
}

TEST_F(DigitizeSetupTest, CancelledRunsChangeNothingAndDefineUserMakesThePlane) {
  // Differs from any coordinate touched below, so a start taken from a cancelled hit could not
  // pass for it.
  settings.user.rangeBegin = 7;
  EXPECT_EQ(run({[&](QDialog& d) {
                   platform::clickItem(&d, kDigitizeStart);
                   platform::clickItem(&d, kDefineUser);
                   EXPECT_EQ(platform::itemText(&d, kStart), "7.0000");
                   platform::clickItem(&d, kOk);
                 },
                 [&](QDialog& digitize) {
                   hit({1, 1, 1});
                   platform::clickItem(&digitize, 2);  // Cancel: its hit goes with it
                 },
                 [&](QDialog& digitize) {
                   EXPECT_EQ(digitize.windowTitle(), "Define User Plane");
                   // Origin, +X, a third point in the plane: the plane x = 5,
                   // its X along machine Y.
                   for (Vector3 at : {Vector3{5, 0, 0}, Vector3{5, 2, 0}, Vector3{5, 0, 3}}) {
                     hit(at);
                     press(false, true);  // double BACK: the next step, past the
                     press(false, true);  // last one the run ends
                   }
                 }}),
            kOk);
  EXPECT_EQ(settings.user.rangeBegin, 7.0f);
  // From the origin (5, 0, 0) this point lies 1 along machine Y, 2 along machine Z and 1 off the
  // plane, giving x = 1, y = 2 and a z of size 1 whose sign is left open.
  const Vector3 p = toSystem(settings.user.userPlane, {6, 1, 2});
  EXPECT_NEAR(p.x, 1, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
  EXPECT_NEAR(std::fabs(p.z), 1, 1e-6);
  EXPECT_TRUE(buttons.isCurrent(&base));
}

}  // namespace
