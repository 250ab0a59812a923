// Waiting in a test for what the event loop brings.
#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds; false when `ms` pass first.
bool waitUntil(const std::function<bool()>& condition, int ms);

}  // namespace testsupport
