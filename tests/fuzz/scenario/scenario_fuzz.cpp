// Arbitrary text as a scenario file. What parses is played on a controller
// and read back through the replies that report the state it sets.
#include <cstddef>
#include <cstdint>
#include <string>

#include "armsim/controller.h"
#include "armsim/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  armsim::Scenario scenario;
  std::string error;
  if (!armsim::parseScenario(text, &scenario, &error)) return 0;
  armsim::Controller controller;
  controller.loadScenario(std::move(scenario));
  // The first command starts the clock; the later ones come after every event.
  double now = 1000.0;
  for (const char* command : {"_P", "_G", "_K", "_F", "_O", "_G STATS", "_Y1", "_a0\r\n"}) {
    controller.handleCommand(command, now);
    now += 1e6;
  }
  controller.advance(now + 1e9);
  controller.handleCommand("_P", now + 1e9);
  return 0;
}
