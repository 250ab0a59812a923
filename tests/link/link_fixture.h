// A fresh set of the link's records, the engine bound to the library double,
// and a message-box responder that records every box and answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "platform/message_box.h"
#include "tests/link/library_double.h"
#include "tests/support/link_rig.h"

class LinkTest : public ::testing::Test, protected testsupport::LinkRig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbl.loaded()) << dbl.path().toStdString();
    platform::setMessageBoxResponder([this](const platform::MessageBoxRecord& box) {
      boxes.push_back(box);
      if (onBox) onBox(box);
      if (answers.empty()) return static_cast<int>(platform::IDOK);
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
    config::setDefaultSettings(settings);
    settings.user.closeCommsOutOfFocus = 1;
    ASSERT_TRUE(library.bindFile(dbl.path()));
    makeEngine(window);
    engine->session().setResetWait(0);
  }

  void TearDown() override {
    dropEngine(window);
    platform::setMessageBoxResponder({});
  }

  // Control obtained: the connection start sends "_G" and the first "_P".
  void goOnline() {
    engine->session().requestControl();
    dbl.fireControl(0);
  }

  // A status reply for a controller of the given version (e.g. "4.70").
  static std::string statusReply(const std::string& version, double unit = 1.0,
                                 const std::string& serial = "KA1234", int tip = 0,
                                 int status = 0) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "%d w1 w2 w3 w4 w5 %s w6 w7 %s w8 w9 03-02-2001 %d %.1f 21.5\r\n"
                  "1.1 1.2 1.3 2.1 2.2 2.3 3.1 3.2 3.3 4.1 4.2 4.3 %d 0.0012\r\n"
                  "0.0 0.0 0.0 0.0 0.0 0.0\r\n",
                  status, version.c_str(), serial.c_str(), 0x8000, unit, tip);
    return text;
  }

  // A "_P" reply of exactly 74 characters.
  static std::string positionReply(int status, float x, float y, float z, float a, float b,
                                   float c) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%03d %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f %+010.4f\r\n", status, x, y, z,
                  a, b, c);
    std::string s = text;
    s.resize(74, ' ');
    return s;
  }

  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes) texts.push_back(b.text.toStdString());
    return texts;
  }

  LibraryDouble dbl;
  testsupport::EngineWindow window;
  std::vector<platform::MessageBoxRecord> boxes;
  std::deque<int> answers;
  std::function<void(const platform::MessageBoxRecord&)> onBox;
};
