// A read of 100 000 entries of one app from the simulated history store through the page's read
// machine, with an instant line (the store answers each request at once, in this process) and an
// injected clock that moves 10 ms a tick (no waits). Prints how much the resident memory grew
// from the start of the read to the end of its save, the CSV lines the read collects included.
#include "../Figure.h"
#include "../ResidentMemory.h"
#include "AnsiCodec.h"
#include "CommLink.h"
#include "DllLoad.h"
#include "HDConfig.h"
#include "HDFrame.h"
#include "HDReader.h"
#include "SimHistoryDemo.h"
#include "SimHistoryStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kEntries = 100000;

// Hands each request to the store and gives its answer back as the next receive.
class InstantStoreLine : public ICommApi {
public:
  explicit InstantStoreLine(SimHistoryStore &store) : store_(store) {}
  bool OpenAndSetComm(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t, int32_t) override { return true; }
  bool CloseComm() override { return true; }
  int32_t CommOutputByte(const uint8_t *bytes, int32_t count) override {
    const auto answer = store_.handle(std::vector<uint8_t>(bytes, bytes + count));
    reply_ = answer ? *answer : std::vector<uint8_t>();
    return count;
  }
  int32_t CommInputByte(uint8_t *buffer, int32_t) override {
    std::memcpy(buffer, reply_.data(), reply_.size());
    const int32_t n = int32_t(reply_.size());
    reply_.clear();
    return n;
  }
  bool CommRecForceExit() override { return true; }

private:
  SimHistoryStore &store_;
  std::vector<uint8_t> reply_;
};

} // namespace

int main() {
  SimHistoryStore store(1);
  simhistory::fillDemoStore(store, kEntries);
  SimHistoryStore::App packLog = store.app(0);
  packLog.maxEntries = kEntries;
  store.setApp(0, packLog);

  HDConfig cfg;
  const std::vector<QByteArray> lines = HDCfgLines(QByteArray::fromStdString(simhistory::demoConfigText()));
  if (!HDCfgFileParse(lines, HDCfgAppCnt(lines), HDCfgDataCnt(lines), cfg)) {
    std::fprintf(stderr, "bench_history_memory: the demo configuration did not parse\n");
    return 1;
  }
  HDEscapeTableInit(cfg);

  InstantStoreLine api(store);
  CommLink link;
  link.commApi = &api;
  link.commApiOk = true;
  link.portConnected = true;
  HDLine line{link, {}, 1000, false};
  HDReadMachine reader;
  uint32_t nowMs = 0;

  QTemporaryDir folder; // where the CSV file goes, as the page's folder
  const long startKiB = residentKiB();
  reader.beginRead(cfg, 0, 1, kEntries, false, nowMs, folder.path());
  while (reader.running() && nowMs < 100u * kEntries * 10u) {
    nowMs += 10;
    HDReadTick(reader, line, nowMs);
  }
  const int collected = reader.lines.size();
  QString error;
  const bool saved = reader.lines.saveAs(QStringLiteral("RTDS_App0.csv"), error);
  const long growthKiB = residentKiB() - startKiB;
  if (reader.end != HDReadEnd::Complete || reader.recvEntryCnt != kEntries || !saved) {
    std::fprintf(stderr,
                 "bench_history_memory: the read did not complete (%d entries) or was not saved (%s)\n",
                 reader.recvEntryCnt, qPrintable(error));
    return 1;
  }
  // The file holds the header and one line per entry.
  QFile csv(QDir(folder.path()).filePath(QStringLiteral("RTDS_App0.csv")));
  int fileLines = 0;
  if (csv.open(QIODevice::ReadOnly))
    while (!csv.atEnd())
      fileLines += csv.readLine().endsWith("\r\n") ? 1 : 0;
  std::printf("%d entries read, %d CSV lines collected, %d lines in the saved file\n", reader.recvEntryCnt,
              collected, fileLines);
  if (fileLines != kEntries + 1)
    return 1;
  printFigure("Orvane resident memory growth over a history read of 100 000 entries", {growthKiB / 1024.0},
              FigureAim::AtMost, 1.0, "%.2f", " MiB");
  return 0;
}
