/*
 * Shares molecules between references through a counted node, which is deleted with its last
 * reference. Default and cleared references all point at one common empty node, so node_ is never
 * null here. ReadStructure is the one operation here that changes a molecule, and it first moves
 * away from a shared node.
 */
#include "tolvan/engine_client/molecule_ref.h"

#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

// The program's own reference keeps the count above zero; the molecule goes with the
// program's other statics at exit, after every MoleculeRef made once this was first used.
struct EmptyStructure {
  MoleculeNode node;
  EmptyStructure() {
    node.molecule = std::make_unique<Molecule>();
    node.references = 1;
  }
};

}  // namespace

MoleculeNode* GetEmptyStructure() {
  static EmptyStructure empty;
  return &empty.node;
}

MoleculeRef::MoleculeRef() : node_(GetEmptyStructure()) { Retain(node_); }

MoleculeRef MoleculeRef::MakeStructure(const StructureRecord& record, bool* damaged) {
  auto node = std::make_unique<MoleculeNode>();
  node->molecule = std::make_unique<Molecule>(MoleculeFromStructureRecord(record, damaged));
  node->references = 1;
  return MoleculeRef(node.release());
}

MoleculeRef::MoleculeRef(const MoleculeRef& other) : node_(other.node_) { Retain(node_); }

MoleculeRef::~MoleculeRef() { Release(node_); }

void MoleculeRef::Release(MoleculeNode* node) {
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
  // ordering makes other threads' earlier work on the node visible before the delete.
  if (node->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
}

void MoleculeRef::AssignStructure(const MoleculeRef& source) {
  if (node_ == source.node_) return;
  Retain(source.node_);
  Release(node_);
  node_ = source.node_;
}

void MoleculeRef::ClearStructure() {
  MoleculeNode* empty = GetEmptyStructure();
  if (node_ == empty) return;
  Retain(empty);
  Release(node_);
  node_ = empty;
}

InStream& MoleculeRef::ReadStructure(InStream& in) {
  // The common empty node always counts above 1 here, so it is never read into. The old content is
  // not copied, as reading replaces it.
  if (node_->references.load(std::memory_order_acquire) > 1) {
    auto own = std::make_unique<MoleculeNode>();
    own->molecule = std::make_unique<Molecule>();
    own->references = 1;
    Release(node_);
    node_ = own.release();
  }
  return ReadMolecule(in, *node_->molecule);
}

}  // namespace tolvan
