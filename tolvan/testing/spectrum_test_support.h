#pragma once
// Shared pieces of the spectrum tests: a field-by-field comparison that names the field that
// differs, a spectrum with every field set, and an engine record with its buffers attached.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/molecule.h"

namespace tolvan {

// Every field but the structure; `withStructure` compares the structures' content too.
void ExpectSameSpectrum(const Spectrum& expected, const Spectrum& actual, bool withStructure = true);

// A spectrum whose every field holds a distinct non-default value.
Spectrum RichSpectrum();

// A holder of its own for `molecule` (through the holder's stream reader).
MoleculeRef MakeTestStructure(const Molecule& molecule);

// A zero-filled record carrying a string-list buffer, an annotation buffer and line array of
// the sizes callers attach.
class RecordWithBuffers {
 public:
  explicit RecordWithBuffers(size_t stringListSize = kStringListBufferSize,
                             size_t annotationSize = kAnnotationBufferSize,
                             size_t lineCapacity = kAnnotationLineCapacity);
  EngineSpectrumRecord& record() { return *record_; }
  EngineSpectrumRecord* operator->() { return record_.get(); }
  std::vector<char>& stringList() { return stringList_; }
  std::vector<char>& annotations() { return annotations_; }
  std::vector<char*>& lines() { return lines_; }

 private:
  std::unique_ptr<EngineSpectrumRecord> record_;
  std::vector<char> stringList_;
  std::vector<char> annotations_;
  std::vector<char*> lines_;
};

}  // namespace tolvan
