// The guided digitize dialog as the operator meets it: driven by the arm's
// FRONT/BACK events through the button registry and by its controls, with the
// button targets checked after every way it closes.
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "capture/button_targets.h"
#include "link/position_sample.h"
#include "config/settings_record.h"
#include "digitize/digitize_dialog.h"
#include "digitize/digitize_picture_widget.h"
#include "platform/dialog_items.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"
#include "resources/bitmaps.h"
#include "tests/support/scripted_responders.h"

namespace {

namespace id = digitize_box;

// A window that holds the buttons while no dialog has them.
class BaseWindow : public QObject, public ButtonTarget {
 public:
  void onArmButtons(PositionSample&) override { ++events; }
  int events = 0;
};

class DigitizeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.user.beepOnCapture = 0;
    pushButtonTarget(buttons, &base);
    host.buttons = &buttons;
  }

  // One press and release of the buttons as two position replies bring them.
  void press(bool front, bool back, float x = 0) {
    sample.x = x;
    sample.front = front;
    sample.back = back;
    dispatchButtons(buttons, sample, settings);
    sample.front = sample.back = false;
    dispatchButtons(buttons, sample, settings);
  }
  void front(float x) { press(true, false, x); }
  void back() { press(false, true); }

  // The registry as a trace: current target first, then the saved ones.
  std::vector<const QObject*> registry() const {
    std::vector<const QObject*> out{buttons.currentButtonTarget.data()};
    for (const auto& saved : buttons.buttonTargetStack) out.push_back(saved.data());
    return out;
  }

  static DigitizeSetup threeSteps() {
    DigitizeSetup s;
    s.title = "Define User Plane";
    s.textId = 69;
    s.pictureId = 143;
    s.stepCount = 3;
    s.maxHits = 50;
    s.minHits = 1;
    s.allowStepping = true;
    s.allowDelete = true;
    return s;
  }
  static DigitizeSetup withKinds(DigitizeSetup s) {
    s.perStepKinds = true;
    s.textId = 96;
    s.pictureId = 167;
    s.kindLabel = {"MODE:point", "MODE:circle", "MODE:sphere"};
    s.kindMaxHits = {50, 50, 50};
    s.kindMinHits = {1, 7, 5};
    s.kindTextId = {96, 88, 92};
    s.kindPictureId = {167, 167, 167};
    s.kindIconId = {170, 169, 168};
    return s;
  }

  SettingsRecord settings;
  PositionSample sample;
  ButtonTargetRegistry buttons;
  BaseWindow base;
  DigitizeHost host;
};

TEST_F(DigitizeDialogTest, ArmButtonsWalkAJobAndTheDialogEndsAfterTheLastStep) {
  DigitizeSetup setup = threeSteps();
  testsupport::ScriptedDialogs dialogs;
  std::vector<const QObject*> whileOpen;
  dialogs.then([&](QDialog& dlg) {
    whileOpen = registry();
    EXPECT_EQ(dlg.windowTitle(), "Define User Plane");
    EXPECT_EQ(platform::itemText(&dlg, id::kButtonHint), "Hit FRONT BUTTON to take first point");
    EXPECT_EQ(platform::itemText(&dlg, id::kPointCount), "0");
    EXPECT_EQ(platform::itemText(&dlg, id::kOk), "Solve");
    for (int control : {id::kOk, id::kDeletePoint, id::kMode, id::kStepBack})
      EXPECT_FALSE(platform::item(&dlg, control)->isEnabled()) << control;
    EXPECT_TRUE(platform::item(&dlg, id::kStepForward)->isEnabled());
    EXPECT_FALSE(platform::item(&dlg, id::kHelp)->isEnabled());  // no manual here

    front(1.5f);
    EXPECT_EQ(platform::itemText(&dlg, id::kCapturedX), "X:+0001.5000");
    back();
    EXPECT_EQ(platform::itemText(&dlg, id::kPointCount), "1");
    EXPECT_EQ(platform::itemText(&dlg, id::kCapturedX), "");
    EXPECT_TRUE(platform::item(&dlg, id::kDeletePoint)->isEnabled());
    // A second hit deleted again with the button.
    front(9);
    back();
    platform::clickItem(&dlg, id::kDeletePoint);
    EXPECT_EQ(platform::itemText(&dlg, id::kPointCount), "1");
    back();
    back();  // double BACK: on to the second step
    EXPECT_EQ(platform::itemText(&dlg, id::kPointCount), "0");
    front(2);
    back();
    back();
    back();
    front(3);
    back();
    back();
    back();  // past the last step of a fresh run: the dialog ends by itself
  });
  DigitizeOutcome outcome = runDigitizeJob(nullptr, host, setup, 1025);
  EXPECT_EQ(outcome.result, 1);
  ASSERT_EQ(whileOpen.size(), 2u);
  EXPECT_EQ(whileOpen[1], &base);
  std::vector<std::pair<uint32_t, float>> hits;
  for (const HitRecord* h = outcome.hits.head; h; h = h->next) hits.emplace_back(h->step, h->x);
  EXPECT_EQ(hits, (std::vector<std::pair<uint32_t, float>>{{0, 1.5f}, {1, 2.f}, {2, 3.f}}));
  EXPECT_EQ(registry(), (std::vector<const QObject*>{&base}));
  // The buttons are the base window's again.
  press(true, false);
  EXPECT_EQ(base.events, 1);
}

// Every way the dialog closes gives the buttons back to the window that had
// them, and only that: a window registered above the dialog keeps them.
TEST_F(DigitizeDialogTest, EveryWayOfClosingLeavesTheRegistryAsItWas) {
  struct Case {
    const char* name;
    std::function<void(DigitizeDialog&)> close;
    int result;
  };
  const Case cases[] = {
      {"Cancel", [](DigitizeDialog& d) { platform::clickItem(&d, id::kCancel); }, 0},
      {"Escape", [](DigitizeDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
      {"CloseBox", [](DigitizeDialog& d) { d.close(); }, 0},
      {"Ok",
       [this](DigitizeDialog& d) {
         front(1);
         back();
         ASSERT_TRUE(platform::item(&d, id::kOk)->isEnabled());
         platform::clickItem(&d, id::kOk);
       },
       1},
      {"FinishingDoubleBack",
       [this](DigitizeDialog&) {
         front(1);
         back();
         back();
         back();
       },
       1},
      {"MemoryError",
       [this](DigitizeDialog& d) {
         d.run()->appendHitFn = [](HitList&, const HitSample&, uint32_t) -> HitRecord* {
           return nullptr;
         };
         front(1);
         back();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DigitizeSetup setup;
    setup.stepCount = 1;
    setup.maxHits = 50;
    setup.minHits = 1;
    setup.textId = 73;
    testsupport::ScriptedMessageBoxes boxes;
    if (std::string(c.name) == "MemoryError") boxes.answer(platform::IDOK, "Memory Error");
    testsupport::ScriptedDialogs dialogs;
    std::vector<const QObject*> whileOpen;
    dialogs.then([&](QDialog& dlg) {
      whileOpen = registry();
      c.close(static_cast<DigitizeDialog&>(dlg));
    });
    HitList hits;
    int result = -1;
    {
      DigitizeDialog dialog(nullptr, host, setup, hits, 0);
      result = platform::runDialog(dialog);
      EXPECT_EQ(registry(), (std::vector<const QObject*>{&base}));
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(whileOpen.size(), 2u);
    EXPECT_EQ(registry(), (std::vector<const QObject*>{&base}));
    EXPECT_TRUE(buttons.captureSuspended);
    if (!boxes.records().empty()) {
      EXPECT_EQ(boxes.records()[0].caption, "ERROR");
      // The buttons were given back before the box.
    }
  }

  // A window registered above the dialog while it runs keeps the buttons when
  // the dialog goes; it then hands them to the base window, not to the gone
  // dialog.
  BaseWindow above;
  DigitizeSetup setup = threeSteps();
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dlg) {
    pushButtonTarget(buttons, &above);
    platform::clickItem(&dlg, id::kCancel);
  });
  DigitizeOutcome outcome = runDigitizeJob(nullptr, host, setup, 0);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(registry(), (std::vector<const QObject*>{&above, &base}));
  popButtonTarget(buttons);
  EXPECT_EQ(registry(), (std::vector<const QObject*>{&base}));
}

TEST_F(DigitizeDialogTest, AJobThatCannotRunEndsWithoutTakingTheButtons) {
  DigitizeSetup setup = threeSteps();
  setup.startStep = 3;
  DigitizeOutcome outcome = runDigitizeJob(nullptr, host, setup, 0);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(registry(), (std::vector<const QObject*>{&base}));
}

TEST_F(DigitizeDialogTest, CancelledHitsStayWithTheCaller) {
  DigitizeSetup setup = threeSteps();
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dlg) {
    front(4);
    back();
    platform::clickItem(&dlg, id::kCancel);
  });
  DigitizeOutcome outcome = runDigitizeJob(nullptr, host, setup, 0);
  EXPECT_EQ(outcome.result, 0);
  ASSERT_NE(outcome.hits.head, nullptr);
  EXPECT_EQ(outcome.hits.head->x, 4.f);
}

QColor pixelAt(const QImage& image, QPoint p) {
  return image.pixelColor(p);
}

TEST_F(DigitizeDialogTest, StepIconsAnswerTheMouseAndShowTheMinimum) {
  ASSERT_TRUE(res::hasBitmap(170));
  DigitizeSetup setup = withKinds(threeSteps());
  setup.title = "Three Point Alignment";
  HitList hits;
  testsupport::ScriptedDialogs dialogs;
  dialogs.then([&](QDialog& dlg) {
    auto* picture = static_cast<DigitizePictureWidget*>(platform::item(&dlg, id::kPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->contentsRect().size(), QSize(144, 144));
    const QRect third = picture->iconRect(2);
    EXPECT_EQ(third.topLeft() - picture->contentsRect().topLeft(), QPoint(2 + 24 * 2, 2));
    EXPECT_EQ(third.size(), QSize(22, 26));

    // The hand over the icons of existing steps only.
    QTest::mouseMove(picture, third.center());
    EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(picture, picture->iconRect(3).center());
    EXPECT_NE(picture->cursor().shape(), Qt::PointingHandCursor);

    // The current step's frame: black until it has its minimum, then red.
    const QPoint corner = picture->iconRect(0).topLeft();
    EXPECT_EQ(pixelAt(picture->grab().toImage(), corner), QColor(Qt::black));
    front(1);
    back();
    EXPECT_EQ(pixelAt(picture->grab().toImage(), corner), QColor(210, 0, 0));

    // Left click on the third icon walks there; a right click on it changes
    // its kind while it has no hits.
    QTest::mouseClick(picture, Qt::LeftButton, {}, third.center());
    EXPECT_EQ(platform::itemText(&dlg, id::kInstruction), "Digitize a position on the XY plane");
    EXPECT_TRUE(platform::item(&dlg, id::kStepBack)->isEnabled());
    QTest::mouseClick(picture, Qt::RightButton, {}, third.center());
    EXPECT_EQ(platform::itemText(&dlg, id::kMode), "MODE:circle");
    platform::clickItem(&dlg, id::kMode);
    EXPECT_EQ(platform::itemText(&dlg, id::kMode), "MODE:sphere");
    // A right click on the first step, which has a hit, changes nothing.
    QTest::mouseClick(picture, Qt::RightButton, {}, picture->iconRect(0).center());
    EXPECT_EQ(setup.stepKind[0], 0);
    front(2.25f);

    const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
    if (!shots.isEmpty()) dlg.grab().save(shots + "/digitize_dialog_kinds.png");
    platform::clickItem(&dlg, id::kCancel);
  });
  DigitizeDialog dialog(nullptr, host, setup, hits, 0);
  EXPECT_EQ(platform::runDialog(dialog), 0);
  EXPECT_EQ(setup.stepKind[2], 2);
}

TEST_F(DigitizeDialogTest, AMissingPictureLeavesAnEmptyFrame) {
  ASSERT_FALSE(res::hasBitmap(9999));
  DigitizeSetup setup = threeSteps();
  setup.pictureId = 9999;
  HitList hits;
  DigitizeDialog dialog(nullptr, host, setup, hits, 0);
  const QImage image = platform::item(&dialog, id::kPicture)->grab().toImage();
  auto* picture = static_cast<DigitizePictureWidget*>(platform::item(&dialog, id::kPicture));
  const QRect inside = picture->contentsRect();
  for (int y = inside.top(); y <= inside.bottom(); y += 7)
    for (int x = inside.left(); x <= inside.right(); x += 7)
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(DigitizeDialogTest, HelpOpensTheCallersTopic) {
  // The host's opener first; without one the program's manual.
  int hostTopic = 0, manualTopic = 0;
  platform::setHelpOpener([&](QWidget*, int t) { manualTopic = t; });
  DigitizeSetup setup = threeSteps();
  testsupport::ScriptedDialogs dialogs;
  const auto pressHelp = [](QDialog& dlg) {
    EXPECT_TRUE(platform::item(&dlg, id::kHelp)->isEnabled());
    platform::clickItem(&dlg, id::kHelp);
    platform::clickItem(&dlg, id::kCancel);
  };
  dialogs.then(pressHelp);
  runDigitizeJob(nullptr, host, setup, 1025);
  host.showHelp = [&](QWidget*, int t) { hostTopic = t; };
  dialogs.then(pressHelp);
  runDigitizeJob(nullptr, host, setup, 1006);
  platform::setHelpOpener({});
  EXPECT_EQ(manualTopic, 1025);
  EXPECT_EQ(hostTopic, 1006);
}

}  // namespace

namespace {

// Every picture the program's digitize jobs name, by bitmap number, is drawn
// at the frame sizes (144 x 144 alone, 142 x 112 under step icons; icons 22 x 26).
TEST(DigitizePictures, EveryJobPictureIsDrawnAtItsSizes) {
  std::vector<int> ids = {114, 116, 119, 127, 128, 138, 141, 142, 143,
                          145, 163, 164, 167, 174, 175, 176, 177};
  for (int id = 215; id <= 241; ++id) ids.push_back(id);
  const QSize sizes[] = {DigitizePictureWidget::kPictureSize,
                         DigitizePictureWidget::kStepPictureSize};
  QImage sheet(8 * 150, int((ids.size() + 7) / 8) * 150 + 40, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  int n = 0;
  for (int id : ids) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(res::hasBitmap(id));
    for (QSize size : sizes) {
      const QPixmap pixmap = res::bitmap(id, size);
      ASSERT_EQ(pixmap.size(), size);
      // Something is drawn, and the red of a place to touch is among it.
      const QImage image = pixmap.toImage();
      bool red = false;
      for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
          const QColor c = image.pixelColor(x, y);
          red = c.alpha() > 200 && c.red() > 180 && c.green() < 60 && c.blue() < 60;
        }
      EXPECT_TRUE(red) << size.width() << "x" << size.height();
    }
    painter.drawPixmap((n % 8) * 150, (n / 8) * 150, res::bitmap(id, sizes[0]));
    painter.drawText((n % 8) * 150 + 2, (n / 8) * 150 + 148, QString::number(id));
    ++n;
  }
  for (int icon : {168, 169, 170}) {
    ASSERT_TRUE(res::hasBitmap(icon));
    EXPECT_EQ(res::bitmap(icon, DigitizePictureWidget::kIconSize).size(), QSize(22, 26));
    painter.drawPixmap((icon - 168) * 30 + 2, sheet.height() - 30,
                       res::bitmap(icon, DigitizePictureWidget::kIconSize));
  }
  painter.end();
  const QString shots = qEnvironmentVariable("MORAVEL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) sheet.save(shots + "/digitize_pictures.png");
}

}  // namespace
