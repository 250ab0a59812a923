/*
 * Runs the general settings dialog with scripted clicks and checks which controls are enabled,
 * which commands reach the library double, and what ends up in the settings record, the registry
 * and the settings file. An on-line test connects the double first and sets the mark, which
 * separates the connection's requests from the dialog's. run() then opens the dialog and hands it
 * to a step that ends it with OK or Cancel. Replies are delivered inside the step by completing a
 * request on the double, so they arrive while the dialog is open.
 */
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "config/dialogs/general_settings_dialog.h"
#include "platform/dialog_items.h"
#include "tests/config/dialogs/settings_dialogs_fixture.h"
#include "tests/support/scripted_responders.h"
#include "tests/support/record_diff.h"

namespace {

using namespace config::general_settings;
using testsupport::ScriptedDialogs;

class GeneralSettingsTest : public SettingsDialogsTest {
 protected:
  // Runs the dialog with one scripted step; returns its result.
  int run(ScriptedDialogs::Step step) {
    ScriptedDialogs dialogs;
    dialogs.then(std::move(step));
    const int result = config::runGeneralSettings(nullptr, context());
    // The list must hold exactly this one title, so a run that opens no dialog, or a second one,
    // fails here too.
    EXPECT_EQ(dialogs.titles(), QStringList{QStringLiteral("General Configuration")});
    return result;
  }

  void setRegistryPeriod(int32_t ms) {
    platform::RegistryKey key;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(key.setLong(QStringLiteral("De-bounce Period"), ms));
  }
  std::optional<int32_t> registryPeriod() {
    platform::RegistryKey key;
    int32_t value = 0;
    // An empty optional keeps a missing value apart from a stored 0, which the tests on unsent
    // periods depend on.
    if (!key.getLong(QStringLiteral("De-bounce Period"), value)) return std::nullopt;
    return value;
  }
};

// An id without a control counts as disabled, so expecting true also proves that the control
// exists.
bool enabled(QDialog& d, int id) {
  QWidget* w = platform::item(&d, id);
  return w && w->isEnabled();
}

TEST_F(GeneralSettingsTest, OpeningOnLineAsksStatusAndPeriodAndEnablesByVersion) {
  struct Case {
    int32_t version;
    bool volume, debounce;
    const char* sent;
  };
  // The three versions step through the features: 450 has neither, 460 adds the de-bounce period,
  // 700 also has the volume buttons. The digit after "_L" repeats auxSwitchActive, set to 1 below;
  // tests that leave it at its default see "_L0 PERIOD" instead.
  const Case cases[] = {{450, false, false, "_G"},
                        {460, false, true, "_G _L1 PERIOD"},
                        {700, true, true, "_G _L1 PERIOD"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Going on line again moves the mark, so the comparison at the end of the round sees this
    // version's commands alone.
    online(c.version);
    settings.controller.auxSwitchActive = 1;
    settings.controller.endStopWarning = 1;
    setRegistryPeriod(25);
    run([&](QDialog& d) {
      for (int id : {kInches, kMillimetres, kEndStopWarning, kControllerBeeps, kAuxActive,
                     kOptionsPort, kFrontFrequency, kBackFrequency})
        EXPECT_TRUE(enabled(d, id)) << id;
      for (int id : {kVolumeMax, kVolumeMin, kVolumeUp, kVolumeDown})
        EXPECT_EQ(enabled(d, id), c.volume) << id;
      EXPECT_EQ(enabled(d, kDebouncePeriod), c.debounce);
      // The registry holds 25 in every round, yet at version 450 the field stays empty because the
      // period is not supported there.
      EXPECT_EQ(platform::itemText(&d, kDebouncePeriod), c.debounce ? "25" : "");
      EXPECT_TRUE(platform::isChecked(&d, kInches));
      EXPECT_FALSE(platform::isChecked(&d, kMillimetres));
      EXPECT_TRUE(platform::isChecked(&d, kEndStopWarning));
      EXPECT_FALSE(platform::isChecked(&d, kControllerBeeps));
      EXPECT_TRUE(platform::isChecked(&d, kAuxActive));
      EXPECT_EQ(platform::itemText(&d, kFrontFrequency), "300");
      EXPECT_EQ(platform::itemText(&d, kBackFrequency), "600");
      EXPECT_FALSE(enabled(d, kHelp));
      platform::clickItem(&d, kCancel);
    });
    EXPECT_EQ(sentSinceMark(), c.sent);
  }
}

TEST_F(GeneralSettingsTest, OffLineOnlyTheRecordAndTheFileChange) {
  // The version is set without connecting. Even 700, which enables everything on line, must leave
  // the controller's controls disabled here.
  settings.controller.controllerVersion = 700;
  const int result = run([&](QDialog& d) {
    for (int id : {kInches, kMillimetres, kEndStopWarning, kControllerBeeps, kAuxActive})
      EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, kOptionsPort));
    platform::clickItem(&d, kOptionsPort);
    platform::setItemText(&d, kFrontFrequency, QStringLiteral("440"));
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(result, 1);
  // Counted from the start of the test, not from the mark, since this test never connects.
  EXPECT_EQ(dbl.sentCount(), 0);
  EXPECT_EQ(settings.user.optionPort, 1);
  EXPECT_EQ(settings.user.frontFrequency, 440);
  EXPECT_TRUE(settingsFileWritten());
}

TEST_F(GeneralSettingsTest, OkSendsWhatTheControlsChanged) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
    const char* sent;  // after the opening's "_G _L0 PERIOD"
  };
  // The first two digits of "_S" are toggles for end-stop warning and beeps, not states, followed
  // by the back and the front frequency. A new front frequency of 350 alone therefore gives "_S0 0
  // 0600 0350". Changes to units, sound or the switch are followed by a new status request "_G"; a
  // period on its own is not.
  const Case cases[] = {
      {"nothing", [](QDialog&) {}, ""},
      {"front frequency",
       [](QDialog& d) { platform::setItemText(&d, kFrontFrequency, QStringLiteral("350")); },
       "_S0 0 0600 0350 _G"},
      {"frequency without a number keeps the value",
       [](QDialog& d) { platform::setItemText(&d, kBackFrequency, QStringLiteral("x")); }, ""},
      {"millimetres", [](QDialog& d) { platform::clickItem(&d, kMillimetres); }, "_D1 _G"},
      {"end-stop and beeps",
       [](QDialog& d) {
         platform::clickItem(&d, kEndStopWarning);
         platform::clickItem(&d, kControllerBeeps);
       },
       "_S1 1 0600 0300 _G"},
      {"checked twice is no change",
       [](QDialog& d) {
         // The second click brings the box back to its opening state, so there is nothing to
         // toggle and no "_S" is sent.
         platform::clickItem(&d, kEndStopWarning);
         platform::clickItem(&d, kEndStopWarning);
       },
       ""},
      {"active", [](QDialog& d) { platform::clickItem(&d, kAuxActive); }, "_L1 _G"},
      {"de-bounce period",
       [](QDialog& d) { platform::setItemText(&d, kDebouncePeriod, QStringLiteral("40")); },
       "_L0 PERIOD 40"},
      {"de-bounce and active",
       [](QDialog& d) {
         platform::clickItem(&d, kAuxActive);
         // The leading number of the text is taken, so "15 ms" gives 15. The period command goes
         // out first and already carries the new switch state, then the switch is sent by itself.
         platform::setItemText(&d, kDebouncePeriod, QStringLiteral("15 ms"));
       },
       "_L1 PERIOD 15 _L1 _G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the defaults, a fresh link and no settings file. Otherwise a frequency
    // or unit accepted in one row would count as the opening state of the next.
    config::setDefaultSettings(settings);
    link = LinkState{};
    online(470);
    QFile::remove(config::settingsFilePath());
    EXPECT_EQ(run([&](QDialog& d) {
                c.act(d);
                platform::clickItem(&d, kOk);
              }),
              1);
    const std::string opening = "_G _L0 PERIOD";
    const std::string all = sentSinceMark();
    // This must hold before the cut below. For "_G _L0 PERIOD _D1 _G" the opening is 13 characters
    // long, and the rest is taken from position 14 to skip the blank. With nothing after the
    // opening, position 14 would lie past the end and substr would throw, hence the size test.
    ASSERT_EQ(all.substr(0, opening.size()), opening);
    EXPECT_EQ(all.size() > opening.size() ? all.substr(opening.size() + 1) : "", c.sent);
    // No row writes the file, not even the changed front frequency, whereas the off-line test,
    // which also changes the options port, gets one.
    EXPECT_FALSE(settingsFileWritten());
  }
}

TEST_F(GeneralSettingsTest, DebounceComparesWithTheValueShownAtOpening) {
  // No registry value: the field shows 0 and an untouched OK sends no period.
  online(460);
  run([](QDialog& d) {
    EXPECT_EQ(platform::itemText(&d, kDebouncePeriod), "0");
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(sentSinceMark(), "_G _L0 PERIOD");
  EXPECT_FALSE(registryPeriod().has_value());

  // An entered 1 is a change from the 0 shown.
  mark = dbl.sentCount();
  run([](QDialog& d) {
    platform::setItemText(&d, kDebouncePeriod, QStringLiteral("1"));
    platform::clickItem(&d, kOk);
  });
  // The second run repeats the opening queries and then sends the period in its setting form,
  // which is the query with the number appended.
  EXPECT_EQ(sentSinceMark(), "_G _L0 PERIOD _L0 PERIOD 1");
  EXPECT_EQ(registryPeriod(), 1);
}

TEST_F(GeneralSettingsTest, Version450NeitherWritesNorSendsAPeriod) {
  online(450);
  run([](QDialog& d) {
    // The 30 differs from what the field showed at opening, so it is the version that has to keep
    // it from both the registry and the controller.
    platform::setItemText(&d, kDebouncePeriod, QStringLiteral("30"));
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(sentSinceMark(), "_G");
  EXPECT_FALSE(registryPeriod().has_value());
}

TEST_F(GeneralSettingsTest, VolumeButtonsSendAtOnceEvenWhenCancelled) {
  struct Case {
    int id;
    const char* volume;
  };
  const Case cases[] = {{kVolumeMax, "_d VOLUME +31"},
                        {kVolumeMin, "_d VOLUME -31"},
                        {kVolumeUp, "_d VOLUME +1"},
                        {kVolumeDown, "_d VOLUME -1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    online(700);
    const SettingsRecord before = settings;
    EXPECT_EQ(run([&](QDialog& d) {
                // This leaves a pending unit change in the dialog's copy, which Cancel must drop.
                // The volume commands, by contrast, have already gone out by then.
                platform::clickItem(&d, kMillimetres);
                // Counted after the units click, so the checks below cover just the two requests
                // of the volume button: the volume step and the test sound that follows it.
                const int sentBefore = dbl.sentCount();
                platform::clickItem(&d, c.id);
                EXPECT_EQ(dbl.commands(sentBefore), std::string(c.volume) + " _d SOUND 1000 250");
                for (int i = sentBefore; i < dbl.sentCount(); ++i) {
                  EXPECT_EQ(dbl.sent(i).replyLength, 7u);
                  EXPECT_EQ(dbl.sent(i).timeoutMs, 1000u);
                  EXPECT_EQ(dbl.sent(i).retries, 0u);
                }
                platform::clickItem(&d, kCancel);
              }),
              2);
    EXPECT_EQ(sentSinceMark(), "_G _L0 PERIOD " + std::string(c.volume) + " _d SOUND 1000 250");
    EXPECT_PRED_FORMAT2(testsupport::settingsEqual, settings, before);  // the copy was discarded
  }
}

TEST_F(GeneralSettingsTest, VolumeReplyWithFaultIsReported) {
  online(700);
  run([&](QDialog& d) {
    platform::clickItem(&d, kVolumeUp);
    // The request is looked up by its text from the mark onwards and completed while the dialog is
    // still open.
    dbl.complete(indexOf("_d VOLUME +1"), "16\r\n");  // fault code 4
    platform::clickItem(&d, kCancel);
  });
  EXPECT_FALSE(boxes.empty());
}

TEST_F(GeneralSettingsTest, StatusReplyWhileOpenRefreshesTheCopy) {
  // The controller reports the end-stop warning on and millimetres while the
  // dialog is open; an untouched OK must neither toggle it back nor send units.
  online(470);
  run([&](QDialog& d) {
    const int statusIndex = indexOf("_G");
    ASSERT_GE(statusIndex, 0);
    // The flags go into the reply as decimal 16384 and the factor as 25.4. The reply has to update
    // the open dialog's boxes as well as the record, otherwise OK would see a difference and send
    // it.
    dbl.complete(statusIndex, status("4.70", 0x4000, 25.4));
    EXPECT_TRUE(platform::isChecked(&d, kEndStopWarning));
    EXPECT_TRUE(platform::isChecked(&d, kMillimetres));
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(settings.controller.endStopWarning, 1);
  EXPECT_EQ(settings.controller.unitFactor, 25.4);
  EXPECT_EQ(settings.controller.unitLabel.view(), "mm");
  const std::string sent = sentSinceMark();
  // Only the absence of these two commands matters here, so the opening queries may stay in the
  // string.
  EXPECT_EQ(sent.find("_S"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("_D"), std::string::npos) << sent;
}

TEST_F(GeneralSettingsTest, StatusReplyKeepsTheOperatorsOtherChoices) {
  // A reply from another sender (the connection start's status) arrives
  // while the operator has ticked "controller beeps": the beeps toggle is
  // still sent, computed against the reported state.
  goOnline();
  // indexOf() searches from the mark, so the connection's own "_G" has to be found before the mark
  // moves past it. That is why this test calls goOnline() and sets the version by hand.
  const int connectionStatus = indexOf("_G");
  settings.controller.controllerVersion = 470;
  mark = dbl.sentCount();
  run([&](QDialog& d) {
    platform::clickItem(&d, kControllerBeeps);
    dbl.complete(connectionStatus, status("4.70", 0x4000));
    platform::clickItem(&d, kOk);
  });
  // The first digit is 0 although the warning is now on, because the controller itself reported
  // it; the second digit is the operator's beeps toggle.
  EXPECT_NE(sentSinceMark().find("_S0 1 0600 0300"), std::string::npos) << sentSinceMark();
  EXPECT_EQ(settings.controller.endStopWarning, 1);
  EXPECT_EQ(settings.controller.controllerBeeps, 1);
}

TEST_F(GeneralSettingsTest, PeriodReplyShowsThePeriodAndTheSwitch) {
  online(470);
  run([&](QDialog& d) {
    const int query = indexOf("_L0 PERIOD");
    ASSERT_GE(query, 0);
    // The second number is the switch state and the third the period, so this reply ticks the box
    // and shows 35.
    dbl.complete(query, "0 1 35\r\n");
    EXPECT_EQ(platform::itemText(&d, kDebouncePeriod), "35");
    EXPECT_TRUE(platform::isChecked(&d, kAuxActive));
    platform::clickItem(&d, kOk);
  });
  EXPECT_EQ(settings.controller.debouncePeriod, 35);
  EXPECT_EQ(settings.controller.auxSwitchActive, 1);
  EXPECT_EQ(registryPeriod(), 35);
  // The reported flag and period are not sent back.
  EXPECT_EQ(sentSinceMark(), "_G _L0 PERIOD");
}

TEST_F(GeneralSettingsTest, PeriodReplyWithFewerThanThreeNumbersChangesNothing) {
  setRegistryPeriod(20);
  settings.controller.debouncePeriod = 20;
  // The reply handler is called directly, without a dialog or a link. Two numbers return 0 and
  // leave record and registry at 20; the complete "0 0 45" further down replaces both with 45.
  CompletedRequest reply;
  std::strcpy(reply.record.reply, "0 1\r\n");
  EXPECT_EQ(config::onPeriodReply(reply, settings), 0);
  EXPECT_EQ(settings.controller.debouncePeriod, 20);
  EXPECT_EQ(settings.controller.auxSwitchActive, 0);
  EXPECT_EQ(registryPeriod(), 20);
  std::strcpy(reply.record.reply, "0 0 45\r\n");
  config::onPeriodReply(reply, settings);
  EXPECT_EQ(settings.controller.debouncePeriod, 45);
  EXPECT_EQ(registryPeriod(), 45);
}

}  // namespace
