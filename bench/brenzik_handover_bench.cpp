// How long Tolvan's hand-over of one compound to Brenzik takes: a spectrum of 800 peaks and
// a structure of 200 atoms (127 bonds, 10 rings, 40 labels, the record's limits).
//   BM_BuildEncodeDecode: the array built from the engine record, framed as CBOR, read back
//     and decoded into the document's records, in one process.
//   BM_HandOverToRunningBrenzik: RunUpBrenzik against a brenzik process started for it
//     (hide, hand over, show: three calls and their answers); the interpreter's processing
//     of the compound follows on its own timer and is not counted. Between hand-overs the
//     benchmark waits, untimed, until Brenzik takes the next one (100 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "brenzik/automation/transfer_decoders.h"
#include "common/automation/automation_codec.h"
#include "common/automation/automation_ids.h"
#include "corvash/compound_transfer.h"
#include "corvash/corvash_companions.h"

namespace {

EngineSpectrumRecord& LargeCompound() {
  static EngineSpectrumRecord r = [] {
    EngineSpectrumRecord rec{};
    rec.casNumber = 50000;
    rec.nominalMW = 2800;
    std::snprintf(rec.formula, sizeof rec.formula, "C140H200N20O40");
    rec.peakCount = kEngineMaxPeaks;
    for (int i = 0; i < kEngineMaxPeaks; ++i) {
      rec.peakMz[i] = 15 + 3 * i;
      rec.peakAbundance[i] = 1 + (i * 37) % 999;
    }
    StructureRecord& s = rec.structure;
    s.pointCount = 200;
    s.bondEndCount = 2 * kStructureMaxBonds;
    for (int i = 0; i < 200; ++i) {
      s.pointX[i] = 20 * (i % 20);
      s.pointY[i] = 20 * (i / 20);
    }
    for (int i = 0; i < kStructureMaxBonds; ++i) s.bondType[i] = static_cast<uint8_t>(i % 3);
    s.ringCount = 10;
    for (int i = 0; i < 10; ++i) {
      s.ringX[i] = 40 * i;
      s.ringY[i] = 50;
    }
    s.labelCount = 40;
    for (int i = 0; i < 40; ++i) {
      s.labelX[i] = s.pointX[i * 5];
      s.labelY[i] = s.pointY[i * 5];
      s.labelPoint[i] = static_cast<uint8_t>(i * 5);
      std::snprintf(s.labelText + i * kStructureLabelSlot, kStructureLabelSlot, i % 2 ? "OH" : "NH2");
    }
    s.mode = 20;
    return rec;
  }();
  return r;
}

void BM_BuildEncodeDecode(benchmark::State& state) {
  const EngineSpectrumRecord& record = LargeCompound();
  for (auto _ : state) {
    automation::Request request;
    request.id = 1;
    request.object = "simple";
    request.op = "put";
    request.dispatchId = automation::simple_member::kIdNameSpecStruct;
    request.value = corvash::BuildCompoundTransferArray(record, "Large compound");
    const QByteArray frame = automation::EncodeRequestFrame(request);
    std::string error;
    const std::optional<automation::Request> back = automation::DecodeRequest(frame.mid(4), &error);
    brenzik::CompoundDraft draft;
    const int32_t hr = brenzik::DecodeCompoundTransfer(back->value, 4, draft);
    if (hr != automation::kOk || draft.spectrum.secondPeaks.peaks.size() != kEngineMaxPeaks ||
        draft.structure.pointCount != 200)
      state.SkipWithError("the compound did not come through whole");
    benchmark::DoNotOptimize(draft);
    state.counters["bytes"] = static_cast<double>(frame.size());
  }
}
BENCHMARK(BM_BuildEncodeDecode)->Unit(benchmark::kMillisecond);

void BM_HandOverToRunningBrenzik(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("brenzik_handover_bench." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "run");
  std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
  ::setenv("TOLVAN_AUTOMATION_DIR", (dir / "run").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (QProcess::execute(QStringLiteral(BRENZIK_PROGRAM), {QStringLiteral("/RegServer")}) != 0) {
    state.SkipWithError("brenzik /RegServer failed");
    return;
  }
  const EngineSpectrumRecord& record = LargeCompound();
  // The first call starts the program; it is not timed.
  if (RunUpBrenzik(&record, u"Large compound") != 1) {
    state.SkipWithError("brenzik did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    state.ResumeTiming();
    if (RunUpBrenzik(&record, u"Large compound") != 1) state.SkipWithError("hand-over refused");
  }
  nQuitBrenzik();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_HandOverToRunningBrenzik)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
