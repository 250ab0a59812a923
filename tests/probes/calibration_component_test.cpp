// The calibration point collection as an operator meets it: the arm's buttons
// reach it only through the registration its owner installed, its texts and
// step pictures come from a calibration module, and it keeps its hits to
// itself.
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include "capture/button_targets.h"
#include "config/settings_record.h"
#include "digitize/digitize_dialog.h"
#include "digitize/digitize_picture_widget.h"
#include "link/position_sample.h"
#include "platform/dialog_items.h"
#include "platform/module.h"
#include "platform/run_dialog.h"
#include "probes/calibration_component.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/test_paths.h"

namespace {

namespace id = digitize_box;
using probes::CalibrationDigitizeComponent;

// Wires one collection to a real texts module, a recording registration and a button registry, so
// that a test plays the operator by dispatching samples. The order is load the module, bind the
// resources, configure with fourStepPass, script the dialog, then call run, which returns after
// the scripted dialog has ended.
class CalibrationComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.user.beepOnCapture = 0;
    // A fatal failure here skips the test body, so the tests can rely on a loaded module.
    ASSERT_TRUE(module.loadFile(testsupport::binDir() + "/libCalibrationTextsModule.so"))
        << module.errorString().toStdString();
    // The source is built from the module only after the load, and bound() confirms that it found
    // what it needs there.
    resources = probes::ModuleResourceSource(module);
    ASSERT_TRUE(resources.bound());
  }

  // The job of a four-step pass, one hit per step, with the module's texts.
  void fourStepPass() {
    collect.setResourceModule(&resources);
    // Operation 0 enters the dialog as a button target and another value takes it out again. Every
    // call is recorded first, so a test can check both the order and the window.
    collect.setRegistration([this](QObject* window, int operation) {
      registrations.push_back({window, operation});
      if (operation == 0)
        pushButtonTarget(buttons, window);
      else
        removeButtonTarget(buttons, window);
    });
    collect.setTitleFromModule(1);
    collect.setKind(kFeatureKindPoint, "MODE:point", 170, 1, 1);
    collect.setAllowDelete(true);
    collect.setAllowStepping(true);
    collect.setModuleTexts(true);
    collect.setOkText("Next");
    collect.setTextId(500);
    collect.setStepCount(4);
    // The third step names a picture the module does not have.
    const int pictures[] = {201, 202, 298, 202};
    // Picture 298 has to stay absent from the module, because the third step stands for the
    // missing picture; the expected colours are red, blue, white, blue.
    for (int step = 0; step < 4; ++step) collect.setStepPicture(step, pictures[step]);
  }

  void press(bool front, bool back, float x = 0) {
    sample.x = x;
    sample.front = front;
    sample.back = back;
    // The pressed sample is followed by a released one at the same place, so the next press starts
    // with both buttons up.
    dispatchButtons(buttons, sample, settings);
    sample.front = sample.back = false;
    dispatchButtons(buttons, sample, settings);
  }
  void hit(float x) {
    // Front and back together make one hit record: four calls of hit in the four-step test leave a
    // hitCount of 4.
    press(true, false, x);
    press(false, true, x);
  }

  // The picture frame's colour below the step icons.
  static QRgb pictureColour(QDialog& dlg) {
    auto* frame = dlg.findChild<DigitizePictureWidget*>();
    const QImage image = frame->grab().toImage();
    // The mask drops the alpha byte, so the result compares directly with values such as 0xFF0000.
    return image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF;
  }

  SettingsRecord settings;
  PositionSample sample;
  ButtonTargetRegistry buttons;
  // The source is made from the module and the component keeps a pointer to the source. Declared
  // in this order, they are destroyed in reverse, the component first.
  platform::Module module;
  probes::ModuleResourceSource resources;
  CalibrationDigitizeComponent collect;
  std::vector<std::pair<QObject*, int>> registrations;
};

TEST_F(CalibrationComponentTest, RunWithoutRegistrationIsZeroAndShowsNothing) {
  fourStepPass();
  // An empty function replaces the one fourStepPass installed, so the missing registration is the
  // sole difference from a pass that would run.
  collect.setRegistration({});
  testsupport::ScriptedDialogs dialogs;  // any dialog shown fails the test
  EXPECT_EQ(collect.run(nullptr), 0);
  EXPECT_TRUE(dialogs.titles().isEmpty());
}

TEST_F(CalibrationComponentTest, FourStepsOfOneHitEndAfterTheFourthWithTheModulesTextsAndPictures) {
  fourStepPass();
  testsupport::ScriptedDialogs dialogs;
  // Kept to compare with the recorded window after run has returned; by then it must not be
  // dereferenced.
  QDialog* shown = nullptr;
  std::vector<QRgb> colours;
  dialogs.then([&](QDialog& dlg) {
    shown = &dlg;
    EXPECT_EQ(dlg.windowTitle(), "Test Calibration");
    EXPECT_EQ(platform::itemText(&dlg, id::kOverview), "Touch the test piece.");
    EXPECT_EQ(platform::itemText(&dlg, id::kInstruction), "First step");
    // The hints and the captions stay the program's.
    EXPECT_EQ(platform::itemText(&dlg, id::kButtonHint), "Hit FRONT BUTTON to take first point");
    EXPECT_EQ(platform::itemText(&dlg, id::kOk), "Next");
    EXPECT_EQ(platform::itemText(&dlg, id::kMode), "MODE:point");
    EXPECT_FALSE(platform::item(&dlg, id::kHelp)->isEnabled());  // no help callback
    // Centred on the screen, not on an owner.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((dlg.frameGeometry().center() - screen.center()).manhattanLength(), 2);

    // The colour is read before each hit, since the hit moves the dialog on to the next step and
    // its picture.
    colours.push_back(pictureColour(dlg));
    hit(1);
    EXPECT_EQ(platform::itemText(&dlg, id::kInstruction), "Second step");
    colours.push_back(pictureColour(dlg));
    hit(2);
    EXPECT_EQ(platform::itemText(&dlg, id::kInstruction), "Third step");
    colours.push_back(pictureColour(dlg));
    hit(3);
    EXPECT_EQ(platform::itemText(&dlg, id::kInstruction), "Fourth\nstep");
    colours.push_back(pictureColour(dlg));
    // Nothing is clicked after this hit: the fourth one itself has to end the dialog, with result
    // 1.
    hit(4);
  });
  EXPECT_EQ(collect.run(nullptr), 1);
  // The current step's picture; a picture the module lacks leaves the frame empty.
  EXPECT_EQ(colours, (std::vector<QRgb>{0xFF0000, 0x0000FF, 0xFFFFFF, 0x0000FF}));
  EXPECT_EQ(registrations, (std::vector<std::pair<QObject*, int>>{{shown, 0}, {shown, 1}}));
  EXPECT_EQ(buttons.currentButtonTarget.data(), nullptr);
  ASSERT_EQ(collect.hitCount(), 4);
  int step = 0;
  // The list runs in the order the hits were taken and steps count from 0, so hit(3) is found with
  // step 2 and x 3.
  for (const HitRecord* h = collect.hits(); h; h = h->next, ++step) {
    EXPECT_EQ(h->step, static_cast<uint32_t>(step));
    EXPECT_FLOAT_EQ(h->x, float(step + 1));
  }
  collect.emptyHitList();
  EXPECT_EQ(collect.hitCount(), 0);
}

TEST_F(CalibrationComponentTest, CancelHelpAndTheFifthIconAnswerAsTheOwnerSetThem) {
  fourStepPass();
  // Six steps against five icons: the place of icon 4 still answers, with 4 or more, while that of
  // icon 5 answers -1.
  collect.setStepCount(6);
  collect.setHelpTopic(1024);
  std::vector<int> topics;
  collect.setHelp([&](QWidget*, int topic) { topics.push_back(topic); });
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dlg) {
    auto* frame = dlg.findChild<DigitizePictureWidget*>();
    EXPECT_GE(frame->iconAt(frame->iconRect(4).center()), 4);
    EXPECT_EQ(frame->iconAt(frame->iconRect(5).center()), -1);
    platform::clickItem(&dlg, id::kHelp);
    // One hit out of six steps leaves the dialog open, so Cancel is what ends it.
    hit(7);
    platform::clickItem(&dlg, id::kCancel);
  });
  EXPECT_EQ(collect.run(nullptr), 0);
  EXPECT_EQ(topics, std::vector<int>{1024});
  // The hits taken stay for the owner to look at and empty.
  EXPECT_EQ(collect.hitCount(), 1);
  // A cancelled run also registers and unregisters, one call for each.
  EXPECT_EQ(registrations.size(), 2u);
}

TEST_F(CalibrationComponentTest, WithoutModuleTextsTheProgramsTextsAreShown) {
  fourStepPass();
  collect.setModuleTexts(false);
  collect.setTextId(69);  // a job text of the program
  testsupport::ScriptedDialogs dialogs;
  QString programOverview;
  dialogs.then([&](QDialog& dlg) {
    programOverview = platform::itemText(&dlg, id::kOverview);
    platform::clickItem(&dlg, id::kCancel);
  });
  EXPECT_EQ(collect.run(nullptr), 0);
  EXPECT_FALSE(programOverview.isEmpty());
  // A non-empty text could still be the module's, so it is compared with the module's overview as
  // well.
  EXPECT_NE(programOverview, "Touch the test piece.");
}

TEST(ModuleResources, TextsAreCutAtACharacterAndMissingOnesAreMinusOne) {
  platform::Module module;
  ASSERT_TRUE(module.loadFile(testsupport::binDir() + "/libCalibrationTextsModule.so"));
  auto text = reinterpret_cast<KelmModuleTextFn>(module.symbol(KELM_MODULE_TEXT_ENTRY));
  ASSERT_NE(text, nullptr);
  char buffer[8];
  // The return value is the full length without the terminator, 16 for "Test Calibration", even
  // with no buffer. A caller can therefore ask for the size first.
  EXPECT_EQ(text(1, nullptr, 0), 16);
  EXPECT_EQ(text(1, buffer, sizeof buffer), 16);
  // Eight bytes hold seven characters and the terminator, while the return value still reports 16.
  EXPECT_STREQ(buffer, "Test Ca");
  char seven[7];
  // Six bytes are left beside the terminator, and the sixth would be the first half of the
  // two-byte letter. The cut therefore falls back to five characters, so the buffer stays valid
  // text.
  EXPECT_EQ(text(505, seven, sizeof seven), 7);  // "abcde" and a two-byte letter
  EXPECT_STREQ(seven, "abcde");
  EXPECT_EQ(text(999, buffer, sizeof buffer), -1);
  probes::ModuleResourceSource source(module);
  EXPECT_TRUE(source.hasPicture(201));
  EXPECT_FALSE(source.hasPicture(298));
  EXPECT_TRUE(source.text(998).isNull());
}

}  // namespace
