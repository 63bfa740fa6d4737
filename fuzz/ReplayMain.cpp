// Runs a fuzz target over stored inputs without libFuzzer: every regular file named on the
// command line, or found in a folder named there, goes once through LLVMFuzzerTestOneInput.
// The test build links each target with this driver, so the corpora replay as ordinary tests
// with any compiler and under the sanitizers of the build. A folder without inputs is an error:
// a corpus that went missing must not pass as a clean run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {
bool collectInputs(const fs::path &arg, std::vector<fs::path> &inputs) {
  std::error_code ec;
  if (fs::is_regular_file(arg, ec)) {
    inputs.push_back(arg);
    return true;
  }
  if (!fs::is_directory(arg, ec)) {
    std::fprintf(stderr, "%s: no such file or folder\n", arg.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (const auto &entry : fs::directory_iterator(arg, ec))
    if (entry.is_regular_file())
      found.push_back(entry.path());
  if (ec || found.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", arg.c_str());
    return false;
  }
  std::sort(found.begin(), found.end()); // a stable order, so a failure repeats
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}
} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <input file or folder>...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i)
    if (!collectInputs(argv[i], inputs))
      return 2;
  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  for (const fs::path &input : inputs) {
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
      std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s\n", input.c_str()); // the last name printed is the input that failed
    // A copy in a block of exactly the input's size (never a null pointer, as under libFuzzer),
    // so reading past its end is caught.
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
