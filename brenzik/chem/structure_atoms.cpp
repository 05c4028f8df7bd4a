/*
 * Turns drawn structures into atom records with labels, neighbours and valence marks, and those
 * records into a molecular formula. BuildAtomWorkRecords merges points with equal coordinates into
 * atoms, reads their labels with ParseAtomLabel, enters the bonds and fills in valenceRow and
 * valenceMark in a last pass. Until that pass valenceRow holds label bits, not a row of
 * kValenceTable. BuildStructureFormula relies on both fields and on neighbour indices into the
 * same span, so it must run on finished records.
 */
#include "brenzik/chem/structure_atoms.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ascii.h"

namespace brenzik {
namespace {

// low is the valence BuildStructureFormula fills up with hydrogens; high bounds the bond order
// sums that get a mark when the label names no hydrogens. Where both changes are 0, no hydrogens
// are filled in.
struct ValenceRow {
  const char* symbol;
  int8_t low, high, plusChange, minusChange;
};

// Low and high valence and the hydrogen change for charge +1 and -1; the last five rows
// are pseudo symbols.
constexpr ValenceRow kValenceTable[] = {
    {"H", 1, 1, 0, 0},    {"D", 1, 1, 0, 0},    {"T", 1, 1, 0, 0},    {"He", 0, 0, 0, 0},   {"Li", 1, 1, -1, -1},
    {"Be", 2, 2, -1, 0},  {"B", 3, 3, -1, 1},   {"C", 4, 4, -1, -1},  {"N", 3, 5, 1, -1},   {"O", 2, 2, 1, -1},
    {"F", 1, 1, 1, -1},   {"Ne", 0, 0, 0, 0},   {"Na", 1, 1, -1, -1}, {"Mg", 2, 2, -1, 0},  {"Al", 3, 3, -1, 1},
    {"Si", 4, 4, -1, -1}, {"P", 3, 5, 1, -1},   {"S", 2, 6, 1, -1},   {"Cl", 1, 7, 1, -1},  {"Ar", 0, 0, 0, 0},
    {"K", 1, 1, -1, -1},  {"Ca", 2, 2, -1, 0},  {"Sc", 3, 3, 0, 0},   {"Ti", 2, 4, 0, 0},   {"V", 2, 5, 0, 0},
    {"Cr", 2, 6, 0, 0},   {"Mn", 2, 7, 0, 0},   {"Fe", 2, 6, 0, 0},   {"Co", 2, 3, 0, 0},   {"Ni", 2, 3, 0, 0},
    {"Cu", 1, 2, 0, 0},   {"Zn", 2, 2, 0, 0},   {"Ga", 3, 3, 0, 1},   {"Ge", 2, 4, -1, -1}, {"As", 3, 5, 1, -1},
    {"Se", 2, 6, 1, -1},  {"Br", 1, 7, 1, -1},  {"Kr", 0, 0, 0, 0},   {"Rb", 1, 1, -1, -1}, {"Sr", 2, 2, -1, 0},
    {"Y", 3, 3, 0, 0},    {"Zr", 2, 4, 0, 0},   {"Nb", 2, 5, 0, 0},   {"Mo", 2, 6, 0, 0},   {"Tc", 2, 7, 0, 0},
    {"Ru", 2, 8, 0, 0},   {"Rh", 2, 6, 0, 0},   {"Pd", 2, 4, 0, 0},   {"Ag", 1, 2, 0, 0},   {"Cd", 2, 2, 0, 0},
    {"In", 3, 3, 0, -1},  {"Sn", 2, 4, 1, 1},   {"Sb", 3, 5, -1, -1}, {"Te", 2, 6, 1, -1},  {"I", 1, 7, 1, -1},
    {"Xe", 0, 0, 0, 0},   {"Cs", 1, 1, -1, -1}, {"Ba", 2, 2, -1, 0},  {"La", 3, 3, 0, 0},   {"Ce", 3, 4, 0, 0},
    {"Pr", 3, 4, 0, 0},   {"Nd", 3, 3, 0, 0},   {"Pm", 3, 3, 0, 0},   {"Sm", 2, 3, 0, 0},   {"Eu", 2, 3, 0, 0},
    {"Gd", 3, 3, 0, 0},   {"Tb", 3, 4, 0, 0},   {"Dy", 3, 3, 0, 0},   {"Ho", 3, 3, 0, 0},   {"Er", 3, 3, 0, 0},
    {"Tm", 2, 3, 0, 0},   {"Yb", 2, 3, 0, 0},   {"Lu", 3, 3, 0, 0},   {"Hf", 4, 4, 0, 0},   {"Ta", 2, 5, 0, 0},
    {"W", 2, 6, 0, 0},    {"Re", 2, 7, 0, 0},   {"Os", 2, 8, 0, 0},   {"Ir", 2, 6, 0, 0},   {"Pt", 2, 4, 0, 0},
    {"Au", 1, 3, 0, 0},   {"Hg", 1, 2, 0, 0},   {"Tl", 1, 3, 0, 1},   {"Pb", 2, 4, 1, 1},   {"Bi", 3, 5, -1, -1},
    {"Po", 2, 6, 1, -1},  {"At", 1, 7, 1, -1},  {"Rn", 0, 0, 0, 0},   {"Fr", 1, 1, -1, -1}, {"Ra", 2, 2, -1, 0},
    {"Ac", 3, 3, 0, 0},   {"Th", 2, 4, 0, 0},   {"Pa", 3, 5, 0, 0},   {"U", 2, 6, 0, 0},    {"Np", 3, 6, 0, 0},
    {"Pu", 3, 6, 0, 0},   {"Am", 3, 6, 0, 0},   {"Cm", 3, 4, 0, 0},   {"Bk", 3, 4, 0, 0},   {"Cf", 3, 3, 0, 0},
    {"Es", 3, 3, 0, 0},   {"Fm", 3, 3, 0, 0},   {"Md", 2, 3, 0, 0},   {"No", 1, 3, 0, 0},   {"Lr", 1, 3, 0, 0},
    {"Ku", 1, 3, 0, 0},   {".", 1, 1, 0, 0},    {"+", 1, 1, 0, 0},    {"-", 1, 1, 0, 0},    {":", 1, 1, 0, 0},
    {"?", 1, 1, 0, 0},
};
static_assert(std::size(kValenceTable) == 111);

// Allowed valences, the first the normal one.
struct MultiValence {
  const char* symbol;
  int8_t valences[5];
};
constexpr MultiValence kMultiValenceTable[] = {
    {"B", {3}},          {"C", {4}},          {"N", {3, 5}},       {"O", {2}},          {"F", {1}},
    {"Si", {4}},         {"P", {3, 5}},       {"S", {2, 4, 6}},    {"Cl", {1, 3, 5, 7}}, {"As", {3, 5}},
    {"Se", {2, 4, 6}},   {"Br", {1, 3, 5, 7}}, {"Te", {2, 4, 6}},   {"I", {1, 3, 5, 7}},
};

constexpr std::string_view kNonMetalSymbols[] = {"H",  "D",  "T",  "He", "B",  "C",  "N",  "O",  "F",  "Ne", "Si", "P",
                                                 "S",  "Cl", "Ar", "As", "Se", "Br", "Kr", "Te", "I",  "Xe", "At", "Rn"};

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiSpace;
using platform::IsAsciiUpper;

const MultiValence* FindMultiValence(std::string_view symbol) {
  for (const auto& row : kMultiValenceTable) {
    if (symbol == row.symbol) return &row;
  }
  return nullptr;
}

// A number as strtol reads it at `pos` (blanks, a sign, digits); `pos` moves past what was
// read. Returns 0 without digits.
long ReadLong(std::string_view text, size_t& pos) {
  size_t p = pos;
  while (p < text.size() && IsAsciiSpace(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // pos is left alone here, so a sign or blanks without digits are not consumed and the caller
  // parses them itself.
  if (p >= text.size() || !IsAsciiDigit(text[p])) return 0;
  // The cap of 100000 keeps a long run of digits from overflowing; the callers clamp their totals
  // to int8_t.
  long v = 0;
  while (p < text.size() && IsAsciiDigit(text[p])) v = std::min(v * 10 + (text[p++] - '0'), 100000L);
  pos = p;
  return negative ? -v : v;
}

int8_t Clamp8(long v) { return static_cast<int8_t>(std::clamp(v, -128L, 127L)); }

void SetLabel(AtomWorkRecord& atom, std::string_view text) {
  std::memset(atom.label, 0, sizeof atom.label);
  std::memcpy(atom.label, text.data(), std::min<size_t>(text.size(), 5));
}

}  // namespace

// Sorts the characters into text, charge, hydrogens and radical marks: with keepHydrogens 0, NH3+
// gives text N, 3 hydrogens and charge 1; otherwise H3 stays in the text. outputSize includes a
// terminator, so at most outputSize - 1 characters are kept. Returns 0, or the full label length
// when the text was cut.
int ParseAtomLabel(int keepHydrogens, std::string_view label, int outputSize, LabelParse& out) {
  out = LabelParse{};
  const size_t room = outputSize > 0 ? static_cast<size_t>(outputSize - 1) : 0;
  int radicalMarks = 0, colons = 0;
  // A single character keeps its text even when it is a mark, so + yields both the text + and
  // charge 1; the loop below is skipped for it.
  if (label.size() <= 1) {
    out.text = std::string(label.substr(0, room));
    if (label == ":") {
      ++colons;
      ++radicalMarks;
    } else if (label == ".") {
      ++radicalMarks;
    } else if (label == "+") {
      out.charge = 1;
    } else if (label == "-") {
      out.charge = -1;
    }
  }
  bool truncated = false;
  long charge = out.charge, hydrogens = 0;
  for (size_t pos = 0; label.size() > 1 && pos < label.size();) {
    const char c = label[pos];
    if (c == '+' || c == '-') {
      size_t after = pos + 1;
      const long n = ReadLong(label, after);
      // No number, or a 0, counts as one unit, so Ca++ and Ca+2 both reach charge 2.
      charge += n == 0 ? (c == '+' ? 1 : -1) : (c == '+' ? n : -n);
      pos = after;
    } else if (c == 'H' && keepHydrogens == 0 && !(pos + 1 < label.size() && IsAsciiLower(label[pos + 1]))) {
      // The test for a following lower-case letter leaves symbols such as Hg in the text; an H
      // without a number counts as one hydrogen.
      size_t after = pos + 1;
      const long n = ReadLong(label, after);
      hydrogens += n == 0 ? 1 : n;
      pos = after;
    } else if (c == '.') {
      ++radicalMarks;
      ++pos;
    } else if (c == ':') {
      ++colons;
      ++radicalMarks;
      ++pos;
    } else if (c == '^') {
      ++pos;
    } else {
      if (out.text.size() >= room) {
        truncated = true;
        break;
      }
      out.text += c;
      ++pos;
    }
  }
  out.charge = Clamp8(charge);
  if (keepHydrogens == 0) {
    // A label of hydrogens alone has no other atom to carry them, so H2 stays the text H2 and is
    // not reported as a hydrogen count.
    if (out.text.empty() && !truncated && hydrogens > 0) {
      out.text = hydrogens > 1 ? "H" + std::to_string(hydrogens) : "H";
      out.text.resize(std::min(out.text.size(), room));
    } else {
      out.hydrogens = Clamp8(hydrogens);
    }
  }
  // One dot gives 2 and two dots give 3; one or two marks that include a colon give 1; three or
  // more marks give 3 whatever they are.
  if (radicalMarks >= 3) {
    out.radical = 3;
  } else if (colons > 0) {
    out.radical = 1;
  } else {
    out.radical = static_cast<int8_t>(radicalMarks == 1 ? 2 : radicalMarks == 2 ? 3 : 0);
  }
  return truncated ? static_cast<int>(label.size()) : 0;
}

// Splits text such as CH3CH2 into symbols with added-up counts, here C 2 and H 5, sorted by
// symbol. flags gets 1 for a symbol that is not a non-metal and 2 for a question mark, which takes
// no entry. A character that cannot start a symbol gives -1.
int ParseLabelElements(std::string_view text, std::span<LabelElement> entries, int capacity, int& flags) {
  flags = 0;
  capacity = std::min<int>(capacity, static_cast<int>(entries.size()));
  int n = 0;
  size_t pos = 0;
  while (pos < text.size() && n < capacity) {
    const char c = text[pos];
    if (c == '.') {
      ++pos;
      continue;
    }
    if (c != '?' && !IsAsciiUpper(c)) return -1;
    LabelElement e{{c, '\0'}, 1};
    ++pos;
    if (pos < text.size() && IsAsciiLower(text[pos])) e.symbol[1] = text[pos++];
    if (pos < text.size() && IsAsciiDigit(text[pos])) {
      long v = 0;
      while (pos < text.size() && IsAsciiDigit(text[pos])) v = std::min(v * 10 + (text[pos++] - '0'), 127L);
      e.count = static_cast<int8_t>(v);
    }
    if (c == '?') {
      flags |= 2;
      continue;
    }
    const std::string_view symbol(e.symbol, e.symbol[1] ? 2 : 1);
    if (!IsNonMetalSymbol(symbol)) flags |= 1;
    int i = 0;
    while (i < n && std::memcmp(entries[static_cast<size_t>(i)].symbol, e.symbol, 2) != 0) ++i;
    if (i < n) {
      entries[static_cast<size_t>(i)].count = Clamp8(long{entries[static_cast<size_t>(i)].count} + e.count);
    } else {
      entries[static_cast<size_t>(n++)] = e;
    }
  }
  if (n > 1) {
    std::sort(entries.begin(), entries.begin() + n, [](const LabelElement& a, const LabelElement& b) {
      return std::memcmp(a.symbol, b.symbol, 2) < 0;  // the third byte is the NUL of both
    });
  }
  return n;
}

// A run is a stretch of signs plus the digits after it: Fe+2O- becomes FeO with 2 runs, and SO4--
// becomes SO4 with 1.
int StripChargeSigns(std::string& text) {
  int runs = 0;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '+' || text[i] == '-') {
      ++runs;
      while (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    } else {
      out += text[i++];
    }
  }
  text = std::move(out);
  return runs;
}

std::string RecordLabel(const StructureRecord& record, int label) {
  const int slot = StructureLabelSlotWidth(record.mode);
  if (label < 0 || label >= StructureLabelCapacity(slot)) return {};
  const char* text = record.labelText + static_cast<size_t>(label) * static_cast<size_t>(slot);
  // A label that fills its slot has no terminator, so the length is bounded by the slot width.
  return std::string(text, strnlen(text, static_cast<size_t>(slot)));
}

void SetRecordLabel(StructureRecord& record, int label, std::string_view text) {
  const int slot = StructureLabelSlotWidth(record.mode);
  if (label < 0 || label >= StructureLabelCapacity(slot)) return;
  char* out = record.labelText + static_cast<size_t>(label) * static_cast<size_t>(slot);
  std::memset(out, 0, static_cast<size_t>(slot));
  std::memcpy(out, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(slot)));
}

void NormalizeStructureLabels(StructureRecord* record) {
  if (record == nullptr) return;
  const StructureRecordCounts counts = CheckedStructureCounts(*record);
  for (int i = 0; i < counts.labels; ++i) {
    LabelParse parsed;
    // Hydrogens stay in the text while the parsed charge and radical are dropped, so NH3+ is
    // stored as NH3; the text is cut to nine characters.
    ParseAtomLabel(1, RecordLabel(*record, i), 10, parsed);
    SetRecordLabel(*record, i, parsed.text);
  }
}

// The match is exact, so a group label such as CH4 finds no row; BuildStructureFormula uses that
// to tell groups from single atoms.
uint8_t FindValenceRow(std::string_view symbol) {
  for (size_t i = 0; i < std::size(kValenceTable); ++i) {
    if (symbol == kValenceTable[i].symbol) return static_cast<uint8_t>(i);
  }
  return kNoValenceRow;
}

bool IsHydrogenLabel(const AtomWorkRecord& atom) {
  const std::string_view l = AtomLabel(atom);
  return l == "H" || l == "D" || l == "T";
}

bool IsNonMetalSymbol(std::string_view symbol) {
  return std::find(std::begin(kNonMetalSymbols), std::end(kNonMetalSymbols), symbol) != std::end(kNonMetalSymbols);
}

int BondOrderSum(const AtomWorkRecord& atom) {
  int sum = 0, aromatic = 0;
  for (int i = 0; i < atom.neighbourCount; ++i) {
    const int order = atom.order[i];
    if (order >= 1 && order <= 3) {
      sum += order;
    } else if (order == 4) {
      ++aromatic;
    } else {
      return -1;
    }
  }
  if (aromatic >= 4) return -1;
  // Aromatic bonds count one and a half each, rounded down: two in a ring give 3, leaving a carbon
  // one hydrogen, and three at a fusion atom give 4, leaving none.
  constexpr int kAromaticShare[] = {0, 1, 3, 4};
  return sum + kAromaticShare[aromatic];
}

// Decides whether a valence must be recorded instead of being left to the default filling, which 0
// stands for. Apart from kValenceMarkNoBonds, any other result is the bond order sum plus the
// labelled hydrogens. In labelBits, 2 means the atom has an explicit text and 1 that two texts at
// one point differ. atoms must start at atom 0, since neighbours are looked up by index.
int ComputeValenceMark(std::span<const AtomWorkRecord> atoms, int index, int labelBits) {
  const AtomWorkRecord& a = atoms[static_cast<size_t>(index)];
  if (a.neighbourCount == 0) return kValenceMarkNoBonds;
  const std::string_view label = AtomLabel(a);
  if (a.valenceRow == kNoValenceRow || label.empty() || !IsAsciiUpper(label[0])) return 0;
  const int s = BondOrderSum(a);
  const int l = a.labelHydrogens;
  const int v = s + l;
  if (s == -1 || IsHydrogenLabel(a) || v > 14) return 0;
  const ValenceRow& row = kValenceTable[a.valenceRow];
  // For a charged or radical atom, named hydrogens or a sum below high are recorded as they are:
  // N+ with one single bond and H3 is marked 4.
  if (a.charge != 0 || a.radical != 0) {
    if (l != 0 || s < row.high) return v;
  }
  const MultiValence* multi = FindMultiValence(label);
  std::vector<int> allowed;
  if (multi != nullptr) {
    for (int8_t x : multi->valences)
      if (x != 0) allowed.push_back(x);
  } else {
    allowed = {row.low, row.high};
  }
  const bool isAllowed = std::find(allowed.begin(), allowed.end(), v) != allowed.end();
  // A labelled neutral atom is taken literally: N with one single bond and no H gets mark 1, hence
  // no hydrogens later. S with bond sum 3 and one H has the allowed valence 4 but is still marked,
  // because filling from the low valence 2 would lose that H.
  if ((labelBits & 2) && a.charge == 0 && a.radical == 0 && v != 0) {
    if (v == allowed.front() || (isAllowed && l == 0)) return 0;
    if (l != 0) return v;
    return s <= row.high ? v : 0;
  }
  if ((multi != nullptr && v == multi->valences[0]) || (labelBits & 1)) return 0;
  if (label == "C") {
    // Carbon monoxide and isocyanides end in a carbon with bond sum 3 that takes no hydrogen, and
    // mark 3 records that. Other end carbons return 0 here and are filled up to 4.
    if (a.neighbourCount == 1 && l == 0) {
      const AtomWorkRecord& b = atoms[a.neighbour[0]];
      const std::string_view nl = AtomLabel(b);
      const bool terminal = s == 3 && ((nl == "O" && b.neighbourCount == 1) || ((nl == "N" || nl == "P") && b.neighbourCount == 2));
      return terminal ? v : 0;
    }
    return l != 0 ? v : 0;
  }
  if (l == 0) {
    const bool sAllowed = multi != nullptr ? std::find(allowed.begin(), allowed.end(), s) != allowed.end()
                                           : (s == row.low || s == row.high);
    if (sAllowed || s == row.low || s >= row.high) return 0;
  }
  return v;
}

namespace {

// Parses the labels at point `point` into a new atom's label fields (keepHydrogens 0).
void TakeNewAtomLabels(const StructureRecord& record, const StructureRecordCounts& counts, int point, AtomWorkRecord& atom) {
  int texts = 0;
  std::string first;
  for (int i = 0; i < counts.labels; ++i) {
    if (record.labelPoint[i] != static_cast<uint8_t>(point)) continue;
    LabelParse p;
    ParseAtomLabel(0, RecordLabel(record, i).substr(0, 6), 20, p);
    // Several labels at one point overwrite one another here, so the last one decides radical,
    // charge and hydrogens.
    atom.radical = p.radical;
    atom.charge = p.charge;
    atom.labelHydrogens = p.hydrogens;
    if (!p.text.empty() && static_cast<unsigned char>(p.text[0]) > ' ') {
      SetLabel(atom, p.text);
      // valenceRow serves as scratch space for now: 2 records a printable text, 1 a second text
      // that differs from the first within five characters, the length SetLabel keeps.
      atom.valenceRow |= 2;
      if (++texts == 2 && p.text.substr(0, 5) != first.substr(0, 5)) atom.valenceRow |= 1;
      if (texts == 1) first = p.text;
    }
    atom.labelIndex = static_cast<uint8_t>(i + 1);
  }
}

// An atom met again at a later bond end takes everything from the label only while it has no text.
// After that a different text replaces the old one, but charge, radical and hydrogens stay as they
// were.
void TakeExistingAtomLabels(const StructureRecord& record, const StructureRecordCounts& counts, int point, AtomWorkRecord& atom) {
  for (int i = 0; i < counts.labels; ++i) {
    if (record.labelPoint[i] != static_cast<uint8_t>(point)) continue;
    LabelParse p;
    ParseAtomLabel(0, RecordLabel(record, i).substr(0, 6), 20, p);
    if (AtomLabel(atom).empty()) {
      SetLabel(atom, p.text);
      atom.radical = p.radical;
      atom.charge = p.charge;
      atom.labelHydrogens = p.hydrogens;
      atom.valenceRow |= 2;
    } else if (!p.text.empty() && p.text.substr(0, 5) != AtomLabel(atom)) {
      SetLabel(atom, p.text);
    }
  }
}

}  // namespace

// Points 2k and 2k + 1 are the ends of bond k; points after the last pair stand alone. Returns the
// number of atoms, or -1 when the span or a neighbour list is full. The records must arrive
// zeroed, because neighbourCount and the label bits are built upon without being set first.
int BuildAtomWorkRecords(const StructureRecord& record, std::span<AtomWorkRecord> atoms, int orderOffset) {
  const StructureRecordCounts counts = CheckedStructureCounts(record);
  const int capacity = static_cast<int>(atoms.size());
  const int ends = counts.bonds * 2;
  int n = 0;
  // Only exact equality of both coordinates makes two points one atom; an end that is one unit off
  // starts a new one.
  auto findAtom = [&](int32_t x, int32_t y) {
    for (int i = 0; i < n; ++i) {
      if (atoms[static_cast<size_t>(i)].x == x && atoms[static_cast<size_t>(i)].y == y) return i;
    }
    return -1;
  };
  int firstEnd = -1;
  for (int j = 0; j < ends; ++j) {
    int a = findAtom(record.pointX[j], record.pointY[j]);
    if (a < 0) {
      if (n >= capacity) return -1;
      a = n++;
      AtomWorkRecord& atom = atoms[static_cast<size_t>(a)];
      atom.x = record.pointX[j];
      atom.y = record.pointY[j];
      TakeNewAtomLabels(record, counts, j, atom);
    } else {
      TakeExistingAtomLabels(record, counts, j, atoms[static_cast<size_t>(a)]);
    }
    if (j % 2 == 0) {
      firstEnd = a;
      continue;
    }
    const int k = j / 2;
    const int b = firstEnd;
    // Both ends at the same place would make the atom its own neighbour.
    if (a == b) continue;
    AtomWorkRecord& first = atoms[static_cast<size_t>(b)];
    AtomWorkRecord& second = atoms[static_cast<size_t>(a)];
    // 0xFF counts like type 0: with orderOffset 1 it gives order 1, while type 2 gives order 3.
    const int order = record.bondType[k] == 0xFF ? orderOffset : record.bondType[k] + orderOffset;
    int slotFirst = -1, slotSecond = -1;
    for (int s = 0; s < first.neighbourCount; ++s)
      if (first.neighbour[s] == a) slotFirst = s;
    for (int s = 0; s < second.neighbourCount; ++s)
      if (second.neighbour[s] == b) slotSecond = s;
    // A repeated bond between two atoms adds no neighbour; the larger order wins and bondRef moves
    // on to the later bond.
    if (slotFirst >= 0 && slotSecond >= 0) {
      const int8_t larger = static_cast<int8_t>(std::max<int>(first.order[slotFirst], order));
      first.order[slotFirst] = second.order[slotSecond] = larger;
      first.bondRef[slotFirst] = static_cast<int8_t>(k + 1);
      second.bondRef[slotSecond] = static_cast<int8_t>(-(k + 1));
      continue;
    }
    // Both lists are checked before either is written, so each neighbour entry keeps its
    // counterpart in the other atom.
    if (first.neighbourCount >= kMaxNeighbours - 1 || second.neighbourCount >= kMaxNeighbours - 1) return -1;
    first.neighbour[first.neighbourCount] = static_cast<uint8_t>(a);
    first.order[first.neighbourCount] = static_cast<int8_t>(order);
    // The sign tells which end of the bond this atom is, and counting from 1 lets bond 0 carry
    // one: 1 at its first end, -1 at its second.
    first.bondRef[first.neighbourCount++] = static_cast<int8_t>(k + 1);
    second.neighbour[second.neighbourCount] = static_cast<uint8_t>(b);
    second.order[second.neighbourCount] = static_cast<int8_t>(order);
    second.bondRef[second.neighbourCount++] = static_cast<int8_t>(-(k + 1));
  }

  // Points without bonds.
  for (int j = ends; j < counts.points; ++j) {
    AtomWorkRecord candidate{};
    candidate.x = record.pointX[j];
    candidate.y = record.pointY[j];
    std::string text;
    for (int i = 0; i < counts.labels; ++i) {
      if (record.labelPoint[i] != static_cast<uint8_t>(j)) continue;
      LabelParse p;
      // Unlike at bond ends, hydrogens stay in the text here, so CH4 remains CH4 until
      // BuildStructureFormula splits it.
      ParseAtomLabel(1, RecordLabel(record, i).substr(0, 6), 20, p);
      candidate.radical = p.radical;
      candidate.charge = p.charge;
      candidate.labelHydrogens = p.hydrogens;
      text = p.text;
      candidate.labelIndex = static_cast<uint8_t>(i + 1);
    }
    SetLabel(candidate, text);
    const int existing = findAtom(candidate.x, candidate.y);
    if (existing >= 0) {
      AtomWorkRecord& atom = atoms[static_cast<size_t>(existing)];
      const bool atomLabelled = !AtomLabel(atom).empty(), candidateLabelled = !AtomLabel(candidate).empty();
      auto takeText = [&] {
        if (existing < ends) {
          LabelParse p;
          ParseAtomLabel(0, AtomLabel(candidate), 20, p);
          SetLabel(atom, p.text);
        } else {
          SetLabel(atom, AtomLabel(candidate));
        }
      };
      // A lone point on an existing atom adds its marks to that atom. If both carry the same text,
      // none of the branches runs and nothing is counted twice.
      if (!atomLabelled && candidateLabelled) {
        atom.radical = static_cast<int8_t>(atom.radical + candidate.radical);
        atom.charge = static_cast<int8_t>(atom.charge + candidate.charge);
        atom.labelHydrogens = static_cast<int8_t>(atom.labelHydrogens + candidate.labelHydrogens);
        takeText();
      } else if (!atomLabelled || !candidateLabelled) {
        atom.radical = static_cast<int8_t>(atom.radical + candidate.radical);
        atom.charge = static_cast<int8_t>(atom.charge + candidate.charge);
      } else if (AtomLabel(atom) != AtomLabel(candidate)) {
        atom.radical = static_cast<int8_t>(atom.radical + candidate.radical);
        atom.charge = static_cast<int8_t>(atom.charge + candidate.charge);
        atom.labelHydrogens = static_cast<int8_t>(atom.labelHydrogens + candidate.labelHydrogens);
        takeText();
      }
      continue;
    }
    if (n >= capacity) return -1;
    if (!AtomLabel(candidate).empty()) candidate.valenceRow |= 2;
    atoms[static_cast<size_t>(n++)] = candidate;
  }

  for (int i = 0; i < n; ++i) {
    AtomWorkRecord& atom = atoms[static_cast<size_t>(i)];
    if (AtomLabel(atom).empty()) SetLabel(atom, "C");
    // The label bits must be saved before the table row overwrites them, and the row must be in
    // place before ComputeValenceMark reads it.
    const int bits = atom.valenceRow;
    atom.valenceRow = FindValenceRow(AtomLabel(atom));
    atom.valenceMark = static_cast<int8_t>(ComputeValenceMark(atoms.first(static_cast<size_t>(n)), i, bits));
  }
  return n;
}

// Counts atoms per row of kValenceTable, adds hydrogens from marks or low valences, then writes
// carbon, hydrogen and the other symbols alphabetically. size includes a terminator. Returns 0 on
// success, the number of bonded atoms with unknown labels, or minus the number of pieces that did
// not fit; a nonzero result leaves text empty.
int BuildStructureFormula(std::string& text, int size, std::span<const AtomWorkRecord> atoms) {
  if (size < 1) return 0;
  text.clear();
  std::vector<int> rowCount(std::size(kValenceTable), 0);
  int hydrogens = 0, unidentified = 0, questionMarks = 0, badLabels = 0;
  const int carbonRow = FindValenceRow("C"), hydrogenRow = FindValenceRow("H");
  for (const AtomWorkRecord& a : atoms) {
    const std::string_view label = AtomLabel(a);
    if (label.empty() || !IsAsciiUpper(label[0])) {
      ++unidentified;
      if (label == "?") ++questionMarks;
      continue;
    }
    if (a.valenceRow == kNoValenceRow) {
      if (a.neighbourCount > 0) {
        ++badLabels;
        continue;
      }
      LabelParse p;
      // A lone group label is split in two steps: H2O gives 2 hydrogens and the text O, which then
      // counts as one oxygen.
      ParseAtomLabel(0, label, 10, p);
      hydrogens += p.hydrogens != 0 ? p.hydrogens : a.labelHydrogens;
      LabelElement entries[6];
      int flags = 0;
      const int n = ParseLabelElements(p.text, entries, 6, flags);
      for (int i = 0; i < n; ++i) {
        const std::string_view symbol(entries[i].symbol, entries[i].symbol[1] ? 2 : 1);
        const uint8_t row = FindValenceRow(symbol);
        if (row == kNoValenceRow) {
          ++unidentified;
        } else {
          rowCount[row] += entries[i].count;
        }
      }
      if (flags & 2) ++unidentified;
      continue;
    }
    ++rowCount[a.valenceRow];
    // A known symbol without bonds is taken as written, so a lone C brings no hydrogens.
    if (a.valenceMark == kValenceMarkNoBonds) continue;
    const int s = BondOrderSum(a);
    if (a.valenceMark != 0) {
      // Subtracting the bond sum gives back the labelled hydrogens: mark 4 with sum 1 adds 3.
      hydrogens += std::max(0, a.valenceMark - s);
      continue;
    }
    const ValenceRow& row = kValenceTable[a.valenceRow];
    if (label == "C" && a.neighbourCount == 1 && s == 3) {
      const AtomWorkRecord& b = atoms[a.neighbour[0]];
      const std::string_view nl = AtomLabel(b);
      if ((nl == "O" && b.neighbourCount == 1) || ((nl == "N" || nl == "P") && b.neighbourCount == 2)) continue;
    }
    if (row.plusChange == 0 && row.minusChange == 0) continue;
    // An unmarked carbon with two single bonds gets 4 - 2 = 2 hydrogens. O with charge 1 and two
    // single bonds gets 2 - 2 + 1 = 1, as in a protonated ether. A change of 0 for the charge, or
    // a charge beyond one unit, gives none.
    int h = row.low - s;
    if (a.radical == 2) --h;
    if (a.charge == 1) {
      h = row.plusChange == 0 ? 0 : h + row.plusChange;
    } else if (a.charge == -1) {
      h = row.minusChange == 0 ? 0 : h + row.minusChange;
    } else if (a.charge != 0) {
      h = 0;
    }
    hydrogens += std::max(0, h);
  }

  const int carbon = rowCount[static_cast<size_t>(carbonRow)];
  // Hydrogens drawn as atoms join the implied ones, while D and T have their own rows and are
  // listed separately.
  hydrogens += rowCount[static_cast<size_t>(hydrogenRow)];
  std::vector<std::pair<std::string, int>> listed;
  for (size_t r = 0; r < rowCount.size(); ++r) {
    if (rowCount[r] == 0 || static_cast<int>(r) == carbonRow || static_cast<int>(r) == hydrogenRow) continue;
    listed.emplace_back(kValenceTable[r].symbol, rowCount[r]);
  }
  if (carbon == 0 && hydrogens != 0) listed.emplace_back("H", hydrogens);
  std::sort(listed.begin(), listed.end());
  if (questionMarks > 0 && hydrogens >= questionMarks) {
    hydrogens -= questionMarks;
    unidentified -= questionMarks;
  }

  int failed = 0;
  auto append = [&](const std::string& part) {
    if (static_cast<int>(text.size() + part.size()) <= size - 1) {
      text += part;
    } else {
      ++failed;
    }
  };
  auto appendCounted = [&](const std::string& symbol, int count) {
    append(symbol);
    if (count > 1) append(std::to_string(count));
  };
  if (carbon > 0) {
    appendCounted("C", carbon);
    if (hydrogens > 0) appendCounted("H", hydrogens);
  }
  for (const auto& [symbol, count] : listed) appendCounted(symbol, count);
  if (unidentified > 0) appendCounted("?", unidentified);

  // Unknown labels take precedence over lack of room, and clearing the text keeps a partial
  // formula from being used.
  const int result = badLabels != 0 ? badLabels : -failed;
  if (result != 0) text.clear();
  return result;
}

}  // namespace brenzik
