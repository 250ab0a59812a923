// The floating-sphere link with its module: six passes of the point
// collection driven by the arm's buttons, then the calculation dialog until
// the module says it is done.
#include <QDialog>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "capture/button_targets.h"
#include "config/settings_record.h"
#include "link/position_sample.h"
#include "platform/dialog_items.h"
#include "platform/run_dialog.h"
#include "probes/floating_sphere_calibration.h"
#include "probes/floating_sphere_link.h"
#include "tests/calib/sphere_touches.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

using probes::FloatingSphereLink;
using testsupport::ScriptedDialogs;

// Drives whole calibration runs: passes queues scripts that feed touches through the button
// registry while floatingSphereRun shows its dialogs. The members are public because the scripts
// in a case table reach them through a reference to this class, which protected access would not
// allow from a derived test.
class FloatingSphereLinkTest : public ::testing::Test {
 public:
  void SetUp() override {
    settings.user.beepOnCapture = 0;
    host.registration = [this](QObject* window, int operation) {
      if (operation == 0)
        pushButtonTarget(buttons, window);
      else
        removeButtonTarget(buttons, window);
    };
    // The samples are sent in millimetres, and this factor lets the run bring them back to inches.
    host.unitFactor = 25.4;
    // Twenty-five touches fill the six passes: five of four steps and one of five.
    touches = testsupport::sphereTouches(scene, 25);
  }

  // One touch through the buttons, in millimetres as the controller reports.
  void touch(const calib::SphereTouch& t) {
    sample.x = float(t.x * 25.4);
    sample.y = float(t.y * 25.4);
    sample.z = float(t.z * 25.4);
    // The angles go over as they are; only the coordinates carry a unit.
    sample.a = float(t.a);
    sample.b = float(t.b);
    sample.c = float(t.c);
    // Front first, then back, each followed by a sample with both buttons up, which together take
    // one step.
    for (bool front : {true, false}) {
      sample.front = front;
      sample.back = !front;
      dispatchButtons(buttons, sample, settings);
      sample.front = sample.back = false;
      dispatchButtons(buttons, sample, settings);
    }
  }

  // Queues the passes: `passes` of them taken whole from the next touches.
  void passes(ScriptedDialogs& dialogs, int count) {
    // At most six passes can be queued, the length of this list.
    const int steps[] = {4, 4, 4, 4, 4, 5};
    for (int p = 0; p < count; ++p)
      dialogs.then([this, n = steps[p]](QDialog&) {
        // The count is captured by value because the script runs after the loop has ended. The
        // position is the shared member next, so the second pass begins at touches[4].
        for (int i = 0; i < n; ++i) touch(touches[std::size_t(next++)]);
      });
  }

  testsupport::SphereScene scene;
  std::vector<calib::SphereTouch> touches;
  // Index of the next touch to feed; it has to go back to 0 before another run starts from the
  // first one.
  int next = 0;
  SettingsRecord settings;
  PositionSample sample;
  ButtonTargetRegistry buttons;
  probes::FloatingSphereHost host;
};

TEST_F(FloatingSphereLinkTest, SixPassesAndTheCalculationRecoverTheTipInInches) {
  FloatingSphereLink link;
  ASSERT_TRUE(link.available());
  // The start radii are in inches, half of a 0.25 tip and of a 1.0 sphere, whatever unit the
  // samples use.
  link.probeStart.radius = 0.125;
  link.sphereStart.radius = 0.5;
  ScriptedDialogs dialogs;
  passes(dialogs, 6);
  dialogs.then([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Wait...");  // ends itself at the done event
  });
  EXPECT_EQ(probes::floatingSphereRun(link, nullptr, host), 1);
  // Six passes and the calculation dialog make seven.
  EXPECT_EQ(dialogs.titles().size(), 7);
  EXPECT_EQ(dialogs.titles().front(), "Floating Sphere Calibration");
  ASSERT_EQ(link.pointCount(), 25);
  EXPECT_NEAR(link.point(24)[0], touches[24].x, 1e-5);  // back in inches
  // A point holds x, y, z and then the angles, so index 4 is b.
  EXPECT_NEAR(link.point(24)[4], touches[24].b, 1e-4);
  // Only the four start values go to the module; the rest of a block is clear.
  EXPECT_EQ(link.probeBlock().radius, 0.125);
  EXPECT_EQ(link.sphereBlock().radius, 0.5);
  EXPECT_EQ(link.probeBlock().reserved[0], 0.0);
  EXPECT_EQ(link.sphereBlock().reserved[1], 0.0);
  std::array<double, 3> tip{};
  ASSERT_TRUE(link.probeValues(tip));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(tip[k], scene.tip[k], 1e-4) << k;
  // A negative value means that nothing was calculated, so zero or more is checked before the
  // upper limit.
  EXPECT_GE(link.probeTwoSigma(), 0.0);
  EXPECT_LT(link.probeTwoSigma(), 1e-4);
  EXPECT_EQ(link.state(), FloatingSphereLink::idle);
  EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
}

TEST_F(FloatingSphereLinkTest, ACollectionCutShortEndsTheRunWithoutACalculation) {
  struct Case {
    const char* name;
    std::function<void(FloatingSphereLinkTest&, ScriptedDialogs&)> script;
    int dialogsShown;
  };
  const Case cases[] = {
      {"cancelled third pass",
       [](FloatingSphereLinkTest& t, ScriptedDialogs& d) {
         // Two whole passes use touches 0 to 7, which makes touches[8] the first hit of the third
         // pass. Cancelling there leaves nine points, and no calculation dialog may follow.
         t.passes(d, 2);
         d.then([&t](QDialog& dlg) {
           t.touch(t.touches[8]);
           platform::clickItem(&dlg, 2);
         });
       },
       3},
      {"three of four steps hit",
       [](FloatingSphereLinkTest& t, ScriptedDialogs& d) {
         d.then([&t](QDialog& dlg) {
           // Step 1 skipped with the step button, step 0 taken twice.
           t.touch(t.touches[0]);
           platform::clickItem(&dlg, 1074);
           t.touch(t.touches[1]);
           t.touch(t.touches[2]);
           t.touch(t.touches[3]);
           // The dialog ends with result 1 and as many hits as a full pass has. The run must still
           // return 0, so a check of the total alone would not do: the hits have to cover the four
           // steps.
           platform::endDialog(dlg, 1);  // finished with four hits on three steps
         });
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases run on one fixture, so the touch index left by the case before is cleared.
    next = 0;
    FloatingSphereLink link;
    link.probeStart.radius = 0.125;
    link.sphereStart.radius = 0.5;
    {
      ScriptedDialogs dialogs;
      c.script(*this, dialogs);
      EXPECT_EQ(probes::floatingSphereRun(link, nullptr, host), 0);
      EXPECT_EQ(dialogs.titles().size(), c.dialogsShown)
          << dialogs.titles().join("|").toStdString();
    }
    EXPECT_LT(link.probeTwoSigma(), 0.0);  // nothing calculated
    // The run empties the component's hits itself, also when it ends early.
    EXPECT_EQ(link.component().hitCount(), 0);
  }
}

TEST_F(FloatingSphereLinkTest, AMissingModuleIsReportedAndNothingRuns) {
  FloatingSphereLink link(QStringLiteral("NoSuchFloatingSphere"));
  EXPECT_FALSE(link.available());
  testsupport::ScriptedMessageBoxes boxes;
  boxes.answer(platform::IDOK, "Floating Sphere Calibration DLL missing or corrupt");
  // The run reports the missing module in the scripted message box and returns 0 without a
  // collection dialog.
  EXPECT_EQ(probes::floatingSphereRun(link, nullptr, host), 0);
  EXPECT_EQ(boxes.records().at(0).caption, "ERROR");
}

// Whether the module file is mapped in the process now.
bool mapped(const QString& file) {
  // RTLD_NOLOAD gives a handle only if the file is already loaded, so asking does not map it. A
  // successful call still adds a reference, which the dlclose below gives back; without it the
  // module would stay mapped because of the question.
  void* handle = dlopen(file.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(FloatingSphereLinkModule, IsFreedOnlyOnceItsCalculationHasSignalledDone) {
  const QString stubborn = testsupport::binDir() + "/libStubbornSphereModule.so";
  const QString ours = testsupport::binDir() + "/libFloatingSphere.so";
  {
    FloatingSphereLink link(QStringLiteral("StubbornSphereModule"));
    ASSERT_TRUE(link.available());
    ASSERT_TRUE(link.startCalculation(nullptr));
    // The state has to say calculating before the link is destroyed, since this test is about the
    // destructor meeting a calculation that is still running.
    link.setState(FloatingSphereLink::calculating);
  }  // asks it to stop and waits 2 s: it does not, so the module stays
  EXPECT_TRUE(mapped(stubborn));
  {
    FloatingSphereLink link;
    ASSERT_TRUE(link.available());
    EXPECT_TRUE(mapped(ours));
  }
  // Without a calculation the module goes with its link. This holds only while nothing else in the
  // process keeps the file loaded, so links in other tests must not outlive them.
  EXPECT_FALSE(mapped(ours));
}

TEST(FloatingSphereStarts, RadiiFromTheTypedAndStoredDiameters) {
  struct Case {
    const char* name;
    std::optional<probes::SphereStarts> got;
    double probe, sphere;  // 0: refused
  };
  // Typed and record diameters are in display units, stored ones in inches. "25.4" with factor
  // 25.4 is a 1 inch sphere, radius 0.5, and a record probe of 6.35 gives 6.35 / 25.4 / 2 = 0.125.
  // The stored sphere, 2.0 and so radius 1.0, counts when the record has 0.
  const Case cases[] = {
      {"stem, millimetres", probes::stemMountedStarts(0.25, "25.4", 25.4), 0.125, 0.5},
      {"stem, inches", probes::stemMountedStarts(0.25, "1.5", 1.0), 0.125, 0.75},
      {"stem, ten characters", probes::stemMountedStarts(0.25, "25.4000001", 25.4), 0.125, 0.5},
      {"stem, no sphere", probes::stemMountedStarts(0.25, "0", 25.4), 0, 0},
      {"stem, not a number", probes::stemMountedStarts(0.25, "1x", 1.0), 0, 0},
      {"stem, point probe", probes::stemMountedStarts(0.0, "1", 1.0), 0, 0},
      {"method, record", probes::methodStarts(6.35, 25.4, 2.0, 25.4), 0.125, 0.5},
      {"method, stored sphere", probes::methodStarts(6.35, 0.0, 2.0, 25.4), 0.125, 1.0},
      {"method, nothing stored", probes::methodStarts(6.35, 0.0, 0.0, 25.4), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An expected probe radius of 0 marks a refusal, so this one comparison covers both outcomes.
    ASSERT_EQ(c.got.has_value(), c.probe > 0);
    if (!c.got) continue;
    EXPECT_NEAR(c.got->probe.radius, c.probe, 1e-9);
    EXPECT_NEAR(c.got->sphere.radius, c.sphere, 1e-6);
    EXPECT_EQ(c.got->sphere.x, 0.0);
  }
}

}  // namespace
