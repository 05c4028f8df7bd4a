#include "tolvan/engine_client/search_constraints.h"

#include <algorithm>
#include <string_view>

#include "corvash/corvash.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/number_text.h"
#include "tolvan/base/profile_values.h"
#include "tolvan/engine_client/record_stream.h"
#include "tolvan/engine_client/search_type.h"

namespace tolvan {

namespace {

constexpr const char* kSection = kConstraintsSection;
constexpr std::string_view kStoredLineBreak = "\\n";  // a backslash and an n

struct CountKeys {
  const char* active;
  const char* mode;
  const char* low;
  const char* high;
  const char* exact;
};
constexpr CountKeys kProtonKeys = {"Active Proton", "Proton Mode", "Proton Low", "Proton Hi", "Proton Exact"};
constexpr CountKeys kChargeKeys = {"Active Charge", "Charge Mode", "Charge Low", "Charge Hi", "Charge Exact"};
constexpr CountKeys kResidueKeys = {"Active Residue", "Residue Mode", "Residue Low", "Residue Hi", "Residue Exact"};

std::string Indexed(const char* key, size_t index) { return key + std::to_string(index); }

void LoadCount(CountConstraint& c, const CountKeys& keys, const platform::Profile& p) {
  c.active = ReadProfileFlag(p, kSection, keys.active, false);
  c.mode = ReadProfileIntChecked(p, kSection, keys.mode, 0, 0, 1, 0);
  c.low = p.GetString(kSection, keys.low, "");
  c.high = p.GetString(kSection, keys.high, "");
  c.exact = p.GetString(kSection, keys.exact, "");
}

bool SaveCount(const CountConstraint& c, const CountKeys& keys, platform::Profile& p) {
  bool ok = WriteProfileFlag(p, kSection, keys.active, c.active);
  ok &= p.WriteInt(kSection, keys.mode, c.mode);
  ok &= p.WriteString(kSection, keys.low, c.low);
  ok &= p.WriteString(kSection, keys.high, c.high);
  ok &= p.WriteString(kSection, keys.exact, c.exact);
  return ok;
}

void WriteCount(const CountConstraint& c, OutStream& out) {
  WriteFlagByte(out, c.active);
  out.WriteInt32(c.mode);
  WriteStreamString(out, c.low);
  WriteStreamString(out, c.high);
  WriteStreamString(out, c.exact);
}

void ReadCount(CountConstraint& c, InStream& in) {
  ReadFlagByte(in, c.active);
  in.ReadInt32(c.mode);
  ReadStreamString(in, c.low);
  ReadStreamString(in, c.high);
  ReadStreamString(in, c.exact);
}

template <class T>
void CapList(std::vector<T>& items) {
  if (items.size() > static_cast<size_t>(kMaxConstraintItems)) items.resize(kMaxConstraintItems);
}

bool UseFlagFor(const SearchConstraints& c, int32_t type) {
  switch (type) {
    case kSearchFormula: return c.useInFormulaSearch;
    case kSearchNominalMw: return c.useInMwSearch;
    case kSearchAnyPeaks: return c.useInAnyPeaksSearch;
    case kSearchSequential: return c.useInSequentialSearch;
    case kSearchLibrarySpectrum:
    case kSearchStructureSimilarity: return c.useInLibrarySearch;
    case kSearchExactMass: return c.useInExactMassSearch;
    case kSearchPrecursorMz: return c.useInPrecursorSearch;
    default: return false;
  }
}

bool HasNameConstraint(const SearchConstraints& c) { return c.nameActive && !c.nameFragment.empty(); }
bool HasPeaksConstraint(const SearchConstraints& c) { return c.peaksActive && !c.peaks.empty(); }
bool HasOtherDbConstraint(const SearchConstraints& c) { return c.otherDbActive && c.otherDbBits != 0; }

}  // namespace

void InitSearchConstraints(SearchConstraints& constraints) { constraints = SearchConstraints{}; }

void LoadSearchConstraints(SearchConstraints& c, const platform::Profile& p) {
  c.useInLibrarySearch = ReadProfileFlag(p, kSection, "Library ON", false);
  c.useInFormulaSearch = ReadProfileFlag(p, kSection, "Formula ON", false);
  c.useInMwSearch = ReadProfileFlag(p, kSection, "MW ON", false);
  c.useInAnyPeaksSearch = ReadProfileFlag(p, kSection, "AnyPeaks ON", false);
  c.useInSequentialSearch = ReadProfileFlag(p, kSection, "Sequentiial ON", false);
  c.useInExactMassSearch = ReadProfileFlag(p, kSection, "Exact MW ON", false);
  c.useInPrecursorSearch = ReadProfileFlag(p, kSection, "Precursor ON", false);
  c.mwActive = ReadProfileFlag(p, kSection, "Active MW", false);
  c.mwMin = ReadProfileIntChecked(p, kSection, "MINMW", 1, 1, 2000, 1);
  c.mwMax = ReadProfileIntChecked(p, kSection, "MAXMW", 2000, 1, 2000, 2000);
  c.nameActive = ReadProfileFlag(p, kSection, "Active Name", false);
  c.nameFragment = p.GetString(kSection, "Name Fragment", "");
  c.elementCountsActive = ReadProfileFlag(p, kSection, "Elements Value", false);
  c.elementsPresentActive = ReadProfileFlag(p, kSection, "Elements Present", false);
  c.elementsMode = ReadProfileIntChecked(p, kSection, "Mode Elements", 0, 0, 1, 0);

  const int32_t elementCount = ReadProfileIntChecked(p, kSection, "Num Elements", 0, 0, kMaxConstraintItems, 0);
  c.elements.clear();
  for (int32_t i = 0; i < elementCount; ++i) c.elements.push_back(p.GetString(kSection, Indexed("Elements", static_cast<size_t>(i)), ""));

  const int32_t conditionCount = ReadProfileIntChecked(p, kSection, "Num Compare Elements", 0, 0, kMaxConstraintItems, 0);
  c.elementCounts.clear();
  for (int32_t i = 0; i < conditionCount; ++i) {
    ElementCondition condition;
    if (ParseElementConditionText(p.GetString(kSection, Indexed("Compare Elements", static_cast<size_t>(i)), ""), condition)) {
      c.elementCounts.push_back(std::move(condition));
    }
  }

  c.peaksActive = ReadProfileFlag(p, kSection, "Active Peaks", false);
  c.peaksMode = ReadProfileIntChecked(p, kSection, "Mode Peaks", 1, 0, 1, 1);
  const int32_t peakCount = ReadProfileIntChecked(p, kSection, "Num AnyPeaks", 0, 0, kMaxConstraintItems, 0);
  c.peaks.clear();
  for (int32_t i = 0; i < peakCount; ++i) {
    PeakConstraint peak;
    if (ParsePeakConstraint(p.GetString(kSection, Indexed("AnyPeaks", static_cast<size_t>(i)), ""), peak)) c.peaks.push_back(peak);
  }

  c.otherDbActive = ReadProfileFlag(p, kSection, "Active OtherDB", false);
  c.otherDbBits = p.GetInt(kSection, "OtherDB", 0);
  c.tagsActive = ReadProfileFlag(p, kSection, "Active Tags", false);
  c.tags = ToLineBreaks(p.GetString(kSection, "Tags", ""), kStoredLineBreak);
  c.peptideActive = ReadProfileFlag(p, kSection, "Active Peptide Sequence", false);
  c.peptide = ToLineBreaks(p.GetString(kSection, "Peptide Sequence", ""), kStoredLineBreak);
  LoadCount(c.proton, kProtonKeys, p);
  LoadCount(c.charge, kChargeKeys, p);
  LoadCount(c.residue, kResidueKeys, p);
  c.exactMassActive = ReadProfileFlag(p, kSection, "Active Exact MW", false);
  LoadExactMassOptions(kSection, c.exactMass, p);
  c.instrumentActive = ReadProfileFlag(p, kSection, "Active Instrument Type", false);
  c.instrumentBits = p.GetInt(kSection, "Instrument Type", 0);
  c.precursorTypeActive = ReadProfileFlag(p, kSection, "Active Precursor Type", false);
  c.precursorTypeBits = p.GetInt(kSection, "Precursor Type", 0);
}

bool SaveSearchConstraints(const SearchConstraints& c, platform::Profile& p) {
  bool ok = true;
  ok &= WriteProfileFlag(p, kSection, "Library ON", c.useInLibrarySearch);
  ok &= WriteProfileFlag(p, kSection, "Formula ON", c.useInFormulaSearch);
  ok &= WriteProfileFlag(p, kSection, "MW ON", c.useInMwSearch);
  ok &= WriteProfileFlag(p, kSection, "AnyPeaks ON", c.useInAnyPeaksSearch);
  ok &= WriteProfileFlag(p, kSection, "Sequentiial ON", c.useInSequentialSearch);
  ok &= WriteProfileFlag(p, kSection, "Exact MW ON", c.useInExactMassSearch);
  ok &= WriteProfileFlag(p, kSection, "Precursor ON", c.useInPrecursorSearch);
  ok &= WriteProfileFlag(p, kSection, "Active MW", c.mwActive);
  ok &= p.WriteInt(kSection, "MINMW", c.mwMin);
  ok &= p.WriteInt(kSection, "MAXMW", c.mwMax);
  ok &= WriteProfileFlag(p, kSection, "Active Name", c.nameActive);
  ok &= p.WriteString(kSection, "Name Fragment", c.nameFragment);
  ok &= WriteProfileFlag(p, kSection, "Elements Value", c.elementCountsActive);
  ok &= WriteProfileFlag(p, kSection, "Elements Present", c.elementsPresentActive);
  ok &= p.WriteInt(kSection, "Mode Elements", c.elementsMode);

  const size_t elementCount = std::min<size_t>(c.elements.size(), kMaxConstraintItems);
  ok &= p.WriteInt(kSection, "Num Elements", static_cast<int32_t>(elementCount));
  for (size_t i = 0; i < kMaxConstraintItems; ++i) {
    ok &= p.WriteString(kSection, Indexed("Elements", i), i < elementCount ? c.elements[i] : "");
  }
  const size_t conditionCount = std::min<size_t>(c.elementCounts.size(), kMaxConstraintItems);
  ok &= p.WriteInt(kSection, "Num Compare Elements", static_cast<int32_t>(conditionCount));
  for (size_t i = 0; i < kMaxConstraintItems; ++i) {
    ok &= p.WriteString(kSection, Indexed("Compare Elements", i),
                        i < conditionCount ? FormatElementConditionText(c.elementCounts[i]) : "");
  }

  ok &= WriteProfileFlag(p, kSection, "Active Peaks", c.peaksActive);
  ok &= p.WriteInt(kSection, "Mode Peaks", c.peaksMode);
  const size_t peakCount = std::min<size_t>(c.peaks.size(), kMaxConstraintItems);
  ok &= p.WriteInt(kSection, "Num AnyPeaks", static_cast<int32_t>(peakCount));
  for (size_t i = 0; i < peakCount; ++i) ok &= p.WriteString(kSection, Indexed("AnyPeaks", i), FormatPeakConstraintText(c.peaks[i]));

  ok &= WriteProfileFlag(p, kSection, "Active OtherDB", c.otherDbActive);
  ok &= p.WriteInt(kSection, "OtherDB", c.otherDbBits);
  ok &= WriteProfileFlag(p, kSection, "Active Tags", c.tagsActive);
  ok &= p.WriteString(kSection, "Tags", LineBreaksTo(c.tags, kStoredLineBreak));
  ok &= WriteProfileFlag(p, kSection, "Active Peptide Sequence", c.peptideActive);
  ok &= p.WriteString(kSection, "Peptide Sequence", LineBreaksTo(c.peptide, kStoredLineBreak));
  ok &= SaveCount(c.proton, kProtonKeys, p);
  ok &= SaveCount(c.charge, kChargeKeys, p);
  ok &= SaveCount(c.residue, kResidueKeys, p);
  ok &= WriteProfileFlag(p, kSection, "Active Exact MW", c.exactMassActive);
  ok &= SaveExactMassOptions(c.exactMass, kSection, p);
  ok &= WriteProfileFlag(p, kSection, "Active Instrument Type", c.instrumentActive);
  ok &= p.WriteInt(kSection, "Instrument Type", c.instrumentBits);
  ok &= WriteProfileFlag(p, kSection, "Active Precursor Type", c.precursorTypeActive);
  ok &= p.WriteInt(kSection, "Precursor Type", c.precursorTypeBits);
  return ok;
}

bool HasMwRangeConstraint(const SearchConstraints& c) { return c.mwActive && !(c.mwMin == 1 && c.mwMax == 2000); }
bool HasElementValueConstraint(const SearchConstraints& c) { return c.elementCountsActive && !c.elementCounts.empty(); }
bool HasElementsPresentConstraint(const SearchConstraints& c) { return c.elementsPresentActive && !c.elements.empty(); }
bool HasTagsConstraint(const SearchConstraints& c) { return c.tagsActive && !c.tags.empty(); }
bool HasPeptideConstraint(const SearchConstraints& c) { return c.peptideActive && !c.peptide.empty(); }
bool HasInstrumentTypeConstraint(const SearchConstraints& c) { return c.instrumentActive && c.instrumentBits != 0; }
bool HasPrecursorTypeConstraint(const SearchConstraints& c) { return c.precursorTypeActive && c.precursorTypeBits != 0; }

bool HasExactMassConstraint(const SearchConstraints& c, const ExactMassRangeFn& exactMassRange) {
  if (!c.exactMassActive || !exactMassRange) return false;
  uint32_t low = 0, high = 0;
  return exactMassRange(c.exactMass, low, high) && low != 0 && high != 0xFFFFFFFFu;
}

bool HasActiveConstraints(const SearchConstraints& c, int32_t type, const ExactMassRangeFn& exactMassRange) {
  if (!UseFlagFor(c, type)) return false;
  if (HasNameConstraint(c) || HasPeaksConstraint(c) || HasOtherDbConstraint(c) || HasInstrumentTypeConstraint(c) ||
      HasPrecursorTypeConstraint(c) || HasPeptideConstraint(c) || c.proton.active || c.charge.active ||
      c.residue.active || HasTagsConstraint(c)) {
    return true;
  }
  if (type != kSearchFormula && (HasElementValueConstraint(c) || HasElementsPresentConstraint(c))) return true;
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
  const bool tandemSearch =
      type == kSearchSequential ||
      (type == kSearchLibrarySpectrum && (algorithm == 7 || algorithm == 8 || (algorithm == 6 && presearch == 2)));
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
    if (HasPeptideConstraint(c) || c.proton.active || c.residue.active) text += "Peptide specific;";
  }
  if (instrumentSearch) {
    if (HasInstrumentTypeConstraint(c)) text += "Instrument type;";
    if (HasPrecursorTypeConstraint(c)) text += "Precursor Type;";
  }
  if (massRangesApply && HasExactMassConstraint(c, exactMassRange)) text += "Exact Mass;";
  return text;
}

void WriteConstraintsToStream(const SearchConstraints& c, OutStream& out) {
  for (bool flag : {c.useInLibrarySearch, c.useInFormulaSearch, c.useInMwSearch, c.useInAnyPeaksSearch,
                    c.useInSequentialSearch, c.useInExactMassSearch, c.useInPrecursorSearch, c.mwActive}) {
    WriteFlagByte(out, flag);
  }
  out.WriteInt32(c.mwMin);
  out.WriteInt32(c.mwMax);
  WriteFlagByte(out, c.nameActive);
  WriteStreamString(out, c.nameFragment);
  WriteFlagByte(out, c.elementCountsActive);
  WriteFlagByte(out, c.elementsPresentActive);
  out.WriteInt32(c.elementsMode);
  WriteStreamStringArray(out, c.elements);
  WriteRecordVector(out, c.elementCounts, [](OutStream& o, const ElementCondition& e) {
    WriteStreamString(o, e.symbol);
    WriteWideChar(o, e.comparison);
    o.WriteInt32(e.count);
  });
  WriteFlagByte(out, c.peaksActive);
  out.WriteInt32(c.peaksMode);
  WriteRecordVector(out, c.peaks, [](OutStream& o, const PeakConstraint& peak) {
    o.WriteInt32(peak.mz);
    o.WriteInt32(peak.lowIntensity);
    o.WriteInt32(peak.highIntensity);
    WriteWideChar(o, peak.kind);
  });
  WriteFlagByte(out, c.otherDbActive);
  out.WriteInt32(c.otherDbBits);
  WriteFlagByte(out, c.tagsActive);
  WriteStreamString(out, c.tags);
  WriteFlagByte(out, c.peptideActive);
  WriteStreamString(out, c.peptide);
  WriteCount(c.proton, out);
  WriteCount(c.charge, out);
  WriteCount(c.residue, out);
  WriteFlagByte(out, c.exactMassActive);
  WriteExactMassOptionsToStream(c.exactMass, out);
  WriteFlagByte(out, c.instrumentActive);
  out.WriteInt32(c.instrumentBits);
  WriteFlagByte(out, c.precursorTypeActive);
  out.WriteInt32(c.precursorTypeBits);
}

void ReadConstraintsFromStream(SearchConstraints& c, InStream& in) {
  if (!in.good()) return;
  for (bool* flag : {&c.useInLibrarySearch, &c.useInFormulaSearch, &c.useInMwSearch, &c.useInAnyPeaksSearch,
                     &c.useInSequentialSearch, &c.useInExactMassSearch, &c.useInPrecursorSearch, &c.mwActive}) {
    ReadFlagByte(in, *flag);
  }
  in.ReadInt32(c.mwMin);
  in.ReadInt32(c.mwMax);
  ReadFlagByte(in, c.nameActive);
  ReadStreamString(in, c.nameFragment);
  ReadFlagByte(in, c.elementCountsActive);
  ReadFlagByte(in, c.elementsPresentActive);
  in.ReadInt32(c.elementsMode);
  ReadStreamStringArray(in, c.elements);
  // Symbol (at least its count), comparison and count: 10 bytes at least.
  ReadRecordVector(in, c.elementCounts, [](InStream& i, ElementCondition& e) {
    ReadStreamString(i, e.symbol);
    ReadWideChar(i, e.comparison);
    i.ReadInt32(e.count);
  }, 10);
  ReadFlagByte(in, c.peaksActive);
  in.ReadInt32(c.peaksMode);
  ReadRecordVector(in, c.peaks, [](InStream& i, PeakConstraint& peak) {
    i.ReadInt32(peak.mz);
    i.ReadInt32(peak.lowIntensity);
    i.ReadInt32(peak.highIntensity);
    ReadWideChar(i, peak.kind);
  }, 14);
  // Files from other writers may hold longer lists than any list the program keeps.
  CapList(c.elements);
  CapList(c.elementCounts);
  CapList(c.peaks);
  ReadFlagByte(in, c.otherDbActive);
  in.ReadInt32(c.otherDbBits);
  ReadFlagByte(in, c.tagsActive);
  ReadStreamString(in, c.tags);
  ReadFlagByte(in, c.peptideActive);
  ReadStreamString(in, c.peptide);
  ReadCount(c.proton, in);
  ReadCount(c.charge, in);
  ReadCount(c.residue, in);
  ReadFlagByte(in, c.exactMassActive);
  ReadExactMassOptionsFromStream(c.exactMass, in);
  ReadFlagByte(in, c.instrumentActive);
  in.ReadInt32(c.instrumentBits);
  ReadFlagByte(in, c.precursorTypeActive);
  in.ReadInt32(c.precursorTypeBits);
}

bool ParsePeakConstraint(std::string_view text, PeakConstraint& peak) {
  PeakConstraint parsed;
  size_t pos = 0;
  if (!ScanInt(text, pos, parsed.mz) || !ScanInt(text, pos, parsed.lowIntensity) || !ScanInt(text, pos, parsed.highIntensity)) {
    return false;
  }
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos == text.size()) return false;
  const char kind = text[pos];
  if (parsed.mz < 0 || parsed.mz > 2000 || parsed.highIntensity < parsed.lowIntensity || parsed.highIntensity > 1000) return false;
  if (std::string_view("NLRM").find(kind) == std::string_view::npos) return false;
  parsed.kind = static_cast<char16_t>(kind);
  peak = parsed;
  return true;
}

std::string FormatPeakConstraintText(const PeakConstraint& peak) {
  std::string text = std::to_string(peak.mz) + " " + std::to_string(peak.lowIntensity) + " " + std::to_string(peak.highIntensity) + " ";
  AppendUtf16Unit(text, peak.kind);
  return text;
}

std::string FormatElementConditionText(const ElementCondition& condition) {
  // Symbols are one or two ASCII letters; the first two bytes are the first two characters.
  std::string text = condition.symbol.substr(0, 2);
  text.resize(2, ' ');
  AppendUtf16Unit(text, condition.comparison);
  text += " " + std::to_string(condition.count);
  return text;
}

bool ParseElementConditionText(std::string_view text, ElementCondition& condition) {
  if (text.size() < 3) return false;
  std::string symbol(text.substr(0, 2));
  while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
  const char comparison = text[2];
  const int32_t count = ParseLeadingInt(text.substr(3));
  if (!corvash::IsElementSymbol(symbol)) return false;
  if (comparison != '>' && comparison != '<' && comparison != '=') return false;
  if (count < 0 || count > 99) return false;
  condition = ElementCondition{symbol, static_cast<char16_t>(comparison), count};
  return true;
}

}  // namespace tolvan
