// The one table of the engine's commands and their handlers.

#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/lookup_commands.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

// The client tells a cancelled command from a failed one by this code.
static_assert(kEngineCancelled == kEngineStoppedByCancel);

namespace {

// A row ties one command code to the function that carries it out. It holds nothing else, so a
// check such as whether the engine is open is left to Dispatch in engine_call.cpp, and the check
// of a request's fields to the handler.
struct Command {
  // EngineCall refuses a request whose own code field differs from the code it was called with, so
  // a handler that serves several codes can tell them apart by the request.
  int32_t code;
  // A plain function pointer, so a handler has no object behind it and gets its input through the
  // request. It must not be null in a row, because a null result of the lookup is read as an
  // unknown command.
  CommandHandler run;
};

// Rows may stand in whatever order, since the lookup compares codes and ignores positions. A code
// belongs here once: of two rows with the same code the first would win and the second would never
// be reached. A handler may stand in several rows, as CmdReadSpectrum does for three codes and
// CmdFindCas for two. A handler that is declared but has no row still compiles, yet its command is
// answered with kEngineUnknownCommand.
constexpr Command kCommands[] = {
    {ENGINE_OPEN, CmdOpen},
    {ENGINE_CLOSE, CmdClose},
    {ENGINE_REGISTER_LIBRARIES, CmdRegisterLibraries},
    {ENGINE_END_REGISTRATION, CmdEndRegistration},
    {ENGINE_COUNT_SPECTRA, CmdCountSpectra},
    {ENGINE_GET_FIRST_ID, CmdFirstId},
    {ENGINE_GET_LAST_ID, CmdLastId},
    {ENGINE_CREATE_LIBRARY, CmdCreateLibrary},
    {ENGINE_DELETE_LIBRARY, CmdDeleteLibrary},
    {ENGINE_QUERY_LIBRARY_FILES, CmdQueryLibraryFiles},
    {ENGINE_CHECK_STRUCTURES, CmdCheckStructures},
    {ENGINE_CONVERT_NAME, CmdConvertName},
    {ENGINE_NAMES_PAGE_FROM_TEXT, CmdNamesPageFromText},
    {ENGINE_NAMES_PAGE_FROM_POSITION, CmdNamesPageFromPosition},
    {ENGINE_BUILD_NAME_INDEX, CmdBuildNameIndex},
    {ENGINE_BUILD_EXACT_MW_INDEX, CmdBuildExactMwIndex},
    {ENGINE_BUILD_ACCURATE_MZ_INDEX, CmdBuildAccurateMzIndex},
    {ENGINE_BUILD_HYBRID_INDEX, CmdBuildHybridIndex},
    {ENGINE_BUILD_INCHIKEY_INDEX, CmdBuildInChIKeyIndex},
    {ENGINE_BUILD_RI_INDEX, CmdBuildRiIndex},
    {ENGINE_MAKE_NAME_KEY, CmdMakeNameKey},
    {ENGINE_ESTIMATE_MW, CmdEstimateMw},
    {ENGINE_ESTIMATE_MW_FROM_HITS, CmdEstimateMwFromHits},
    {ENGINE_ESTIMATE_CL_BR, CmdEstimateClBr},
    {ENGINE_SUBSTRUCTURE_SCORES, CmdSubstructureScores},
    {ENGINE_SPLIT_TEXT_SIZE, CmdSplitTextSize},
    {ENGINE_SPLIT_TEXT_FILL, CmdSplitTextFill},
    {ENGINE_GET_ION_MODE, CmdGetIonMode},
    {ENGINE_GET_RECORD_TEXT, CmdGetRecordText},
    {ENGINE_GET_RI_VALUE, CmdGetRiValue},
    {ENGINE_GET_RECORD_TEXT2, CmdGetRecordText2},
    {ENGINE_NORMALIZE_RECORD, CmdNormalizeRecord},
    {ENGINE_PROCESS_RECORD_A, CmdProcessRecordA},
    {ENGINE_PROCESS_RECORD_B, CmdProcessRecordB},
    {ENGINE_READ_SPECTRUM, CmdReadSpectrum},
    {ENGINE_READ_HIT, CmdReadSpectrum},
    {ENGINE_READ_HIT_FOR_QUERY, CmdReadSpectrum},
    {ENGINE_BEGIN_READS, CmdBeginReads},
    {ENGINE_END_READS, CmdEndReads},
    {ENGINE_ADD_SPECTRUM, CmdAddSpectrum},
    {ENGINE_DELETE_SPECTRUM, CmdDeleteSpectrum},
    {ENGINE_SCAN_IMPORT_FILE, CmdScanImportFile},
    {ENGINE_READ_IMPORT_ITEM, CmdReadImportItem},
    {ENGINE_WRITE_MSP, CmdWriteMsp},
    {ENGINE_WRITE_JCAMP, CmdWriteJcamp},
    {ENGINE_SEARCH_SPECTRUM_SETUP, CmdSetUpSpectrumSearch},
    {ENGINE_COMPARE_SPECTRA, CmdCompareSpectra},
    {ENGINE_SEARCH_SPECTRUM, CmdSearchSpectrum},
    {ENGINE_SEARCH_SPECTRUM_REFINE, CmdRefineSpectrumSearch},
    {ENGINE_SEARCH_MW, CmdSearchMw},
    {ENGINE_APPLY_CONSTRAINTS, CmdApplyConstraints},
    {ENGINE_FIND_BY_ID, CmdFindById},
    {ENGINE_LIST_SEQUENTIAL, CmdListSequential},
    {ENGINE_FIND_CAS_ONE_LIBRARY, CmdFindCas},
    {ENGINE_SEARCH_CAS, CmdFindCas},
    {ENGINE_FIND_BY_REGISTRY_NUMBER, CmdFindByRegistryNumber},
    {ENGINE_SEARCH_FORMULA, CmdSearchFormula},
    {ENGINE_SEARCH_EXACT_MASS, CmdSearchExactMass},
    {ENGINE_SEARCH_PRECURSOR, CmdSearchPrecursor},
    {ENGINE_MASS_RANGE_OF_TEXT, CmdMassRangeOfText},
    {ENGINE_MASS_RANGE_OF_MZ_TEXT, CmdMassRangeOfMzText},
    {ENGINE_MASS_RANGE_OF_LOSS_TEXT, CmdMassRangeOfLossText},
    {ENGINE_CHECK_TAGS_TEXT, CmdCheckTagsText},
    {ENGINE_CHECK_PEPTIDE_TEXT, CmdCheckPeptideText},
    {ENGINE_ANYPEAKS_BEGIN, CmdAnyPeaksBegin},
    {ENGINE_ANYPEAKS_ADD, CmdAnyPeaksAdd},
    {ENGINE_ANYPEAKS_RUN, CmdAnyPeaksRun},
    {ENGINE_ANYPEAKS_END, CmdAnyPeaksEnd},
    // Structures.
    {ENGINE_SELECT_RECORD, CmdSelectRecord},
    {ENGINE_READ_STRUCTURE, CmdReadStructure},
    {ENGINE_RESOLVE_STRUCTURE, CmdResolveStructure},
    {ENGINE_FIND_STRUCTURE_BY_CAS, CmdFindStructureByCas},
    {ENGINE_WRITE_STRUCTURE, CmdWriteStructure},
    {ENGINE_UPDATE_STRUCTURE_INDEXES, CmdUpdateStructureIndexes},
    {ENGINE_OPEN_MOL_FILE, CmdOpenMolFile},
    {ENGINE_CLOSE_MOL_FILE, CmdCloseMolFile},
    {ENGINE_LOCATE_STRUCTURE, CmdLocateStructure},
    {ENGINE_LIST_STRUCTURES, CmdListStructures},
    {ENGINE_STRUCTURE_FROM_MOL_PATH, CmdStructureFromMolPath},
    {ENGINE_GET_STRUCTURE_NAME, CmdGetStructureName},
    {ENGINE_RESET_STRUCTURE_SOURCE, CmdResetStructureSource},
    {ENGINE_PROCESS_STRUCTURE, CmdProcessStructure},
    {ENGINE_READ_STRUCTURE_PAIR, CmdReadStructurePair},
    {ENGINE_FORMULA_NOMINAL_MW, CmdFormulaNominalMw},
};

}  // namespace

// Dispatch asks for the handler before it looks at the engine's state, so an unknown code gives
// the same error whether the engine is open or not, and leaves held reads as they are.
CommandHandler HandlerOf(int32_t code) {
  for (const Command& c : kCommands) {
    if (c.code == code) return c.run;
  }
  // Dispatch turns this into kEngineUnknownCommand; a caller must test for it before calling
  // through the pointer.
  return nullptr;
}

}  // namespace tolvan32
