/*
 * Turns scenario text into a list of timed events, checking each line as it goes. parseScenario
 * cuts the text into lines and words, parseLine checks one line and fills one ScenarioEvent, and
 * loadScenarioFile feeds in the bytes of a file and puts its path in front of the reason. Parsing
 * stops at the first bad line, and the caller's Scenario is replaced only after the whole text was
 * accepted. Lambdas in parseLine that return false have already written the reason, so the code
 * after them just passes the false on.
 */
#include "armsim/scenario.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace armsim {

namespace {

// One row of the table below. The numbers land in ScenarioEvent::v by index with no bounds check,
// so a row may ask for at most 7.
struct Keyword {
  const char* word;
  EventKind kind;
  int numbers;  // numbers that follow the keyword
};

// Lines whose arguments are only numbers.
constexpr Keyword kNumeric[] = {
    {"pose", EventKind::Pose, 6},
    {"flange", EventKind::Flange, 6},
    {"temperature", EventKind::Temperature, 1},
    {"delay", EventKind::Delay, 1},
    {"socket", EventKind::Socket, 3},
    {"version", EventKind::Version, 1},
    {"tip", EventKind::Tip, 5},
    {"joint7", EventKind::Joint7, 1},
    {"option", EventKind::Option, 2},
    {"gauge", EventKind::Gauge, 7},
    {"gaugenoise", EventKind::GaugeNoise, 1},
};

// The whole word has to be a number: "1.5s" fails because strtod stops at the "s". errno is
// cleared first since strtod sets it only on a range error, as for "1e999". *value may be
// overwritten even when the result is false.
bool toNumber(const std::string& word, double* value) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  *value = std::strtod(word.c_str(), &end);
  // "nan" and "inf" read as numbers but stand for no time, place or count.
  return errno == 0 && end && *end == '\0' && std::isfinite(*value);
}

// Goes through double, so "3.0" and "1e2" give 3 and 100 while "2.5" fails. The range test must
// come before the cast, because converting a double that does not fit an int is undefined. *value
// is untouched on failure.
bool toInteger(const std::string& word, int* value) {
  double d;
  if (!toNumber(word, &d) || d < INT_MIN || d > INT_MAX || d != std::trunc(d)) return false;
  *value = static_cast<int>(d);
  return true;
}

// The result is a bit mask: back is 1, front is 2, both is 1 + 2 = 3. 0 marks an unknown word.
int buttonWord(const std::string& word) {
  if (word == "front") return 2;
  if (word == "back") return 1;
  if (word == "both") return 3;
  return 0;
}

// Parses one non-empty line (comment removed) into *event.
bool parseLine(const std::vector<std::string>& w, ScenarioEvent* event, std::string* why) {
  // Below three words w[2] would not exist and the unsigned argc would wrap around.
  if (w.size() < 3 || w[0] != "at") {
    *why = "expected \"at T <action> ...\"";
    return false;
  }
  if (!toNumber(w[1], &event->at) || event->at < 0) {
    *why = "bad time \"" + w[1] + "\"";
    return false;
  }
  const std::string& action = w[2];
  const size_t argc = w.size() - 3;
  // Does not check the index, so each branch settles argc before it reads an argument.
  auto args = [&](size_t i) -> const std::string& { return w[3 + i]; };
  auto wantCount = [&](size_t n) {
    if (argc == n) return true;
    *why = "\"" + action + "\" takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
  };
  auto numbers = [&](size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!toNumber(args(i), &event->v[i])) {
        *why = "bad number \"" + args(i) + "\"";
        return false;
      }
    return true;
  };
  auto count = [&](int minimum) {
    if (!toInteger(args(0), &event->n) || event->n < minimum) {
      *why = "bad count \"" + args(0) + "\"";
      return false;
    }
    return true;
  };

  for (const Keyword& k : kNumeric) {
    if (action != k.word) continue;
    event->kind = k.kind;
    if (!wantCount(k.numbers) || !numbers(k.numbers)) return false;
    if (k.kind == EventKind::Delay && event->v[0] < 0) {
      *why = "negative delay";
      return false;
    }
    if (k.kind == EventKind::Delay && event->v[0] > INT_MAX) {
      *why = "bad delay \"" + args(0) + "\"";
      return false;
    }
    // The status reply reports the version to two decimals.
    if (k.kind == EventKind::Version && (event->v[0] < 0 || event->v[0] > 99.99)) {
      *why = "version must be 0 to 99.99";
      return false;
    }
    // v holds the position in 0 to 2, the direction in 3 to 5 and the pitch in 6. The length is 0
    // only for direction 0 0 0; it need not be 1.
    if (k.kind == EventKind::Gauge &&
        (event->v[6] <= 0 || std::hypot(event->v[3], event->v[4], event->v[5]) == 0)) {
      *why = "a gauge needs a direction and a positive pitch";
      return false;
    }
    if (k.kind == EventKind::GaugeNoise && event->v[0] < 0) {
      *why = "negative noise";
      return false;
    }
    if (k.kind == EventKind::Tip) {
      const double tip = event->v[0];
      if (tip != std::trunc(tip) || tip < 0 || tip > 3) {
        *why = "tip number must be 0 to 3";
        return false;
      }
      // The number also stays in v[0], so X Y Z ERROR are found in v[1] to v[4].
      event->n = static_cast<int>(tip);
    }
    return true;
  }
  if (action == "move") {
    event->kind = EventKind::Move;
    // "move 1 2 3 0 0 90 over 1.5" has 8 arguments: the pose goes to v[0] to v[5], "over" is
    // args(6) and 1.5 goes to v[6]. A duration of 0 is accepted.
    if (argc != 8 || args(6) != "over") {
      *why = "expected \"move X Y Z A B C over S\"";
      return false;
    }
    if (!numbers(6)) return false;
    if (!toNumber(args(7), &event->v[6]) || event->v[6] < 0) {
      *why = "bad duration \"" + args(7) + "\"";
      return false;
    }
    return true;
  }
  if (action == "press" || action == "release" || action == "click") {
    event->kind = action == "press"     ? EventKind::Press
                  : action == "release" ? EventKind::Release
                                        : EventKind::Click;
    if (!wantCount(1)) return false;
    event->n = buttonWord(args(0));
    // Press and release take "both", a click takes a single button.
    if (event->n == 0 || (event->kind == EventKind::Click && event->n == 3)) {
      *why = "unknown button \"" + args(0) + "\"";
      return false;
    }
    return true;
  }
  if (action == "fault") {
    event->kind = EventKind::Fault;
    if (argc < 1 || argc > 2) {
      *why = "expected \"fault CODE [SUBCODE]\"";
      return false;
    }
    // A subcode left out is stored as 0, the same as one written as 0.
    int code = 0, sub = 0;
    if (!toInteger(args(0), &code) || code < 1 || code > 63) {
      *why = "fault code must be 1 to 63";
      return false;
    }
    if (argc == 2 && !toInteger(args(1), &sub)) {
      *why = "bad subcode \"" + args(1) + "\"";
      return false;
    }
    event->n = code;
    event->v[0] = sub;
    return true;
  }
  if (action == "drop" || action == "garble" || action == "late") {
    // An optional last word names the command whose replies are meant
    // ("_Y1": only replies to commands that start with it).
    event->kind = action == "drop"     ? EventKind::Drop
                  : action == "garble" ? EventKind::Garble
                                       : EventKind::Late;
    if (argc < 1 || argc > 2) {
      *why = "expected \"" + action + (action == "late" ? " MS" : " N") + " [COMMAND]\"";
      return false;
    }
    if (argc == 2) {
      // front() needs a non-empty word, which splitting with >> guarantees.
      if (args(1).front() != '_') {
        *why = "a command starts with \"_\": \"" + args(1) + "\"";
        return false;
      }
      event->text = args(1);
    }
    // Drop and garble keep a whole count in n, 0 included; late keeps milliseconds in v[0], where
    // fractions are allowed.
    if (event->kind != EventKind::Late) return count(0);
    if (!toNumber(args(0), &event->v[0]) || event->v[0] < 0 || event->v[0] > INT_MAX) {
      *why = "bad delay \"" + args(0) + "\"";
      return false;
    }
    return true;
  }
  if (action == "unplug" || action == "plug") {
    event->kind = action == "unplug" ? EventKind::Unplug : EventKind::Plug;
    return wantCount(0);
  }
  if (action == "serial" || action == "caldate") {
    event->kind = action == "serial" ? EventKind::Serial : EventKind::CalibrationDate;
    if (!wantCount(1)) return false;
    // Words are split at white space, so the text cannot contain a space.
    event->text = args(0);
    return true;
  }
  if (action == "units") {
    event->kind = EventKind::Units;
    if (!wantCount(1)) return false;
    if (args(0) != "inch" && args(0) != "mm") {
      *why = "units are inch or mm";
      return false;
    }
    event->n = args(0) == "mm";
    return true;
  }
  if (action == "face") {
    event->kind = EventKind::Face;
    return wantCount(1) && count(0);
  }
  if (action == "active" || action == "axes" || action == "armtype") {
    event->kind = action == "active" ? EventKind::Active
                  : action == "axes" ? EventKind::Axes
                                     : EventKind::ArmType;
    if (!wantCount(1) || !count(0)) return false;
    // Active takes 0 to 3 and axes 6 or 7; an arm type passes with any count from 0 up.
    if ((event->kind == EventKind::Active && event->n > 3) ||
        (event->kind == EventKind::Axes && event->n != 6 && event->n != 7)) {
      *why = "bad value \"" + args(0) + "\"";
      return false;
    }
    return true;
  }
  *why = "unknown action \"" + action + "\"";
  return false;
}

}  // namespace

bool parseScenario(const std::string& text, Scenario* scenario, std::string* error) {
  Scenario out;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Cut before splitting, so a line with only a comment yields no words and is skipped, yet
    // still counts in the line number.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    // White space includes "\r", so files with CR LF line ends need no extra care.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    ScenarioEvent event;
    event.line = number;
    std::string why;
    if (!parseLine(w, &event, &why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    out.events.push_back(std::move(event));
  }
  // Must be stable: lines at 5, 2 and 5 seconds come out as second, first, third, so a press and a
  // release at the same time keep their file order.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const ScenarioEvent& p, const ScenarioEvent& q) { return p.at < q.at; });
  *scenario = std::move(out);
  return true;
}

bool loadScenarioFile(const QString& path, Scenario* scenario, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = path + ": " + file.errorString();
    return false;
  }
  // An empty file is a valid scenario with no events.
  const QByteArray bytes = file.readAll();
  std::string why;
  if (!parseScenario(bytes.toStdString(), scenario, &why)) {
    if (error) *error = path + ": " + QString::fromStdString(why);
    return false;
  }
  return true;
}

}  // namespace armsim
