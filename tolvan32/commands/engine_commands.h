#pragma once
// Handlers of the engine commands, one function per command, all named Cmd<Command>;
// EngineCall finds them in the table of command_table.cpp after checking that the engine is
// open. Each returns 0 or an engine error code (store/engine_errors.h).
//
// The checks at the head of a handler go through RequireLibrary (command_preamble.h).

#include <cstdint>

#include "common/engine_interface.h"

namespace tolvan32 {

// Connection and registration, library maintenance (commands_library.cpp).
int32_t CmdOpen(EngineRequest& r);
int32_t CmdClose(EngineRequest& r);
int32_t CmdRegisterLibraries(EngineRequest& r);
int32_t CmdEndRegistration(EngineRequest& r);
int32_t CmdCountSpectra(EngineRequest& r);
int32_t CmdFirstId(EngineRequest& r);
int32_t CmdLastId(EngineRequest& r);
int32_t CmdCreateLibrary(EngineRequest& r);
int32_t CmdDeleteLibrary(EngineRequest& r);
int32_t CmdQueryLibraryFiles(EngineRequest& r);
int32_t CmdCheckStructures(EngineRequest& r);

// Names (name_commands.cpp): pages of a library's names list in two sort orders, the names
// files, sort keys and the display form of names.
int32_t CmdNamesPageFromText(EngineRequest& r);      // typed text or "\r<place>"; maxHits -1 resets
int32_t CmdNamesPageFromPosition(EngineRequest& r);  // "\r<move>" from the current page's first name
int32_t CmdBuildNameIndex(EngineRequest& r);
int32_t CmdMakeNameKey(EngineRequest& r);            // key in textBuffer (slotSize + 1 bytes)
int32_t CmdConvertName(EngineRequest& r);

// Analyses of one spectrum (analysis_commands.cpp).
int32_t CmdEstimateMw(EngineRequest& r);          // the record alone: `result`
int32_t CmdEstimateMwFromHits(EngineRequest& r);  // five candidates and scores in `analysis`
int32_t CmdSubstructureScores(EngineRequest& r);  // one value per substructure of the main library's list
int32_t CmdEstimateClBr(EngineRequest& r);        // counts, presence, lines in `analysis`

// Services on a record the client holds (record_commands.cpp): the comment's fields (80 sizes
// them in record2, 79 fills record2's buffer), the ion mode (from the charge when unset) and
// the RI text.
int32_t CmdSplitTextSize(EngineRequest& r);
int32_t CmdSplitTextFill(EngineRequest& r);
int32_t CmdGetIonMode(EngineRequest& r);
int32_t CmdGetRecordText(EngineRequest& r);  // option 1: the record's RI values, one line each

// A record the client edited, reworked in place (record_processing.cpp): peaks in order and
// scaled to 999 (98), the peak texts made into peaks, option 1 keeping accurate m/z (97), the
// polarity and charge of a record with a precursor, option 1 (89), and the caption of
// record2's string list in `text` (100).
int32_t CmdNormalizeRecord(EngineRequest& r);
int32_t CmdProcessRecordA(EngineRequest& r);
int32_t CmdProcessRecordB(EngineRequest& r);
int32_t CmdGetRecordText2(EngineRequest& r);

// The index builds of the selected library (index_build_commands.cpp).
int32_t CmdBuildExactMwIndex(EngineRequest& r);
int32_t CmdBuildAccurateMzIndex(EngineRequest& r);
int32_t CmdBuildHybridIndex(EngineRequest& r);
int32_t CmdBuildInChIKeyIndex(EngineRequest& r);
int32_t CmdBuildRiIndex(EngineRequest& r);

// Spectra (commands_spectrum.cpp).
int32_t CmdReadSpectrum(EngineRequest& r);  // ENGINE_READ_SPECTRUM, ENGINE_READ_HIT, ENGINE_READ_HIT_FOR_QUERY
int32_t CmdBeginReads(EngineRequest& r);    // ENGINE_BEGIN_READS
int32_t CmdEndReads(EngineRequest& r);      // ENGINE_END_READS
int32_t CmdAddSpectrum(EngineRequest& r);
int32_t CmdDeleteSpectrum(EngineRequest& r);

// Spectrum files (import_commands.cpp): listing and reading the items of an import file,
// appending spectra to MSP and JCAMP-DX files.
int32_t CmdScanImportFile(EngineRequest& r);
int32_t CmdReadImportItem(EngineRequest& r);
int32_t CmdWriteMsp(EngineRequest& r);
int32_t CmdWriteJcamp(EngineRequest& r);

// Library spectrum searches (spectrum_search_commands.cpp).
int32_t CmdSetUpSpectrumSearch(EngineRequest& r);  // the extra score columns of a search type
int32_t CmdCompareSpectra(EngineRequest& r);
// The query record searched in every selected library, hits ranked across them.
int32_t CmdSearchSpectrum(EngineRequest& r);
// Ranks the first pass's answer again when it still holds (same query, options and
// libraries, its hits still in the block, no constraints), else searches as
// CmdSearchSpectrum does.
int32_t CmdRefineSpectrumSearch(EngineRequest& r);
// With a query record, the library search with its presearch by the MW in `text`; without
// one, every spectrum of that nominal MW in the selected libraries.
int32_t CmdSearchMw(EngineRequest& r);
// The hits of the previous command that pass the constraint block, in their order and at
// most maxHits, with every per-hit array moved in step.
int32_t CmdApplyConstraints(EngineRequest& r);

// Structures (structure_commands.cpp): the library's own structures, the temporary store,
// MOL/SD files opened as structure sources, formulas of structures and formula masses.
int32_t CmdSelectRecord(EngineRequest& r);
int32_t CmdReadStructure(EngineRequest& r);
int32_t CmdResolveStructure(EngineRequest& r);
int32_t CmdFindStructureByCas(EngineRequest& r);
int32_t CmdWriteStructure(EngineRequest& r);
int32_t CmdUpdateStructureIndexes(EngineRequest& r);
int32_t CmdOpenMolFile(EngineRequest& r);
int32_t CmdCloseMolFile(EngineRequest& r);
int32_t CmdLocateStructure(EngineRequest& r);
int32_t CmdListStructures(EngineRequest& r);
int32_t CmdStructureFromMolPath(EngineRequest& r);
int32_t CmdGetStructureName(EngineRequest& r);
int32_t CmdResetStructureSource(EngineRequest& r);
int32_t CmdProcessStructure(EngineRequest& r);
int32_t CmdReadStructurePair(EngineRequest& r);
int32_t CmdFormulaNominalMw(EngineRequest& r);

// The handler of `code`, nullptr for a command the engine does not know.
using CommandHandler = int32_t (*)(EngineRequest&);
CommandHandler HandlerOf(int32_t code);

}  // namespace tolvan32
