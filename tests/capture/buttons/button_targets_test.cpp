// The button-target registry and the dispatch of button edges.
#include "capture/button_targets.h"
#include "link/position_sample.h"
#include "config/settings_record.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct Target : QObject, ButtonTarget {
  std::vector<std::pair<bool, bool>> events;  // (front pressed, back pressed)
  void onArmButtons(PositionSample& sample) override {
    events.emplace_back(sample.frontPressed, sample.backPressed);
  }
};

TEST(ButtonTargets, SevenNestedRegistrationsKeepFiveSaved) {
  ButtonTargetRegistry registry;
  std::vector<std::unique_ptr<Target>> windows;
  for (int n = 0; n < 7; ++n) windows.push_back(std::make_unique<Target>());
  for (auto& w : windows) pushButtonTarget(registry, w.get());
  EXPECT_TRUE(registry.captureSuspended);
  EXPECT_EQ(registry.currentButtonTarget, windows[6].get());
  pushButtonTarget(registry, windows[6].get());  // already current: nothing
  EXPECT_EQ(registry.buttonTargetStack.size(), 5u);

  // The sixth save replaced the fifth: 6, 4, 3, 2, 1 come back, then none.
  const int expected[] = {5, 3, 2, 1, 0};
  for (int index : expected) {
    popButtonTarget(registry);
    EXPECT_EQ(registry.currentButtonTarget, windows[index].get()) << index;
    EXPECT_TRUE(registry.captureSuspended);
  }
  popButtonTarget(registry);
  EXPECT_EQ(registry.currentButtonTarget, nullptr);
  EXPECT_FALSE(registry.captureSuspended);
}

TEST(ButtonTargets, DispatchDeliversEdgesOnlyAndNeverADestroyedWindow) {
  ButtonTargetRegistry registry;
  SettingsRecord settings;  // Beep On Capture off: events still come
  PositionSample sample;
  auto target = std::make_unique<Target>();
  pushButtonTarget(registry, target.get());

  struct Step {
    bool front, back;
  } steps[] = {{true, false}, {true, false}, {true, true}, {false, false}, {true, true}};
  for (const Step& s : steps) {
    sample.front = s.front;
    sample.back = s.back;
    dispatchButtons(registry, sample, settings);
  }
  // FRONT held over two replies is one event; FRONT and BACK in one reply come together.
  const std::vector<std::pair<bool, bool>> expected = {{true, false}, {false, true}, {true, true}};
  EXPECT_EQ(target->events, expected);

  // Without a target nothing happens and the stored states stay.
  target.reset();
  sample.front = false;
  sample.back = false;
  dispatchButtons(registry, sample, settings);
  EXPECT_TRUE(sample.previousFront);
  EXPECT_TRUE(sample.previousBack);
}

TEST(ButtonTargets, ADialogOnTopTakesTheButtonsFromTheBuffer) {
  ButtonTargetRegistry registry;
  SettingsRecord settings;
  PositionSample sample;
  Target buffer, dialog;
  pushButtonTarget(registry, &buffer);
  pushButtonTarget(registry, &dialog);
  sample.front = true;
  dispatchButtons(registry, sample, settings);
  EXPECT_EQ(dialog.events.size(), 1u);
  EXPECT_TRUE(buffer.events.empty());
  popButtonTarget(registry);
  sample.front = false;
  sample.back = true;
  dispatchButtons(registry, sample, settings);
  EXPECT_EQ(buffer.events.size(), 1u);
}

}  // namespace
