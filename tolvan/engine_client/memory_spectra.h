#pragma once
// Spectra that live in no library: imported from files, pasted, edited or read back from a
// structure history. Each gets an identifier of its own, counted from 1 for every opening of
// the engine connection, and its locator carries that identifier with a negative library
// index naming where it came from (kLocatorEdited, kLocatorImported, kLocatorHistory).

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

class MemorySpectra {
 public:
  // Gives `spectrum` the next identifier and `source` as its library index (the locator's
  // extra byte is kept), makes it this map's own copy and stores it under that identifier,
  // replacing what was there. Its texts keep their labels: a comment read from a file stays
  // a comment, in the text pane, in exports and in the library it is added to.
  // Returns the identifier.
  int32_t Add(SpectrumRef& spectrum, int8_t source);

  // The spectrum stored under `id`, or null.
  const SpectrumRef* Find(int32_t id) const;

  // Drops every spectrum whose identifier is not in `keep`.
  void DropExcept(const std::vector<int32_t>& keep);

  // Drops every spectrum and starts the numbering again from 1.
  void Clear();

  size_t size() const { return spectra_.size(); }
  bool empty() const { return spectra_.empty(); }
  int32_t lastIdentifier() const { return last_; }

 private:
  std::map<int32_t, SpectrumRef> spectra_;
  int32_t last_ = 0;
};

}  // namespace tolvan
