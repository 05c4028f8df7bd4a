/*
 * Implements shared ownership of spectra by a plain count in each node. Copying a handle raises
 * the count, releasing one lowers it, and the node is deleted at zero. All writing goes through
 * Mutable, which detaches first, so a change reaches only the handle it was made through.
 */
#include "tolvan/engine_client/spectrum_ref.h"

#include <memory>

#include "tolvan/engine_client/spectrum_record_conversion.h"

namespace tolvan {

SpectrumRef::Node* SpectrumRef::EmptyNode() {
  // Made on first use with the count of its own and kept until the program ends.
  static Node* const empty = new Node;
  return empty;
}

SpectrumRef::SpectrumRef() : node_(EmptyNode()) { ++node_->references; }

SpectrumRef::SpectrumRef(const SpectrumRef& other) : node_(other.node_) { ++node_->references; }

SpectrumRef& SpectrumRef::operator=(const SpectrumRef& other) {
  if (node_ == other.node_) return *this;
  // The new node is counted before the old one is let go, so it is held throughout the switch.
  ++other.node_->references;
  Release();
  node_ = other.node_;
  return *this;
}

SpectrumRef::~SpectrumRef() { Release(); }

void SpectrumRef::Release() {
  if (--node_->references == 0) delete node_;
}

bool SpectrumRef::IsSharedEmpty() const { return node_ == EmptyNode(); }

Spectrum& SpectrumRef::Mutable() {
  DetachSpectrum(*this);
  return node_->spectrum;
}

SpectrumRef GetEmptySpectrum() { return SpectrumRef(); }

SpectrumRef NewSpectrumCopy(const Spectrum& spectrum) {
  return SpectrumRef(new SpectrumRef::Node{spectrum, 1});
}

SpectrumRef NewSpectrumFromEngineRecord(const EngineSpectrumRecord& record) {
  // The unique_ptr frees the node if the conversion throws; release then hands over its initial
  // count of 1.
  auto node = std::make_unique<SpectrumRef::Node>();
  SpectrumFromEngineRecord(node->spectrum, record);
  return SpectrumRef(node.release());
}

void DetachSpectrum(SpectrumRef& ref) {
  // The shared empty node has its own count plus this handle's, at least 2, so it is always copied
  // and never written to.
  if (ref.node_->references <= 1) return;
  auto* copy = new SpectrumRef::Node{ref.node_->spectrum, 1};  // may throw: ref unchanged
  --ref.node_->references;
  ref.node_ = copy;
}

void ResetSpectrumRef(SpectrumRef& ref) { ref = GetEmptySpectrum(); }

void SetSpectrumNameFormulaMW(SpectrumRef& ref, std::optional<std::string_view> name,
                              std::optional<std::string_view> formula, std::optional<int32_t> nominalMW) {
  if (!name && !formula && !nominalMW) return;
  Spectrum& s = ref.Mutable();
  if (name) s.Name = *name;
  if (formula) s.Formula = *formula;
  if (nominalMW) s.NominalMW = *nominalMW;
}

void SetSpectrumStructure(SpectrumRef& ref, const StructureLocator& locator, const MoleculeRef& structure) {
  Spectrum& s = ref.Mutable();
  s.StructureLocator = locator;
  s.Structure = structure;
}

}  // namespace tolvan
