// The history read against a scripted store that misbehaves within the protocol: the read ends
// within its bound, never reports complete over a wrong file, and names as missing only entries
// the file lacks (the oracle in HDReadScenario.h).
#include "HDReadScenario.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string wrong = hdread::run(data, size);
  if (!wrong.empty()) {
    std::fprintf(stderr, "history read: %s\n", wrong.c_str());
    std::abort();
  }
  return 0;
}
