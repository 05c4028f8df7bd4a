#pragma once
// A shared, reference-counted holder of a Molecule. Spectra, hit lists and views share one
// node; "no structure" is the program-wide empty node, never a null reference.

#include <atomic>
#include <cstdint>
#include <memory>

#include "common/structure_record.h"
#include "tolvan/engine_client/molecule.h"

namespace tolvan {

class InStream;

struct MoleculeNode {
  std::unique_ptr<Molecule> molecule;
  std::atomic<int32_t> references{0};
};

// The shared empty node: made on first use with one reference that the program keeps, so
// releases never bring it to zero.
MoleculeNode* GetEmptyStructure();

class MoleculeRef {
 public:
  // Refers to the shared empty node.
  MoleculeRef();
  // A new node holding the Molecule built from `record`; *damaged as the conversion reports.
  static MoleculeRef MakeStructure(const StructureRecord& record, bool* damaged = nullptr);

  // Copies share the node.
  MoleculeRef(const MoleculeRef& other);
  MoleculeRef& operator=(const MoleculeRef& other) { AssignStructure(other); return *this; }
  ~MoleculeRef();

  // Shares the source's node; nothing changes when both already share one.
  void AssignStructure(const MoleculeRef& source);
  // Drops this reference's node and refers to the shared empty node.
  void ClearStructure();
  // Reads the Molecule stream form into this reference. A node shared with other
  // references is left to them: this reference first gets a node of its own.
  InStream& ReadStructure(InStream& in);

  const Molecule& molecule() const { return *node_->molecule; }
  const Molecule* operator->() const { return node_->molecule.get(); }
  bool empty() const { return node_->molecule->empty(); }
  int32_t references() const { return node_->references.load(); }
  bool SharesNodeWith(const MoleculeRef& other) const { return node_ == other.node_; }
  bool IsEmptyNode() const { return node_ == GetEmptyStructure(); }

 private:
  explicit MoleculeRef(MoleculeNode* adopted) : node_(adopted) {}
  static void Retain(MoleculeNode* node) { node->references.fetch_add(1, std::memory_order_relaxed); }
  static void Release(MoleculeNode* node);

  MoleculeNode* node_;
};

}  // namespace tolvan
