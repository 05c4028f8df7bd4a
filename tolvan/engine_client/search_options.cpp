#include "tolvan/engine_client/search_options.h"

#include <cstdlib>

#include "tolvan/base/profile_values.h"
#include "tolvan/engine_client/record_stream.h"

namespace tolvan {

namespace {

constexpr const char* kSection = kSearchOptionsSection;

constexpr const char* kSearchTypeNames[] = {
    "Quick", "Ident", "Simple", "Hybrid", "Neutral Loss", "MS/MS in EI", "MS/MS", "HiRes", "MS/MS Hybrid",
};

}  // namespace

void InitSearchOptions(SearchOptions& options) { options = SearchOptions{}; }

void LoadSearchOptions(SearchOptions& o, const platform::Profile& p) {
  o.searchType = ReadProfileIntChecked(p, kSection, "Type", 1, 0, 8, 1);
  o.precursorMwFromSpectrum = ReadProfileFlag(p, kSection, "As MW", true);
  o.precursorMw = ReadProfileIntChecked(p, kSection, "MW", 1, 1, 2000, 1);
  o.reverse = ReadProfileFlag(p, kSection, "Reverse", false);
  o.penalize = ReadProfileFlag(p, kSection, "Penalize", false);
  o.presearchMw = ReadProfileIntChecked(p, kSection, "Search with MW", 1, 1, 2000, 1);
  o.presearch = ReadProfileIntChecked(p, kSection, "Preasearch", 0, 0, 4, 0);
  o.applyLimits = ReadProfileFlag(p, kSection, "Apply Limits", false);
  o.minMzMode = ReadProfileIntChecked(p, kSection, "Min Mass Type", 0, 0, 2, 0);
  o.minMz = ReadProfileIntChecked(p, kSection, "Min Mass", 1, -2000, 2000, 0);
  o.maxMzOn = ReadProfileIntChecked(p, kSection, "Max Mass ON", 0, 0, 1, 0);
  o.maxMz = ReadProfileIntChecked(p, kSection, "Max Mass", 2000, std::abs(o.minMz), 2000, 0);
  o.minAbundanceOn = ReadProfileIntChecked(p, kSection, "Min Abund ON", 0, 0, 1, 0);
  o.minAbundance = ReadProfileIntChecked(p, kSection, "Min Abund", 1, 1, 999, 1);
  o.automaticSearch = ReadProfileFlag(p, kSection, "Automatic", false);
  o.autoReport = ReadProfileFlag(p, kSection, "Printing", false);
  o.returnFocus = ReadProfileFlag(p, kSection, "Return Focus", false);
  o.hitsToPrint = ReadProfileIntChecked(p, kSection, "Hits to Print", 2, 0, 1000, 2);
  o.printSpectra = ReadProfileFlag(p, kSection, "Print Spectra", true);
  o.printStructure = ReadProfileFlag(p, kSection, "Print Structure", true);
  o.applyMaxLength = ReadProfileFlag(p, kSection, "Apply MaxLength", false);
  o.maxLength = ReadProfileIntChecked(p, kSection, "MaxLength", 2000, 0, 2000, 2000);
  o.structureSortMode = ReadProfileIntChecked(p, kSection, "Sort Mode", 0, 0, 1, 0);
  o.matchClusters = ReadProfileFlag(p, kSection, "Match Clusters", true);
  o.matchRings = ReadProfileFlag(p, kSection, "Match Rings", true);
  o.showHomologues = ReadProfileFlag(p, kSection, "Show Struct Homolog", true);
  o.weighting = p.GetInt(kSection, "Weighting", 0);
  o.precursorFromSpectrum = ReadProfileFlag(p, kSection, "Use Specified Parent", false);
  o.parentMass = ReadProfileReal(p, kSection, "Parent Mass", 0.0);
  o.precursorTolerance = ReadProfileReal(p, kSection, "Precursor Tolerance", 1.6);
  o.productTolerance = ReadProfileReal(p, kSection, "Ions Tolerance", 0.8);
  o.ignorePrecursor = ReadProfileFlag(p, kSection, "Ignore Precursor", false);
  o.peptideScoring = ReadProfileFlag(p, kSection, "Peptide Search", true);
  o.precursorToleranceUnits = p.GetInt(kSection, "Precursor Tolerance Units", 0);
  o.productToleranceUnits = p.GetInt(kSection, "Ions Tolerance Units", 0);
  o.ignoreTolerance = ReadProfileReal(p, kSection, "Ignore Precursor Tolerance", 1.6);
  o.ignoreToleranceUnits = p.GetInt(kSection, "Ignore Precursor Tolerance Units", 0);
  o.inchiKey = p.GetString(kSection, "INCHIKEY", "");
  o.matchIonMode = ReadProfileFlag(p, kSection, "Ion Mode", false);
}

bool SaveSearchOptions(const SearchOptions& o, platform::Profile& p) {
  bool ok = true;
  ok &= p.WriteInt(kSection, "Type", o.searchType);
  ok &= WriteProfileFlag(p, kSection, "As MW", o.precursorMwFromSpectrum);
  ok &= p.WriteInt(kSection, "MW", o.precursorMw);
  ok &= WriteProfileFlag(p, kSection, "Reverse", o.reverse);
  ok &= WriteProfileFlag(p, kSection, "Penalize", o.penalize);
  ok &= p.WriteInt(kSection, "Preasearch", o.presearch);
  ok &= p.WriteInt(kSection, "Search with MW", o.presearchMw);
  ok &= WriteProfileFlag(p, kSection, "Apply Limits", o.applyLimits);
  ok &= p.WriteInt(kSection, "Min Mass Type", o.minMzMode);
  ok &= p.WriteInt(kSection, "Min Mass", o.minMz);
  ok &= p.WriteInt(kSection, "Max Mass ON", o.maxMzOn);
  ok &= p.WriteInt(kSection, "Max Mass", o.maxMz);
  ok &= p.WriteInt(kSection, "Min Abund ON", o.minAbundanceOn);
  ok &= p.WriteInt(kSection, "Min Abund", o.minAbundance);
  ok &= WriteProfileFlag(p, kSection, "Automatic", o.automaticSearch);
  ok &= WriteProfileFlag(p, kSection, "Printing", o.autoReport);
  ok &= WriteProfileFlag(p, kSection, "Return Focus", o.returnFocus);
  ok &= p.WriteInt(kSection, "Hits to Print", o.hitsToPrint);
  ok &= WriteProfileFlag(p, kSection, "Print Spectra", o.printSpectra);
  ok &= WriteProfileFlag(p, kSection, "Print Structure", o.printStructure);
  ok &= WriteProfileFlag(p, kSection, "Apply MaxLength", o.applyMaxLength);
  ok &= p.WriteInt(kSection, "MaxLength", o.maxLength);
  ok &= p.WriteInt(kSection, "Sort Mode", o.structureSortMode);
  ok &= WriteProfileFlag(p, kSection, "Match Clusters", o.matchClusters);
  ok &= WriteProfileFlag(p, kSection, "Match Rings", o.matchRings);
  ok &= WriteProfileFlag(p, kSection, "Show Struct Homolog", o.showHomologues);
  ok &= p.WriteInt(kSection, "Weighting", o.weighting);
  ok &= WriteProfileFlag(p, kSection, "Use Specified Parent", o.precursorFromSpectrum);
  ok &= WriteProfileReal(p, kSection, "Parent Mass", o.parentMass);
  ok &= WriteProfileReal(p, kSection, "Precursor Tolerance", o.precursorTolerance);
  ok &= WriteProfileReal(p, kSection, "Ions Tolerance", o.productTolerance);
  ok &= WriteProfileFlag(p, kSection, "Ignore Precursor", o.ignorePrecursor);
  ok &= WriteProfileFlag(p, kSection, "Peptide Search", o.peptideScoring);
  ok &= p.WriteInt(kSection, "Precursor Tolerance Units", o.precursorToleranceUnits);
  ok &= p.WriteInt(kSection, "Ions Tolerance Units", o.productToleranceUnits);
  ok &= WriteProfileReal(p, kSection, "Ignore Precursor Tolerance", o.ignoreTolerance);
  ok &= p.WriteInt(kSection, "Ignore Precursor Tolerance Units", o.ignoreToleranceUnits);
  ok &= p.WriteString(kSection, "INCHIKEY", o.inchiKey);
  ok &= WriteProfileFlag(p, kSection, "Ion Mode", o.matchIonMode);
  return ok;
}

std::string GetSearchTypeName(int32_t searchType) {
  if (searchType < 0 || searchType >= static_cast<int32_t>(std::size(kSearchTypeNames))) return {};
  return kSearchTypeNames[searchType];
}

std::string DescribeSearchOptions(const SearchOptions& o, int32_t precursorMw) {
  std::string text = GetSearchTypeName(o);
  if (o.searchType >= kAlgorithmHybrid && o.searchType <= kAlgorithmMsMsInEi) {
    text += " precursor = " + std::to_string(precursorMw);
  }
  if (o.reverse) text += ", Reverse";
  if (o.penalize && (o.searchType == kAlgorithmQuick || o.searchType == kAlgorithmIdent)) text += ", Penalize";
  switch (o.presearch) {
    case kPresearchDefault: text += ", Presearch Default"; break;
    case kPresearchFast: text += ", Presearch Fast"; break;
    case kPresearchOff: text += ", Presearch Off"; break;
    case kPresearchByMw: text += ", Presearch MW=" + std::to_string(o.presearchMw); break;
    default: break;
  }
  return text;
}

void WriteSearchOptionsToStream(const SearchOptions& o, OutStream& out) {
  out.WriteInt32(o.searchType);
  WriteFlagByte(out, o.precursorMwFromSpectrum);
  out.WriteInt32(o.precursorMw);
  WriteFlagByte(out, o.reverse);
  WriteFlagByte(out, o.penalize);
  out.WriteInt32(o.presearchMw);
  out.WriteInt32(o.presearch);
  WriteFlagByte(out, o.applyLimits);
  out.WriteInt32(o.minMzMode);
  out.WriteInt32(o.minMz);
  out.WriteInt32(o.maxMzOn);
  out.WriteInt32(o.maxMz);
  out.WriteInt32(o.minAbundanceOn);
  out.WriteInt32(o.minAbundance);
  WriteFlagByte(out, o.automaticSearch);
  WriteFlagByte(out, o.autoReport);
  WriteFlagByte(out, o.returnFocus);
  out.WriteInt32(o.hitsToPrint);
  WriteFlagByte(out, o.printSpectra);
  WriteFlagByte(out, o.printStructure);
  WriteFlagByte(out, o.applyMaxLength);
  out.WriteInt32(o.maxLength);
  out.WriteInt32(o.structureSortMode);
  WriteFlagByte(out, o.matchClusters);
  WriteFlagByte(out, o.showHomologues);
  WriteFlagByte(out, o.matchRings);
  out.WriteInt32(o.weighting);
  WriteFlagByte(out, o.precursorFromSpectrum);
  WriteFlagByte(out, o.ignorePrecursor);
  out.WriteDouble(o.parentMass);
  out.WriteDouble(o.precursorTolerance);
  out.WriteDouble(o.productTolerance);
  out.WriteInt32(o.precursorToleranceUnits);
  out.WriteInt32(o.productToleranceUnits);
  WriteFlagByte(out, o.peptideScoring);
  out.WriteDouble(o.ignoreTolerance);
  out.WriteInt32(o.ignoreToleranceUnits);
  WriteFlagByte(out, o.matchIonMode);
  WriteStreamString(out, o.inchiKey);
}

void ReadSearchOptionsFromStream(SearchOptions& o, InStream& in) {
  if (!in.good()) return;
  in.ReadInt32(o.searchType);
  ReadFlagByte(in, o.precursorMwFromSpectrum);
  in.ReadInt32(o.precursorMw);
  ReadFlagByte(in, o.reverse);
  ReadFlagByte(in, o.penalize);
  in.ReadInt32(o.presearchMw);
  in.ReadInt32(o.presearch);
  ReadFlagByte(in, o.applyLimits);
  in.ReadInt32(o.minMzMode);
  in.ReadInt32(o.minMz);
  in.ReadInt32(o.maxMzOn);
  in.ReadInt32(o.maxMz);
  in.ReadInt32(o.minAbundanceOn);
  in.ReadInt32(o.minAbundance);
  ReadFlagByte(in, o.automaticSearch);
  ReadFlagByte(in, o.autoReport);
  ReadFlagByte(in, o.returnFocus);
  in.ReadInt32(o.hitsToPrint);
  ReadFlagByte(in, o.printSpectra);
  ReadFlagByte(in, o.printStructure);
  ReadFlagByte(in, o.applyMaxLength);
  in.ReadInt32(o.maxLength);
  in.ReadInt32(o.structureSortMode);
  ReadFlagByte(in, o.matchClusters);
  ReadFlagByte(in, o.showHomologues);
  ReadFlagByte(in, o.matchRings);
  in.ReadInt32(o.weighting);
  ReadFlagByte(in, o.precursorFromSpectrum);
  ReadFlagByte(in, o.ignorePrecursor);
  in.ReadDouble(o.parentMass);
  in.ReadDouble(o.precursorTolerance);
  in.ReadDouble(o.productTolerance);
  in.ReadInt32(o.precursorToleranceUnits);
  in.ReadInt32(o.productToleranceUnits);
  ReadFlagByte(in, o.peptideScoring);
  in.ReadDouble(o.ignoreTolerance);
  in.ReadInt32(o.ignoreToleranceUnits);
  ReadFlagByte(in, o.matchIonMode);
  ReadStreamString(in, o.inchiKey);
}

}  // namespace tolvan
