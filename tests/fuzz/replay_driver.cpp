// Runs a fuzz target without libFuzzer: every file of the corpus folder given
// as the first argument, then random mutations of them for MORAVEL_FUZZ_SECONDS
// seconds (default 5). A crash or sanitizer report fails the test.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  // Each entry of the folder is read whole and in binary, so zero bytes and line ends reach the
  // target unchanged.
  std::vector<std::string> corpus;
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
      std::ifstream in(entry.path(), std::ios::binary);
      corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // With no corpus, one empty input stands in. The target then sees a zero-length input at least
  // once, and the rng() % corpus.size() draws below never divide by zero.
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& input : corpus)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());

  const char* env = std::getenv("MORAVEL_FUZZ_SECONDS");
  // Text that is not a number gives 0 seconds, so only the corpus is replayed.
  const double seconds = env ? std::atof(env) : 5.0;
  // The fixed seed repeats the same draws in each run, but the clock decides how many of them are
  // used.
  std::mt19937 rng(12345);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  unsigned long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    // A copy, so edits never pile up in the corpus: every run starts from an original entry and
    // gets 1 to 8 edits.
    std::string input = corpus[rng() % corpus.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:
          if (!input.empty()) input[rng() % input.size()] = static_cast<char>(rng());
          break;
        case 1:
          input.insert(input.begin() + (input.empty() ? 0 : rng() % input.size()),
                       static_cast<char>(rng()));
          break;
        case 2:
          // erase stops at the end of the string: position 3 and count 16 on 5 bytes remove 2.
          if (!input.empty()) input.erase(rng() % input.size(), 1 + rng() % 16);
          break;
        default: {
          const std::string& other = corpus[rng() % corpus.size()];
          // Appends the tail of a corpus entry, which may be the one this input came from.
          if (!other.empty()) input += other.substr(rng() % other.size());
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++runs;
  }
  std::printf("%zu corpus inputs, %lu random runs\n", corpus.size(), runs);
  return 0;
}
