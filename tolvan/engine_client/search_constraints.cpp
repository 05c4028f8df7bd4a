/*
 * Keeps the constraints of a search in the profile and in a binary stream through field tables,
 * and decides which of them count for a given search type. HasActiveConstraints asks the type's
 * use flag first and then the single tests; DescribeSearchConstraints begins with that answer and
 * applies the same exclusions by type before it names a constraint. Element conditions and peaks
 * have two stored forms: texts made and read by the Format and Parse pairs, and stream records
 * with small tables of their own. Both parsers touch the caller's item only after all checks have
 * passed.
 */
#include "tolvan/engine_client/search_constraints.h"

#include <string_view>

#include "corvash/corvash.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/number_text.h"
#include "tolvan/base/record_fields.h"
#include "tolvan/base/search_type.h"

namespace tolvan {

namespace {

using namespace record_fields;

// Stands in for a line break in tags and peptide patterns, since a profile entry is a single line:
// the two lines "a" and "b" are stored as the four characters a, backslash, n, b.
constexpr std::string_view kStoredLineBreak = "\\n";  // a backslash and an n

// Proton, charge and residue counts share one form; "{}" is the count's name.
constexpr auto kCountFields = [] {
  using N = CountConstraint;
  // With the name "Proton" the keys become "Active Proton", "Proton Mode", "Proton Low" and so on,
  // which keeps the three counts apart within one section.
  return Fields<N>(
      FlagField(&N::active, "Active {}", false).Stream(kFlagByte, 0),
      IntField(&N::mode, "{} Mode", 0).Range(0, 1, 0).Stream(kInt32, 1),
      TextField(&N::low, "{} Low", "").Stream(kString, 2),
      TextField(&N::high, "{} Hi", "").Stream(kString, 3),
      TextField(&N::exact, "{} Exact", "").Stream(kString, 4));
}();
static_assert(IsWellFormed(kCountFields));

// List items are stored as texts (FormatElementConditionText, FormatPeakConstraintText);
// their stream forms:
constexpr auto kElementConditionFields = [] {
  using E = ElementCondition;
  return Fields<E>(
      TextField(&E::symbol).Stream(kString, 0),
      CharField(&E::comparison).Stream(kWideChar, 1),
      IntField(&E::count).Stream(kInt32, 2));
}();
static_assert(IsWellFormed(kElementConditionFields));
// Ten bytes. The figure must follow the table above: a new or wider field there changes the
// smallest size of an item.
constexpr size_t kElementConditionMinBytes = 4 + 2 + 4;  // with an empty symbol

constexpr auto kPeakConstraintFields = [] {
  using K = PeakConstraint;
  return Fields<K>(
      IntField(&K::mz).Stream(kInt32, 0),
      IntField(&K::lowIntensity).Stream(kInt32, 1),
      IntField(&K::highIntensity).Stream(kInt32, 2),
      CharField(&K::kind).Stream(kWideChar, 3));
}();
static_assert(IsWellFormed(kPeakConstraintFields));
// Fourteen bytes: three numbers of four bytes and a two-byte kind. No field varies in length, so
// this is also the exact size of an item.
constexpr size_t kPeakConstraintMinBytes = 3 * 4 + 2;

constexpr auto kConstraintsFields = [] {
  using C = SearchConstraints;
  // Keys are the names under which values already lie in users' profiles, so a changed spelling,
  // even of one letter, would leave the saved value unread. The stream numbers run from 0 to 34 in
  // list order and fix the layout of stored files in the same way.
  return Fields<C>(
      FlagField(&C::useInLibrarySearch, "Library ON", false).Stream(kFlagByte, 0),
      FlagField(&C::useInFormulaSearch, "Formula ON", false).Stream(kFlagByte, 1),
      FlagField(&C::useInMwSearch, "MW ON", false).Stream(kFlagByte, 2),
      FlagField(&C::useInAnyPeaksSearch, "AnyPeaks ON", false).Stream(kFlagByte, 3),
      FlagField(&C::useInSequentialSearch, "Sequentiial ON", false).Stream(kFlagByte, 4),
      FlagField(&C::useInExactMassSearch, "Exact MW ON", false).Stream(kFlagByte, 5),
      FlagField(&C::useInPrecursorSearch, "Precursor ON", false).Stream(kFlagByte, 6),
      FlagField(&C::mwActive, "Active MW", false).Stream(kFlagByte, 7),
      IntField(&C::mwMin, "MINMW", 1).Range(1, 2000, 1).Stream(kInt32, 8),
      IntField(&C::mwMax, "MAXMW", 2000).Range(1, 2000, 2000).Stream(kInt32, 9),
      FlagField(&C::nameActive, "Active Name", false).Stream(kFlagByte, 10),
      TextField(&C::nameFragment, "Name Fragment", "").Stream(kString, 11),
      FlagField(&C::elementCountsActive, "Elements Value", false).Stream(kFlagByte, 12),
      FlagField(&C::elementsPresentActive, "Elements Present", false).Stream(kFlagByte, 13),
      IntField(&C::elementsMode, "Mode Elements", 0).Range(0, 1, 0).Stream(kInt32, 14),
      ListField(&C::elements, "Num Elements", "Elements", kMaxConstraintItems)
          .EverySlotWritten()
          .Stream(kStringArray, 15),
      ListField(&C::elementCounts, "Num Compare Elements", "Compare Elements", kMaxConstraintItems)
          .Texts(ParseElementConditionText, FormatElementConditionText)
          .EverySlotWritten()
          .Stream(kRecordVector, 16, kElementConditionFields, kElementConditionMinBytes),
      FlagField(&C::peaksActive, "Active Peaks", false).Stream(kFlagByte, 17),
      IntField(&C::peaksMode, "Mode Peaks", 1).Range(0, 1, 1).Stream(kInt32, 18),  // the initial value is 0
      ListField(&C::peaks, "Num AnyPeaks", "AnyPeaks", kMaxConstraintItems)  // only the present items
          .Texts(ParsePeakConstraint, FormatPeakConstraintText)
          .Stream(kRecordVector, 19, kPeakConstraintFields, kPeakConstraintMinBytes),
      FlagField(&C::otherDbActive, "Active OtherDB", false).Stream(kFlagByte, 20),
      IntField(&C::otherDbBits, "OtherDB", 0).Stream(kInt32, 21),
      FlagField(&C::tagsActive, "Active Tags", false).Stream(kFlagByte, 22),
      TextField(&C::tags, "Tags", "").LineBreaksAs(kStoredLineBreak).Stream(kString, 23),
      FlagField(&C::peptideActive, "Active Peptide Sequence", false).Stream(kFlagByte, 24),
      TextField(&C::peptide, "Peptide Sequence", "").LineBreaksAs(kStoredLineBreak).Stream(kString, 25),
      SubRecord(&C::proton, kCountFields, "Proton").Stream(kRecord, 26),  // initial mode 1, profile default 0
      SubRecord(&C::charge, kCountFields, "Charge").Stream(kRecord, 27),
      SubRecord(&C::residue, kCountFields, "Residue").Stream(kRecord, 28),
      FlagField(&C::exactMassActive, "Active Exact MW", false).Stream(kFlagByte, 29),
      PartRecord<LoadExactMassOptions, SaveExactMassOptions, WriteExactMassOptionsToStream,
                 ReadExactMassOptionsFromStream>(&C::exactMass)
          .Stream(kRecord, 30),
      FlagField(&C::instrumentActive, "Active Instrument Type", false).Stream(kFlagByte, 31),
      IntField(&C::instrumentBits, "Instrument Type", 0).Stream(kInt32, 32),
      FlagField(&C::precursorTypeActive, "Active Precursor Type", false).Stream(kFlagByte, 33),
      IntField(&C::precursorTypeBits, "Precursor Type", 0).Stream(kInt32, 34));
}();
static_assert(IsWellFormed(kConstraintsFields));

// Maps a search type to the one flag that switches the whole record on for it.
bool UseFlagFor(const SearchConstraints& c, int32_t type) {
  switch (type) {
    case kSearchFormula: return c.useInFormulaSearch;
    case kSearchNominalMw: return c.useInMwSearch;
    case kSearchAnyPeaks: return c.useInAnyPeaksSearch;
    case kSearchSequential: return c.useInSequentialSearch;
    // Spectrum and structure similarity searches share a flag, so constraints cannot be on for one
    // and off for the other.
    case kSearchLibrarySpectrum:
    case kSearchStructureSimilarity: return c.useInLibrarySearch;
    case kSearchExactMass: return c.useInExactMassSearch;
    case kSearchPrecursorMz: return c.useInPrecursorSearch;
    // A type without a case here is searched without constraints, whatever the record holds.
    default: return false;
  }
}

// Being switched on is not enough for these tests: an empty text, an empty list or a zero bit mask
// narrows nothing and counts as no constraint.
bool HasNameConstraint(const SearchConstraints& c) { return c.nameActive && !c.nameFragment.empty(); }
bool HasPeaksConstraint(const SearchConstraints& c) { return c.peaksActive && !c.peaks.empty(); }
bool HasOtherDbConstraint(const SearchConstraints& c) { return c.otherDbActive && c.otherDbBits != 0; }

}  // namespace

// Goes back to the member initialisers, which are not the profile defaults throughout: peaksMode
// becomes 0 and the proton mode 1, where the field table gives 1 and 0.
void InitSearchConstraints(SearchConstraints& constraints) { constraints = SearchConstraints{}; }

void LoadSearchConstraints(SearchConstraints& c, const platform::Profile& p) {
  LoadFields(kConstraintsFields, c, p, kConstraintsSection);
}

bool SaveSearchConstraints(const SearchConstraints& c, platform::Profile& p) {
  return SaveFields(kConstraintsFields, c, p, kConstraintsSection);
}

// The full range 1 to 2000 counts as no constraint, while 1 to 1999 does count.
bool HasMwRangeConstraint(const SearchConstraints& c) { return c.mwActive && !(c.mwMin == 1 && c.mwMax == 2000); }
bool HasElementValueConstraint(const SearchConstraints& c) { return c.elementCountsActive && !c.elementCounts.empty(); }
bool HasElementsPresentConstraint(const SearchConstraints& c) { return c.elementsPresentActive && !c.elements.empty(); }
bool HasTagsConstraint(const SearchConstraints& c) { return c.tagsActive && !c.tags.empty(); }
bool HasPeptideConstraint(const SearchConstraints& c) { return c.peptideActive && !c.peptide.empty(); }
bool HasInstrumentTypeConstraint(const SearchConstraints& c) { return c.instrumentActive && c.instrumentBits != 0; }
bool HasPrecursorTypeConstraint(const SearchConstraints& c) { return c.precursorTypeActive && c.precursorTypeBits != 0; }

bool HasExactMassConstraint(const SearchConstraints& c, const ExactMassRangeFn& exactMassRange) {
  // The range function may be empty, and calling an empty std::function would throw.
  if (!c.exactMassActive || !exactMassRange) return false;
  uint32_t low = 0, high = 0;
  // A bound of 0 or 0xFFFFFFFF means an open end, and one open end is enough to drop the
  // constraint: low 0 with high 5000 gives false.
  return exactMassRange(c.exactMass, low, high) && low != 0 && high != 0xFFFFFFFFu;
}

// The tests run from cheap to costly: the range function is called only when no other constraint
// that counts for this type has already settled the answer.
bool HasActiveConstraints(const SearchConstraints& c, int32_t type, const ExactMassRangeFn& exactMassRange) {
  if (!UseFlagFor(c, type)) return false;
  // Proton, charge and residue count by their flag alone, even if their texts are empty.
  if (HasNameConstraint(c) || HasPeaksConstraint(c) || HasOtherDbConstraint(c) || HasInstrumentTypeConstraint(c) ||
      HasPrecursorTypeConstraint(c) || HasPeptideConstraint(c) || c.proton.active || c.charge.active ||
      c.residue.active || HasTagsConstraint(c)) {
    return true;
  }
  // Element conditions do not count in a formula search: with "Cl > 2" as the sole constraint it
  // gives false here, while a nominal mass search gives true.
  if (type != kSearchFormula && (HasElementValueConstraint(c) || HasElementsPresentConstraint(c))) return true;
  // Mass limits are left out for formula and nominal mass searches alike.
  if (type != kSearchFormula && type != kSearchNominalMw &&
      (HasMwRangeConstraint(c) || HasExactMassConstraint(c, exactMassRange))) {
    return true;
  }
  return false;
}

std::string DescribeSearchConstraints(const SearchConstraints& c, int32_t type, int32_t algorithm, int32_t presearch,
                                      const ExactMassRangeFn& exactMassRange) {
  if (!HasActiveConstraints(c, type, exactMassRange)) return {};
  const bool massRangesApply = type != kSearchFormula && type != kSearchNominalMw;
  // Decides whether charge, peptide, proton and residue are named. In a library spectrum search
  // algorithms 7 and 8 qualify with any presearch, algorithm 6 only with presearch 2.
  const bool tandemSearch =
      type == kSearchSequential ||
      (type == kSearchLibrarySpectrum && (algorithm == 7 || algorithm == 8 || (algorithm == 6 && presearch == 2)));
  // Wider than the condition above: algorithm 6 qualifies here with any presearch, so with
  // presearch 1 the instrument type is named and the charge is not.
  const bool instrumentSearch =
      type == kSearchSequential || (type == kSearchLibrarySpectrum && algorithm >= 6 && algorithm <= 8);
  std::string text;
  if (massRangesApply && HasMwRangeConstraint(c)) text += "MW; ";
  if (HasNameConstraint(c)) text += "Name Fragment; ";
  if (type != kSearchFormula) {
    if (HasElementValueConstraint(c)) text += "Elements Value; ";
    if (HasElementsPresentConstraint(c)) text += "Elements Present; ";
  }
  if (HasPeaksConstraint(c)) text += "Peaks; ";
  if (HasOtherDbConstraint(c)) text += "Other Database;";
  if (HasTagsConstraint(c)) text += "Tags in Comment;";
  if (tandemSearch) {
    if (c.charge.active) text += "Charge;";
    // Three constraints share this label, so it appears once however many of them are on.
    if (HasPeptideConstraint(c) || c.proton.active || c.residue.active) text += "Peptide specific;";
  }
  if (instrumentSearch) {
    if (HasInstrumentTypeConstraint(c)) text += "Instrument type;";
    if (HasPrecursorTypeConstraint(c)) text += "Precursor Type;";
  }
  // This can be the second call of the range function for one summary, so it has to answer alike
  // for the same options.
  if (massRangesApply && HasExactMassConstraint(c, exactMassRange)) text += "Exact Mass;";
  return text;
}

void WriteConstraintsToStream(const SearchConstraints& c, OutStream& out) { WriteFields(kConstraintsFields, c, out); }

void ReadConstraintsFromStream(SearchConstraints& c, InStream& in) { ReadFields(kConstraintsFields, c, in); }

// Reads "43 100 999 N" as mz 43, intensities 100 to 999 and kind N, with pos carried from one
// number to the next.
bool ParsePeakConstraint(std::string_view text, PeakConstraint& peak) {
  PeakConstraint parsed;
  size_t pos = 0;
  if (!ScanInt(text, pos, parsed.mz) || !ScanInt(text, pos, parsed.lowIntensity) || !ScanInt(text, pos, parsed.highIntensity)) {
    return false;
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Three numbers without a kind are refused, and text[pos] below needs a character to read.
  if (pos == text.size()) return false;
  const char kind = text[pos];
  // Equal intensities pass: "43 100 100 N" is accepted, "43 200 100 N" refused.
  if (parsed.mz < 0 || parsed.mz > 2000 || parsed.highIntensity < parsed.lowIntensity || parsed.highIntensity > 1000) return false;
  // The match is case-sensitive, so a lower-case n is refused.
  if (std::string_view("NLRM").find(kind) == std::string_view::npos) return false;
  parsed.kind = static_cast<char16_t>(kind);
  peak = parsed;
  return true;
}

// Puts single blanks between the values in the order ParsePeakConstraint reads them, so an
// accepted item survives being saved and loaded.
std::string FormatPeakConstraintText(const PeakConstraint& peak) {
  std::string text = std::to_string(peak.mz) + " " + std::to_string(peak.lowIntensity) + " " + std::to_string(peak.highIntensity) + " ";
  AppendUtf16Unit(text, peak.kind);
  return text;
}

std::string FormatElementConditionText(const ElementCondition& condition) {
  // Symbols are one or two ASCII letters; the first two bytes are the first two characters.
  std::string text = condition.symbol.substr(0, 2);
  // A one-letter symbol is padded so that the comparison stays at index 2, where
  // ParseElementConditionText looks for it: "C", '=' and 10 give "C = 10", "Cl", '>' and 2 give
  // "Cl> 2".
  text.resize(2, ' ');
  AppendUtf16Unit(text, condition.comparison);
  text += " " + std::to_string(condition.count);
  return text;
}

bool ParseElementConditionText(std::string_view text, ElementCondition& condition) {
  // Two symbol columns and the comparison are the least that can be read; with a shorter text,
  // text[2] and substr(3) would reach past the end.
  if (text.size() < 3) return false;
  std::string symbol(text.substr(0, 2));
  while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
  const char comparison = text[2];
  // The rest begins with the blank written before the count, so ParseLeadingInt has to accept
  // leading blanks.
  const int32_t count = ParseLeadingInt(text.substr(3));
  // The padding is gone by now, so "C " is looked up as "C".
  if (!corvash::IsElementSymbol(symbol)) return false;
  if (comparison != '>' && comparison != '<' && comparison != '=') return false;
  if (count < 0 || count > 99) return false;
  condition = ElementCondition{symbol, static_cast<char16_t>(comparison), count};
  return true;
}

}  // namespace tolvan
