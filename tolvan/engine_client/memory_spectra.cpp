#include "tolvan/engine_client/memory_spectra.h"

#include <algorithm>
#include <limits>

#include "tolvan/engine_client/spectrum_name.h"

namespace tolvan {

int32_t MemorySpectra::Add(SpectrumRef& spectrum, int8_t source) {
  // After the last identifier the numbering starts again; the spectrum stored there goes.
  last_ = last_ == std::numeric_limits<int32_t>::max() ? 1 : last_ + 1;
  Spectrum& own = spectrum.Mutable();
  // A library spectrum held in memory from now on keeps its name and synonyms as the user reads them.
  TakeIntoMemoryForm(own);
  own.Locator.id = last_;
  own.Locator.library = source;
  spectra_.insert_or_assign(last_, spectrum);
  return last_;
}

const SpectrumRef* MemorySpectra::Find(int32_t id) const {
  const auto it = spectra_.find(id);
  return it == spectra_.end() ? nullptr : &it->second;
}

void MemorySpectra::Clear() {
  spectra_.clear();
  last_ = 0;
}

void MemorySpectra::DropExcept(const std::vector<int32_t>& keep) {
  std::erase_if(spectra_, [&](const auto& entry) {
    return std::find(keep.begin(), keep.end(), entry.first) == keep.end();
  });
}

}  // namespace tolvan
