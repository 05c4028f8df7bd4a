#include "dormik/molecule.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/chem/element_tables.h"
#include "common/structure_record.h"

namespace dormik {

namespace {

// The shared element tables hold H, D, T and then He onwards; Dormik counts elements by
// atomic number.
int SharedTableIndex(int element) { return element == 0 ? 0 : element + 2; }

struct ElementTable {
  std::array<std::string_view, kElementCount> symbol;
  std::array<double, kElementCount> nominal;
};

const ElementTable& Elements() {
  static const ElementTable table = [] {
    ElementTable t;
    const auto& shared = chem::BuiltInElementTables();
    for (int e = 0; e < kElementCount; ++e) {
      const auto& rec = shared.at[static_cast<size_t>(SharedTableIndex(e))];
      t.symbol[static_cast<size_t>(e)] = std::string_view(rec.elname, strnlen(rec.elname, 3));
      t.nominal[static_cast<size_t>(e)] = rec.wt;
    }
    // The library's nominal masses follow the mass numbers of the shared table except for
    // three elements whose convention here is older: Nb 92, Tc 99, Nd 144.
    t.nominal[40] = 92;
    t.nominal[42] = 99;
    t.nominal[59] = 144;
    return t;
  }();
  return table;
}

constexpr const char* kAtomTypeNames[kAtomTypeCount] = {"?",  "",   "*",  "H",  "Cs", "Cd", "Cb", "Ct", "CO",
                                                       "CN", "O",  "Cl", "Br", "I",  "N",  "NO2", "NO", "Nd",
                                                       "Nt", "Nb", "NC", "S",  "SO", "SO2", "P",  "Si"};
constexpr const char* kGroupTypeNames[kGroupTypeCount] = {"*",   "H",  "CdRR", "CdRH", "CdH2", "CdRd", "Rng3",
                                                         "Rng4", "N",  "Nd",   "H2",   "RH",   "RR"};

constexpr NeighbourRuleRow kRuleRows[] = {
#include "dormik/neighbour_rules.inc"
};

struct NeighbourRule {
  int centre = 0;
  std::vector<std::vector<NeighbourDescriptor>> slots;
};

const std::vector<NeighbourRule>& Rules() {
  static const std::vector<NeighbourRule> rules = [] {
    std::vector<NeighbourRule> r;
    for (const NeighbourRuleRow& row : kRuleRows) {
      if (static_cast<int>(r.size()) < row.rule) r.resize(static_cast<size_t>(row.rule));
      NeighbourRule& rule = r[static_cast<size_t>(row.rule - 1)];
      rule.centre = row.centre;
      if (static_cast<int>(rule.slots.size()) <= row.slot) rule.slots.resize(static_cast<size_t>(row.slot + 1));
      rule.slots[static_cast<size_t>(row.slot)].push_back({row.type, row.group, row.a, row.b});
    }
    return r;
  }();
  return rules;
}

// The row of a slot that a descriptor takes, or null.
const NeighbourDescriptor* LookupRow(const std::vector<NeighbourDescriptor>& slot, const NeighbourDescriptor& d) {
  const NeighbourDescriptor* sameTypeAnyGroup = nullptr;
  const NeighbourDescriptor* anyType = nullptr;
  for (const auto& row : slot) {
    if (row.type == d.type && row.group == d.group) return &row;
    if (row.type == d.type && row.group == kGroupAny) sameTypeAnyGroup = &row;
    if (row.type == kTypeAny && anyType == nullptr) anyType = &row;
  }
  return sameTypeAnyGroup != nullptr ? sameTypeAnyGroup : anyType;
}

bool FitRule(const NeighbourRule& rule, std::vector<NeighbourDescriptor>& list) {
  if (list.size() != rule.slots.size()) return false;
  for (size_t k = 0; k < rule.slots.size(); ++k) {
    size_t chosen = list.size();
    const NeighbourDescriptor* chosenRow = nullptr;
    for (size_t j = k; j < list.size(); ++j) {
      const NeighbourDescriptor* row = LookupRow(rule.slots[k], list[j]);
      if (row == nullptr) continue;
      if (chosenRow == nullptr || row->a > chosenRow->a) {
        chosen = j;
        chosenRow = row;
      }
    }
    if (chosenRow == nullptr) return false;
    list[chosen].a = chosenRow->a;
    list[chosen].b = chosenRow->b;
    std::swap(list[k], list[chosen]);
  }
  return true;
}

// Reads up to nine decimal digits at `pos`; returns the count read.
size_t ReadDigits(const std::string& text, size_t pos, int& value) {
  size_t n = 0;
  value = 0;
  while (pos + n < text.size() && n < 9 && text[pos + n] >= '0' && text[pos + n] <= '9') {
    value = value * 10 + (text[pos + n] - '0');
    ++n;
  }
  return n;
}

}  // namespace

std::string_view ElementSymbol(int element) {
  if (element < 0 || element >= kElementCount) return {};
  return Elements().symbol[static_cast<size_t>(element)];
}

double ElementNominalMass(int element) {
  if (element < 0 || element >= kElementCount) return 0;
  return Elements().nominal[static_cast<size_t>(element)];
}

int FindElementSymbol(std::string_view symbol) {
  const auto& t = Elements();
  for (int e = 0; e < kElementCount; ++e)
    if (t.symbol[static_cast<size_t>(e)] == symbol) return e;
  return -1;
}

const std::vector<int>& FormulaElementOrder() {
  static const std::vector<int> order = [] {
    std::vector<int> o(kElementCount);
    for (int e = 0; e < kElementCount; ++e) o[static_cast<size_t>(e)] = e;
    std::stable_sort(o.begin(), o.end(), [](int a, int b) { return ElementSymbol(a) < ElementSymbol(b); });
    return o;
  }();
  return order;
}

const char* LookupTypeName(int number, bool group) {
  if (group) return number >= 0 && number < kGroupTypeCount ? kGroupTypeNames[number] : "";
  return number >= 0 && number < kAtomTypeCount ? kAtomTypeNames[number] : "";
}

std::vector<NeighbourRuleRow> LoadedNeighbourRules() {
  std::vector<NeighbourRuleRow> rows;
  const auto& rules = Rules();
  for (size_t r = 0; r < rules.size(); ++r)
    for (size_t k = 0; k < rules[r].slots.size(); ++k)
      for (const auto& d : rules[r].slots[k])
        rows.push_back({static_cast<int>(r) + 1, rules[r].centre, static_cast<int>(k), d.type, d.group, d.a, d.b});
  return rows;
}

bool IsRuleAtomType(int type) {
  for (const auto& rule : Rules())
    if (rule.centre == type) return true;
  return false;
}

bool MatchNeighbourRule(int type, std::vector<NeighbourDescriptor>& list) {
  size_t start = 0;
  if (type == kTypeCs &&
      std::none_of(list.begin(), list.end(), [](const auto& d) { return d.type == kTypeCd || d.type == kTypeCb; }))
    start = 1;
  const auto& rules = Rules();
  for (size_t r = start; r < rules.size(); ++r)
    if (rules[r].centre == type && FitRule(rules[r], list)) return true;
  return false;
}

bool MolAtom::SetLabel(std::string_view label) {
  labelled = true;
  std::string t;
  for (char c : label)
    if (c != '^') t += c;
  radical = 0;
  if (size_t p = t.find(':'); p != std::string::npos) {
    t.erase(p, 1);
    radical = 2;
  } else if (size_t q = t.find('.'); q != std::string::npos) {
    t.erase(q, 1);
    radical = 1;
    if (q < t.size() && t[q] == '.') {
      t.erase(q, 1);
      radical = 3;
    }
  }
  charge = 0;
  size_t sign = t.find('+');
  if (sign == std::string::npos) sign = t.find('-');
  if (sign != std::string::npos) {
    int value = 0;
    const size_t n = ReadDigits(t, sign + 1, value);
    if (n == 0) value = 1;
    if (t[sign] == '-') value = -value;
    t.erase(sign, n + 1);
    charge = value;
  }
  hydrogens = 0;
  if (t == "H") {
    element = kHydrogen;
    return true;
  }
  if (size_t h = t.find('H'); h != std::string::npos) {
    const char next = h + 1 < t.size() ? t[h + 1] : '\0';
    if (next == '\0' || (next >= 'A' && next <= 'Z')) {
      hydrogens = 1;
      t.erase(h, 1);
    } else if (next >= '0' && next <= '9') {
      int value = 0;
      const size_t n = ReadDigits(t, h + 1, value);
      hydrogens = value;
      t.erase(h, n + 1);
    }
  }
  const int e = FindElementSymbol(t);
  if (e < 0) {
    element = kCarbon;
    return false;
  }
  element = e;
  return true;
}

int MolAtom::NominalMass() const { return static_cast<int>(ElementNominalMass(element) + 0.5) + hydrogens; }

int MolAtom::ValenceSum() const {
  int sum = 0;
  for (const MolBond* b : bonds) {
    switch (b->order) {
      case 1: sum += 2; break;
      case 2: sum += 4; break;
      case 3: sum += 6; break;
      case 4: sum += 3; break;
      default: sum += b->order; break;
    }
  }
  return sum / 2;
}

bool MolAtom::RemoveBond(const MolBond* bond) {
  const auto it = std::find(bonds.begin(), bonds.end(), bond);
  if (it == bonds.end()) return false;
  bonds.erase(it);
  return true;
}

int MolAtom::CountBondsOfOrder(int order) const {
  return static_cast<int>(std::count_if(bonds.begin(), bonds.end(), [order](const MolBond* b) { return b->order == order; }));
}

bool IsDoubleOrAromaticBond(const MolBond& b) { return b.order == 2 || b.order == 4; }

bool IsSiliconMethylBond(const MolBond& b) {
  if (b.order != 1) return false;
  for (int i = 0; i < 2; ++i) {
    const MolAtom* si = b.atom(i);
    const MolAtom* c = b.atom(1 - i);
    if (si->element == kSilicon && c->element == kCarbon && c->bonds.size() == 1) return true;
  }
  return false;
}

MolAtom* MoleculeGraph::FindAtomAt(int32_t x, int32_t y) const {
  for (const auto& a : atoms)
    if (a->x == x && a->y == y) return a.get();
  return nullptr;
}

MolAtom* MoleculeGraph::FindOrAddAtom(int32_t x, int32_t y) {
  if (MolAtom* a = FindAtomAt(x, y)) return a;
  auto atom = std::make_unique<MolAtom>();
  atom->x = x;
  atom->y = y;
  atoms.push_back(std::move(atom));
  return atoms.back().get();
}

void MoleculeGraph::Renumber() {
  for (size_t i = 0; i < atoms.size(); ++i) atoms[i]->index = static_cast<int>(i);
  for (size_t i = 0; i < bonds.size(); ++i) bonds[i]->index = static_cast<int>(i);
}

bool MoleculeGraph::Build(const StructureRecord& record, int ionisationOffset) {
  offset = ionisationOffset;
  if (!atoms.empty() || !bonds.empty()) return false;
  const StructureRecordCounts counts = CheckedStructureCounts(record);
  const auto refuse = [this] {
    Renumber();
    return false;
  };
  for (int i = 0; i < counts.bonds; ++i) {
    MolAtom* a = FindOrAddAtom(record.pointX[2 * i], record.pointY[2 * i]);
    MolAtom* b = FindOrAddAtom(record.pointX[2 * i + 1], record.pointY[2 * i + 1]);
    if (a == b) return refuse();  // a bond drawn with both ends on one point joins nothing
    auto bond = std::make_unique<MolBond>();
    bond->order = record.bondType[i] + 1;
    bond->end[0].atom = a;
    bond->end[1].atom = b;
    a->bonds.push_back(bond.get());
    b->bonds.push_back(bond.get());
    bonds.push_back(std::move(bond));
  }
  for (int p = 2 * counts.bonds; p < counts.points; ++p) {
    if (FindAtomAt(record.pointX[p], record.pointY[p]) != nullptr) return refuse();
    auto atom = std::make_unique<MolAtom>();
    atom->x = record.pointX[p];
    atom->y = record.pointY[p];
    atoms.push_back(std::move(atom));
  }
  const int width = counts.labelSlotWidth;
  for (int i = 0; i < counts.labels; ++i) {
    MolAtom* atom = FindAtomAt(record.labelX[i], record.labelY[i]);
    if (atom == nullptr) return refuse();
    const char* slot = record.labelText + static_cast<size_t>(i) * static_cast<size_t>(width);
    const size_t limit = static_cast<size_t>(std::min(5, width));
    if (!atom->SetLabel(std::string_view(slot, strnlen(slot, limit)))) return refuse();
  }
  for (const auto& b : bonds) {
    MolAtom* a1 = b->atom(0);
    MolAtom* a2 = b->atom(1);
    if ((a1->charge == 1 || a1->charge == -1) && a2->charge == -a1->charge && (b->order == 1 || b->order == 2)) {
      a1->charge = 0;
      a2->charge = 0;
      ++b->order;
    }
  }
  FoldHydrogens();
  for (const auto& a : atoms)
    if (!a->labelled) a->hydrogens = std::max({a->hydrogens, 4 - a->ValenceSum(), 0});
  atomsComplete = true;
  Renumber();
  return !atoms.empty() && !bonds.empty() && CountComponents() <= 1;
}

void MoleculeGraph::FoldHydrogens() {
  size_t i = 0;
  while (i < atoms.size()) {
    MolAtom* h = atoms[i].get();
    if (h->element == kHydrogen && h->bonds.size() == 1 && h->bonds[0]->Other(h)->element != kHydrogen) {
      MolBond* bond = h->bonds[0];
      MolAtom* n = bond->Other(h);
      n->RemoveBond(bond);
      n->hydrogens += 1;
      n->extraPositions.emplace_back(h->x, h->y);
      h->bonds.clear();
      bonds.erase(std::find_if(bonds.begin(), bonds.end(), [bond](const auto& p) { return p.get() == bond; }));
      atoms.erase(atoms.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

int MoleculeGraph::CountComponents() const {
  std::vector<char> seen(atoms.size(), 0);
  std::vector<const MolAtom*> stack;
  int components = 0;
  for (size_t i = 0; i < atoms.size(); ++i) {
    if (seen[i]) continue;
    ++components;
    seen[i] = 1;
    stack.push_back(atoms[i].get());
    while (!stack.empty()) {
      const MolAtom* a = stack.back();
      stack.pop_back();
      for (const MolBond* b : a->bonds) {
        const MolAtom* o = b->Other(a);
        if (!seen[static_cast<size_t>(o->index)]) {
          seen[static_cast<size_t>(o->index)] = 1;
          stack.push_back(o);
        }
      }
    }
  }
  return components;
}

AtomList MoleculeGraph::AtomRefs() const {
  AtomList out;
  out.reserve(atoms.size());
  for (const auto& a : atoms) out.push_back(a.get());
  return out;
}

BondList MoleculeGraph::BondRefs() const {
  BondList out;
  out.reserve(bonds.size());
  for (const auto& b : bonds) out.push_back(b.get());
  return out;
}

void MoleculeGraph::FillStructureInfo(int32_t counts[18]) const {
  std::fill(counts, counts + 18, 0);
  const AtomList all = AtomRefs();
  const std::vector<int> listed = {kCarbon, kHydrogen, kOxygen, kNitrogen, kFluorine, kIodine,
                                   kChlorine, kBromine, kPhosphorus, kSulfur, kSilicon};
  for (size_t i = 0; i < listed.size(); ++i) counts[i] = CountAtomsOfElement(all, listed[i]);
  counts[11] = CountOtherElements(all, listed);
  for (const auto& b : bonds) {
    const bool cc = b->atom(0)->element == kCarbon && b->atom(1)->element == kCarbon;
    if (b->order == 4) ++counts[12];
    if (b->order == 2) {
      ++counts[13];
      if (cc) ++counts[14];
    }
    if (b->order == 3) {
      ++counts[15];
      if (cc) ++counts[16];
    }
  }
  counts[17] = static_cast<int32_t>(bonds.size()) - static_cast<int32_t>(atoms.size()) + CountComponents();
}

void CollectConnectedAtoms(MolAtom* start, AtomList& out) {
  // Depth first in bond order, as a recursive walk would visit them.
  std::vector<char> seen;
  const auto mark = [&seen](const MolAtom* a) {
    const size_t i = static_cast<size_t>(a->index);
    if (i >= seen.size()) seen.resize(i + 64, 0);
    if (seen[i]) return false;
    seen[i] = 1;
    return true;
  };
  for (const MolAtom* a : out) mark(a);
  if (!mark(start)) return;
  out.push_back(start);
  std::vector<std::pair<MolAtom*, size_t>> stack{{start, 0}};
  while (!stack.empty()) {
    auto& [atom, next] = stack.back();
    if (next >= atom->bonds.size()) {
      stack.pop_back();
      continue;
    }
    MolBond* b = atom->bonds[next++];
    if (b->cut) continue;
    MolAtom* o = b->Other(atom);
    if (!mark(o)) continue;
    out.push_back(o);
    stack.emplace_back(o, 0);
  }
}

int SumNominalMass(const AtomList& atoms) {
  int sum = 0;
  for (const MolAtom* a : atoms) sum += a->NominalMass();
  return sum;
}

int CountAtomsOfElement(const AtomList& atoms, int element) {
  int n = 0;
  for (const MolAtom* a : atoms) {
    if (a->element == element) ++n;
    if (element == kHydrogen) n += a->hydrogens;
  }
  return n;
}

int TotalHydrogens(const AtomList& atoms) { return CountAtomsOfElement(atoms, kHydrogen); }

int CountOtherElements(const AtomList& atoms, const std::vector<int>& elements) {
  int n = 0;
  for (const MolAtom* a : atoms)
    if (std::find(elements.begin(), elements.end(), a->element) == elements.end()) ++n;
  return n;
}

bool IsElectronCountEven(int offset, const AtomList& atoms) {
  long sum = offset;
  for (const MolAtom* a : atoms) sum += a->element + 1 + a->hydrogens;
  return sum % 2 == 0;
}

bool HasHeteroAtom(const AtomList& atoms) {
  return std::any_of(atoms.begin(), atoms.end(),
                     [](const MolAtom* a) { return a->element != kCarbon && a->element != kHydrogen; });
}

void CollectIncidentBonds(const AtomList& atoms, BondList& out) {
  out.clear();
  std::vector<char> seen;
  for (const MolAtom* a : atoms)
    for (MolBond* b : a->bonds) {
      const size_t i = static_cast<size_t>(b->index);
      if (i >= seen.size()) seen.resize(i + 64, 0);
      if (seen[i]) continue;
      seen[i] = 1;
      out.push_back(b);
    }
}

}  // namespace dormik
