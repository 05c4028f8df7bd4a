#pragma once
// Reference-counted, copy-on-write handle to a Spectrum. Copying a reference shares the
// spectrum; the first change through a shared reference gives that reference its own copy,
// so the other holders keep the old content. A reference is never null: an unset one points
// at one shared empty spectrum, which keeps a count of its own for the whole run.
// Spectra live on the user-interface thread; counts are plain integers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tolvan/engine_client/spectrum.h"

struct EngineSpectrumRecord;

namespace tolvan {

class SpectrumRef {
 public:
  SpectrumRef();  // the shared empty spectrum
  SpectrumRef(const SpectrumRef& other);
  SpectrumRef& operator=(const SpectrumRef& other);  // shares the source's spectrum
  ~SpectrumRef();

  const Spectrum& operator*() const { return node_->spectrum; }
  const Spectrum* operator->() const { return &node_->spectrum; }
  const Spectrum& get() const { return node_->spectrum; }

  // Detaches, then gives write access to this reference's own spectrum.
  Spectrum& Mutable();

  int32_t UseCount() const { return node_->references; }
  bool SharesWith(const SpectrumRef& other) const { return node_ == other.node_; }
  bool IsSharedEmpty() const;

 private:
  struct Node {
    Spectrum spectrum;
    int32_t references = 1;
  };
  explicit SpectrumRef(Node* adopted) : node_(adopted) {}
  static Node* EmptyNode();
  void Release();

  friend SpectrumRef GetEmptySpectrum();
  friend SpectrumRef NewSpectrumCopy(const Spectrum& spectrum);
  friend SpectrumRef NewSpectrumFromEngineRecord(const EngineSpectrumRecord& record);
  friend void DetachSpectrum(SpectrumRef& ref);

  Node* node_;
};

// A reference to the shared empty spectrum.
SpectrumRef GetEmptySpectrum();
// A reference to a new spectrum built from an engine record (count 1).
SpectrumRef NewSpectrumFromEngineRecord(const EngineSpectrumRecord& record);
// A reference to a new copy of `spectrum` (count 1).
SpectrumRef NewSpectrumCopy(const Spectrum& spectrum);

inline void AssignSpectrumRef(SpectrumRef& target, const SpectrumRef& source) { target = source; }
// Copy-on-write: a shared spectrum is copied for this reference alone.
void DetachSpectrum(SpectrumRef& ref);
// Points the reference at the shared empty spectrum.
void ResetSpectrumRef(SpectrumRef& ref);

// Sets each value given (none given: nothing happens, not even a detach).
void SetSpectrumNameFormulaMW(SpectrumRef& ref, std::optional<std::string_view> name,
                              std::optional<std::string_view> formula, std::optional<int32_t> nominalMW);
// Sets the structure locator and makes the spectrum share `structure`.
void SetSpectrumStructure(SpectrumRef& ref, const StructureLocator& locator, const MoleculeRef& structure);

}  // namespace tolvan
