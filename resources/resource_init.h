// The compiled-in resources live in a static library; nothing else pulls their
// registration into the program, so every reader registers them first.
#pragma once

namespace res {

void ensureResources();

}  // namespace res
