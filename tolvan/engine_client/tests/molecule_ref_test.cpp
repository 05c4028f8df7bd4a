/*
 * Checks how MoleculeRef handles count and share their nodes, from making one out of a
 * StructureRecord to copying, assigning, clearing and reading it from a stream. Handles without a
 * structure sit together on one program-wide empty node, whose count outlives each test. Its count
 * is therefore compared with a value taken beforehand, while a newly made node is checked for
 * exact counts.
 */
#include "tolvan/engine_client/molecule_ref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

// Four bond ends pair up into two bonds, 0-30 and 30-60 along x. The zero fill supplies the y
// values, the stereo marks and the type of the first bond.
StructureRecord TwoBondRecord() {
  StructureRecord r;
  std::memset(&r, 0, sizeof r);
  r.pointCount = 4;
  r.bondEndCount = 4;
  const int xs[] = {0, 30, 30, 60};
  for (int i = 0; i < 4; ++i) r.pointX[i] = xs[i];
  r.bondType[1] = 1;
  r.mode = 10;
  return r;
}

std::string MoleculeBytes(const Molecule& m) {
  OutStream out;
  WriteMolecule(out, m);
  return out.TakeBytes();
}

TEST(MoleculeRef, EmptyReferencesShareTheProgramsEmptyNode) {
  const int32_t base = GetEmptyStructure()->references.load();
  EXPECT_GE(base, 1);
  {
    MoleculeRef a, b;
    EXPECT_TRUE(a.SharesNodeWith(b));
    EXPECT_TRUE(a.IsEmptyNode());
    EXPECT_TRUE(a.empty());
    // Both handles count on the one node: with a base of 1, this reads 3.
    EXPECT_EQ(a.references(), base + 2);
  }
  EXPECT_EQ(GetEmptyStructure()->references.load(), base);
}

TEST(MoleculeRef, MadeFromARecordAndShared) {
  // Starts as true so that the check also proves the flag is written for a sound record.
  bool damaged = true;
  MoleculeRef spectrumA = MoleculeRef::MakeStructure(TwoBondRecord(), &damaged);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(spectrumA.references(), 1);
  EXPECT_EQ(spectrumA->points.size(), 4u);
  EXPECT_EQ(spectrumA->bondCodes, (std::vector<uint8_t>{0, 1}));
  {
    MoleculeRef spectrumB = spectrumA;
    EXPECT_TRUE(spectrumB.SharesNodeWith(spectrumA));
    EXPECT_EQ(spectrumA.references(), 2);
  }
  EXPECT_EQ(spectrumA.references(), 1);
}

TEST(MoleculeRef, AssigningWithinOneNodeChangesNoCount) {
  MoleculeRef a = MoleculeRef::MakeStructure(TwoBondRecord());
  MoleculeRef b = a;
  a = a;  // NOLINT: self-assignment is the case under test
  a.AssignStructure(b);
  EXPECT_EQ(a.references(), 2);

  // An all-zero record still gets a node of its own, so the empty node's count must stay put when
  // b moves over.
  MoleculeRef other = MoleculeRef::MakeStructure(StructureRecord{});
  const int32_t emptyBefore = GetEmptyStructure()->references.load();
  b = other;  // leaves a's node with one reference
  EXPECT_EQ(a.references(), 1);
  EXPECT_EQ(other.references(), 2);
  EXPECT_EQ(GetEmptyStructure()->references.load(), emptyBefore);
}

TEST(MoleculeRef, ClearingTenReferencesCountsOnTheEmptyNode) {
  const int32_t base = GetEmptyStructure()->references.load();
  {
    std::vector<MoleculeRef> refs;
    for (int i = 0; i < 10; ++i) refs.push_back(MoleculeRef::MakeStructure(TwoBondRecord()));
    EXPECT_EQ(GetEmptyStructure()->references.load(), base);
    // Each handle gives up its own node and takes one reference on the empty node, hence base + 10
    // until the vector is destroyed.
    for (MoleculeRef& r : refs) r.ClearStructure();
    EXPECT_EQ(GetEmptyStructure()->references.load(), base + 10);
    for (MoleculeRef& r : refs) EXPECT_TRUE(r.IsEmptyNode());
  }
  EXPECT_EQ(GetEmptyStructure()->references.load(), base);
  EXPECT_TRUE(GetEmptyStructure()->molecule->empty());
}

TEST(MoleculeRef, ReadingIntoASharedNodeLeavesTheOtherHolderAlone) {
  MoleculeRef first = MoleculeRef::MakeStructure(TwoBondRecord());
  MoleculeRef second = first;
  // A copy by value, so the later comparison does not depend on the shared node.
  const Molecule original = first.molecule();

  Molecule replacement;
  replacement.points = {{5, 5}};
  replacement.mode = 10;
  const std::string bytes = MoleculeBytes(replacement);
  InStream in(bytes);
  // The node has two holders here, so the read must move second to a new node, leaving a count of
  // 1 on each.
  second.ReadStructure(in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(second.molecule(), replacement);
  EXPECT_EQ(first.molecule(), original);
  EXPECT_EQ(first.references(), 1);
  EXPECT_EQ(second.references(), 1);

  // A node held by this reference alone is read into in place.
  const Molecule* before = &second.molecule();
  const std::string originalBytes = MoleculeBytes(original);
  InStream again(originalBytes);
  second.ReadStructure(again);
  EXPECT_EQ(&second.molecule(), before);
  EXPECT_EQ(second.molecule(), original);
}

TEST(MoleculeRef, ReadingIntoTheEmptyNodeNeverChangesIt) {
  MoleculeRef r;
  Molecule m;
  m.points = {{1, 2}};
  const std::string bytes = MoleculeBytes(m);
  InStream in(bytes);
  // Reading in place here would make the point appear in every empty reference of the program.
  r.ReadStructure(in);
  EXPECT_FALSE(r.IsEmptyNode());
  EXPECT_EQ(r.molecule(), m);
  EXPECT_TRUE(GetEmptyStructure()->molecule->empty());
}

}  // namespace

}  // namespace tolvan
