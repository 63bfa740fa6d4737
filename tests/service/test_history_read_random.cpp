// The history read against a scripted store that misbehaves within the protocol, over many seeded
// random runs: the oracle (fuzz/HDReadScenario.h) checks what the read may report in each.
#include "../../fuzz/HDReadScenario.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Under the sanitizers a run takes several times as long: fewer runs there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRuns = 4000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kRuns = 4000;
#else
constexpr int kRuns = 20000;
#endif
#else
constexpr int kRuns = 20000;
#endif

TEST(HistoryReadRandomized, NoWrongFileIsEverCalledCompleteAndEveryReadEnds) {
  std::mt19937 random(20261215);
  int failures = 0;
  for (int run = 0; run < kRuns && failures < 5; ++run) {
    std::vector<uint8_t> input(64 + random() % 1200);
    for (uint8_t &b : input)
      b = uint8_t(random());
    const std::string wrong = hdread::run(input.data(), input.size());
    if (!wrong.empty()) {
      ++failures;
      ADD_FAILURE() << "run " << run << ": " << wrong;
    }
  }
}

} // namespace
