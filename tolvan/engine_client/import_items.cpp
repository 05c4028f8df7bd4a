#include "tolvan/engine_client/import_items.h"

#include "tolvan/engine_client/engine_analysis_commands.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_readable_path.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_record.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/structure_services.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tolvan {

int32_t ScanImportFile(SearchContext& context, const std::string& sourcePath, std::vector<ImportFileItem>& items) {
  items.clear();
  if (!context.engineReady) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  const std::optional<std::string> source = EngineReadablePath(sourcePath, context.workFolder);
  if (!source) return 0;
  const std::string listFile = (context.workFolder / kImportListFile).string();
  return EngineScanImportFile(listFile, *request, *source, items, sourcePath);
}

bool ReadImportedSpectrum(SearchContext& context, const std::string& path, const ImportFileItem& item,
                          const CImpExpSpect& options, bool addToMemory, SpectrumRef& spectrum) {
  spectrum = SpectrumRef();
  if (!context.engineReady) return false;
  const std::optional<std::string> source = EngineReadablePath(path, context.workFolder);
  if (!source) return false;
  EngineRecordHolder holder(kStringListBufferSize);
  EngineRequestPtr request = MakeEngineRequest();
  if (!EngineReadImportItem(*request, holder.record(), *source, item.number, options)) return false;
  SpectrumRef read;
  SpectrumFromEngineRecord(read.Mutable(), holder.record());
  // The record holds the name in the library's code page and form; the list, as written.
  read.Mutable().Name = item.name;
  if (addToMemory) AddMemorySpectrum(read, context, kLocatorImported);
  spectrum = read;
  return true;
}

bool SpectrumFromMolItem(SearchContext& context, EngineFileHandle* file, int32_t item, SpectrumRef& spectrum,
                         const std::optional<std::string>& givenName) {
  spectrum = SpectrumRef();
  if (!context.engineReady || file == nullptr) return false;
  MoleculeRef structure;
  if (!ReadStructureFromMolFile(item, structure, file)) return false;
  const std::string name = [&] {
    if (givenName) return *givenName;
    int32_t position = item;
    std::vector<StructureListEntry> entries;
    const std::string all;
    return ListMolFileItems(file, 1, &all, position, entries) == 1 ? entries[0].name : std::string();
  }();
  StructureLocator locator{item, kStructureSourceFileItem, -1};
  if (!StoreStructureInTemp(locator, file, name, "")) return false;
  SpectrumRef made;
  made.Mutable();
  SetSpectrumStructure(made, locator, structure);
  std::string formula;
  int32_t mw = 0;
  GetStructureFormula(structure, formula, mw);
  SetSpectrumNameFormulaMW(made, name, formula, mw);
  AddMemorySpectrum(made, context, kLocatorImported);
  spectrum = made;
  return true;
}

// Formats 3 and 4: the spectrum's structure through the engine's structure writer, by its
// locator when the engine holds it, else as the record of the spectrum's Molecule.
static bool ExportStructure(const SpectrumRef& spectrum, const std::string& path) {
  const Spectrum& s = spectrum.get();
  if (s.Structure.empty()) return false;
  EngineRequestPtr request = MakeEngineRequest();
  StructureLocator locator = s.StructureLocator;
  const bool held = locator.source != 0 && locator.source != kStructureSourceFileItem &&
                    locator.source != kStructureSourceRequest;
  if (held) return EngineWriteStructureByLocator(*request, path, s.Name, "", locator);
  StructureRecord record;
  std::memset(&record, 0, sizeof record);
  if (!MoleculeToStructureRecord(s.Structure.molecule(), record)) return false;
  return EngineWriteStructureRecord(*request, record, path, s.Name, "", locator);
}

bool ExportSpectrum(SearchContext& context, const SpectrumRef& spectrum, bool withStrings, const std::string& path,
                    int format) {
  if (!context.engineReady) return false;
  if (format == kExportMol || format == kExportSdf) return ExportStructure(spectrum, path);
  if (format != kExportMsp && format != kExportJcamp) return false;
  const int8_t library = spectrum->Locator.library;
  const bool reference = library >= 0 && library < context.libraries.size() &&
                         (context.libraries.record(library).kind & (kLibraryKindMain | kLibraryKindReplicate)) != 0;
  // A reference spectrum goes with ten strings at most, but never without a tagged field of
  // its own: they come first in the list.
  const int stringLimit =
      withStrings && reference ? std::max(10, static_cast<int>(spectrum->ExtraFields.size())) : -1;
  EngineRecordHolder holder(kStringListBufferSize);
  // The file holds the record as a library would: a name and synonyms held in memory go in
  // the library form, so that a library built from the file holds what Add to library stores.
  Spectrum written = spectrum.get();
  PutIntoLibraryForm(written);
  if (SpectrumToEngineRecord(written, holder.record(), stringLimit) != kSpectrumRecordOk) {
    return false;
  }
  EngineRequestPtr request = MakeEngineRequest();
  return EngineExportRecord(*request, format == kExportMsp, holder.record(), path);
}

int ExportSpectra(SearchContext& context, const std::string& path, const std::vector<SpectrumLocator>& locators,
                  int format, bool withSynonyms) {
  if (path.empty()) return 0;
  int exported = 0;
  for (const SpectrumLocator& locator : locators) {
    SpectrumRef spectrum;
    ReadSpectrumOptions options;
    // The string list carries the tagged fields ("$:NN") beside the synonyms: it is read
    // whether or not the synonyms are wanted, and only they are left out.
    options.synonyms = format != kExportMol;
    options.structure = format == kExportMol || format == kExportSdf;
    if (!ReadSpectrum(context, locator, spectrum, options)) continue;
    if (!withSynonyms && !spectrum->Synonyms.empty()) spectrum.Mutable().Synonyms.clear();
    if (ExportSpectrum(context, spectrum, format != kExportMol, path, format)) ++exported;
    if (format == kExportMol && exported > 0) break;
  }
  return exported;
}

bool GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef& query,
                           const std::vector<SpectrumLocator>& hits, const std::vector<int32_t>& match,
                           const std::vector<int32_t>& reverse) {
  EngineRecordHolder holder;
  if (SpectrumToEngineRecord(query.get(), holder.record()) != kSpectrumRecordOk) return false;
  EngineRequestPtr request = MakeEngineRequest();
  std::array<int32_t, kSubstructureValueCount> scores{};
  if (!EngineSubstructureScores(*request, holder.record(), match, reverse, hits, scores)) return false;
  values.resize(kSubstructureValueCount);
  for (int i = 0; i < kSubstructureValueCount; ++i) values[static_cast<size_t>(i)] = {scores[static_cast<size_t>(i)], i};
  return true;
}

}  // namespace tolvan
