// Waiting in a test for what the event loop brings.
#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds; false when `ms` pass first.
bool waitUntil(const std::function<bool()>& condition, int ms);

// The same, sleeping 20 ms between looks (deferred deletions run too): for
// tests against the emulator, whose pseudo-terminal peer needs the CPU.
bool waitFor(const std::function<bool()>& condition, int ms);

}  // namespace testsupport
