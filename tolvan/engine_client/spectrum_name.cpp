#include "tolvan/engine_client/spectrum_name.h"

#include "common/name_codec.h"

namespace tolvan {

bool NameInLibraryForm(const SpectrumLocator& locator) { return !locator.InMemory() && locator.id != 0; }

std::string DisplayName(const SpectrumLocator& locator, const std::string& name) {
  return NameInLibraryForm(locator) ? DecodeNameCodes(name) : name;
}

}  // namespace tolvan
