#pragma once
// Drives the engine the way the client does: zero-filled requests through EngineCall, real
// library folders in a temporary directory, and spectra from the public MassBank files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "platform/testing/test_support.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32::testing {

// A copy of a field of a packed block, for the checks that bind their arguments by reference.
template <typename T>
T Val(T value) {
  return value;
}

// A zero-filled request with the code set, as the client allocates them.
struct Request {
  EngineRequest r;
  explicit Request(int32_t code) {
    std::memset(&r, 0, sizeof r);
    r.code = code;
    r.progressFrom = r.progressTo = kProgressNotSet;
  }
  int32_t Call() { return EngineCall(&r, r.code); }
  // One library selected, as the one-library commands send it.
  Request& At(int position, uint8_t kind = kSelectionKindUser) {
    r.selection.positions[0] = position;
    r.selection.kinds[0] = kind;
    r.selection.count = 1;
    return *this;
  }
};

// A zero-filled record with the buffers the client attaches.
struct Record {
  std::unique_ptr<EngineSpectrumRecord> rec = std::make_unique<EngineSpectrumRecord>();
  std::vector<char> strings;
  std::vector<char> annotationText;
  std::vector<char*> annotationLines;
  explicit Record(int stringSize = kStringListBufferSize, int annotationSize = kAnnotationBufferSize,
                  int lineCapacity = kAnnotationLineCapacity) {
    std::memset(rec.get(), 0, sizeof *rec);
    if (stringSize > 0) {
      strings.assign(static_cast<size_t>(stringSize), 0);
      rec->stringList = strings.data();
      rec->stringListSize = stringSize;
    }
    if (annotationSize > 0 && lineCapacity > 0) {
      annotationText.assign(static_cast<size_t>(annotationSize), 0);
      annotationLines.assign(static_cast<size_t>(lineCapacity), nullptr);
      rec->annotationBuffer = annotationText.data();
      rec->annotationBufferSize = annotationSize;
      rec->annotationLines = annotationLines.data();
      rec->annotationLineCapacity = lineCapacity;
    }
  }
  EngineSpectrumRecord* operator->() { return rec.get(); }
  EngineSpectrumRecord& operator*() { return *rec; }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the folders in order; returns the result and the kind bytes the engine left.
  int32_t Register(const std::vector<std::filesystem::path>& folders, std::vector<uint8_t>* kinds = nullptr,
                   EngineStatusProc proc = nullptr, intptr_t userValue = 0);
  // A new user library through ENGINE_CREATE_LIBRARY.
  std::filesystem::path CreateUserLibrary(const std::string& name);
  // A library of any kind through the bulk writer, holding `spectra`.
  std::filesystem::path BuildLibrary(const std::string& name, LibraryKind kind, std::vector<StoredSpectrum> spectra);

  int32_t Add(int position, EngineSpectrumRecord& record);
  int32_t Read(int position, int32_t id, EngineSpectrumRecord& record, int32_t code = ENGINE_READ_SPECTRUM);
  int32_t Count(int position, int32_t* count);
  int32_t IdEnd(int position, bool last, int32_t* id);

  // Real spectra: the first `n` of MassBank's EI file (the test is skipped without it).
  std::vector<StoredSpectrum> Sample(size_t n);

  ::testing_support::TempDir dir_;
};

// Fills a record with a stored spectrum's contents, as the client's conversion would.
void FillRecord(const StoredSpectrum& s, Record& record);

}  // namespace tolvan32::testing
