#pragma once
// The formula engine: the state of one formula calculation of a calculator pane. It holds
// the request texts (a mass, a formula or an element list), the mass window read from the
// mass text, the element constraints parsed from the texts, the last isotope pattern and
// the list of candidate formulas with their masses and ring-plus-double-bond values.
// The request drivers (RunForIonList, RunForLossList, RunForIsotopeTable) tie parsing,
// enumeration and the listed values together; each request overwrites the previous one.
// An engine is used from one thread at a time; it reads the interpreter's element tables,
// which must not be replaced while a request runs on another thread. Such a request can be
// stopped from any thread through stopRequest.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chem/element_tables.h"

namespace brenzik {

// An element record copied from the table, with the element index in elname[3] and min and
// max holding the allowed atom counts of this request.
using FormulaConstraint = chem::ElementRecord;

inline constexpr int kMaxConstraints = 100;       // element lists
inline constexpr int kMaxEnumeratedElements = 30;  // elements the enumeration takes
inline constexpr int kCountBufferSize = 10000;     // 16-bit counts of candidate rows
inline constexpr int kMaxCandidates = 2000;
inline constexpr int kPatternBins = 500;
// No mass text above this is taken for a formula: the element counts it would allow do not
// fit the engine's numbers.
inline constexpr double kHighestFormulaMass = 100000;

// Request types and results of the drivers.
inline constexpr int kRequestGenerate = 1;
inline constexpr int kRequestPattern = 2;
inline constexpr int kRequestParent = 6;
inline constexpr int kResultBadInput = -1;     // unrecognised element, count above 996, too many elements
inline constexpr int kResultLossTooLarge = -5;
inline constexpr int kResultNoMemory = 4;
inline constexpr int kResultStopped = -6;     // stopRequest was set while the request ran

// The program-wide mass tolerance (ppm) used where the engine has no target mass.
struct EngineTolerance {
  double ppm = 40;
};
EngineTolerance& ProgramMassTolerance();

class FormulaEngine {
 public:
  FormulaEngine() = default;

  // Obtains the missing result buffers; returns how many could not be obtained.
  int AllocateBuffers();

  double GetTargetMass() const { return target; }
  double GetPpm() const { return ppm; }
  void SetListFlag(int value) { listFlag = value; }
  void SetPlotFlag(int value) { plotFlag = value; }
  void UpdatePpm(double value);
  double GetPpmPerUnit() const;
  // The parent mass a loss from the ion mass `ionMass` is taken from: the parent's nominal
  // mass for a unit mass (a whole number), else its exact mass, so that a loss is reckoned
  // from masses of one kind. The exact mass while the nominal one is not known.
  double LossParentMass(double ionMass) const;

  // Copies the text for a request type into `text` (only when not empty) and returns its
  // letter: 'L' (types 1, 5: listText), 'I' (2, 6, 7: formulaText), 'S' (3: formulaText),
  // 0 for other types.
  char GetRequestText(std::string& text, int requestType) const;

  // Reads massText into the window (target, low, high, decimals, ppm). Returns the mass read,
  // or `fallback` when `active` is 0 or the text does not begin with a non-zero integer.
  double SetMassWindow(double fallback, int active);
  int SetMassWindowInt(int fallback, int active);

  // Constraint parsers; see formula_engine.cpp for the grammars. They clear `out`. An
  // unrecognised symbol writes `message` and gives 0 (ParseElementList: -1).
  int ParseConstraint(std::vector<FormulaConstraint>& out, std::string_view text);
  int ParseRangeFormula(std::vector<FormulaConstraint>& out, std::string_view text, bool keepNobleGases);
  int ParseElementList(std::vector<FormulaConstraint>& out, double mass, std::string_view text, char letter);
  int ParseElementListInt(std::vector<FormulaConstraint>& out, int mass, std::string_view text, char letter);
  int ParseFormulaForMass(std::vector<FormulaConstraint>& out, double mass, std::string_view text, char letter,
                          bool keepNobleGases);
  int ParseFormulaForMassInt(std::vector<FormulaConstraint>& out, int mass, std::string_view text, char letter,
                             bool keepNobleGases);

  // The formula of candidate `row` of `rows` (elementCount counts each); false when empty.
  static bool FormatFormula(const int16_t* rows, int elementCount, const std::vector<FormulaConstraint>& constraints,
                            int row, std::string& text);
  // The formula of the candidate at `position` of `order` in resultText; nullptr when there
  // is none.
  const char* GetResultFormula(int position);

  // Request drivers; see formula_requests.cpp.
  int RunForIonList(int requestType);
  int RunForLossList(int requestType);
  int RunForIsotopeTable(int requestType);

  // Asks for a table of isotopes (nullopt: cancelled) and imports it into the interpreter's
  // tables (see isotope_table_import.h). 1 imported, 0 failed, -1 cancelled.
  int RunIsotopeTableImport(const std::function<std::optional<std::filesystem::path>()>& askForFile);

  // Ring-plus-double-bond values, doubled and shifted (RDB = V / 2 + 1), of a candidate row.
  int RdbValue(const int16_t* row, const std::vector<FormulaConstraint>& constraints) const;
  static int RdbHigh(const int16_t* row, const std::vector<FormulaConstraint>& constraints);
  static int RdbLow(const int16_t* row, const std::vector<FormulaConstraint>& constraints);

  // Enumerations over `constraints` (e0 fastest) into `buffer` (rows of constraints.size()
  // counts). Return the number of candidates stored; -2 when the work row is missing.
  int RunExactEnumeration(double targetMass, const std::vector<FormulaConstraint>& constraints, std::vector<int16_t>& buffer);
  int RunIsotopeSearchEnumeration(double targetMass, const std::vector<FormulaConstraint>& constraints,
                                  std::vector<int16_t>& buffer);
  int RunNominalEnumeration(int nominalTarget, const std::vector<FormulaConstraint>& constraints,
                            std::vector<int16_t>& buffer);

  // The mass listed for a candidate: its exact mass, or the mean mass of its tallest isotope
  // bin (-1 when it has none).
  enum class ListedMass { kExact, kTallestIsotope };
  // Listed values of `count` rows: rdb, rdbHigh, rdbLow and the mass. 0 when a V below -3
  // was met.
  int CheckFormulaResults(const std::vector<int16_t>& rows, int count, const std::vector<FormulaConstraint>& constraints,
                          ListedMass mass);

  // Takes the request texts, the mass window, the modes and the candidate list of a
  // generation request that ran on a copy of this engine; the isotope pattern, the masses of
  // the last pattern request and the table name stay this engine's.
  void TakeCandidates(const FormulaEngine& search);

  // Sets valenceFlags for `constraints` in their order: 1 for O and for elements with two
  // valences.
  void SetValenceFlags(const std::vector<FormulaConstraint>& constraints);

  // ---- the record ----
  uint8_t usePpm = 1;
  int32_t listFlag = 0;
  int32_t plotFlag = 0;
  double massOffset = 0;
  int32_t elementMode = 0;
  int32_t lossMode = 0;
  int32_t raiseZeroMinimum = 0;
  int32_t status = 0;
  int32_t formulaCount = 0;
  int32_t elementCount = 0;
  double precision = 1e-8;
  std::string tableName = "Default Isotope Table";
  std::string message;
  int32_t storedCount = 0;
  int32_t partialList = 0;
  std::string listText, massText, formulaText, resultText;
  int32_t valenceFlags[kMaxEnumeratedElements] = {};
  std::vector<int16_t> counts;
  std::vector<int32_t> rdb, rdbHigh, rdbLow, order;
  std::vector<double> masses;
  std::vector<double> abundance = std::vector<double>(kPatternBins);
  std::vector<double> patternMass = std::vector<double>(kPatternBins);
  std::vector<int32_t> peakIndex = std::vector<int32_t>(kPatternBins);
  int32_t peakCount = 0;
  int32_t patternKind = 2;  // 0 nominal pattern, otherwise exact; 2 also takes the masses from it
  int32_t offset = 0;
  int32_t shift = 0;
  double meanDefect = 0;
  int32_t meanDefectRounded = 0;
  double thresholdBase = 100;
  double parentMass = 0;
  double parentNominalMass = 0;  // 0 until a parent request
  double nominalMass = 0;
  double exactMass = 0;
  double averageMass = 0;
  int32_t parentElementCount = 0;
  std::vector<FormulaConstraint> elements;
  std::vector<FormulaConstraint> parentElements;
  int32_t decimals = 0;
  double target = 1.0, low = 1.0, high = 1.0;
  double isotopeSearchTarget = 1.0;
  double ppm = 1.0;
  // Called with 2 every 50 stored nominal candidates and with 3 at the end of an enumeration.
  std::function<void(int)> searchHook;
  // When set (from any thread), the running enumeration ends soon and the request returns
  // kResultStopped with nothing listed. Not owned; may be null.
  const std::atomic<bool>* stopRequest = nullptr;
  bool StopRequested() const { return stopRequest != nullptr && stopRequest->load(std::memory_order_relaxed); }

 private:
  double ReadMassWindow(double fallback, int active, bool& found);
  int ParseTokens(std::vector<FormulaConstraint>& out, std::string_view text, int hydrogenMax, bool limitLength);
  int GenerationRequest(int kind);
  // Why no formula of `constraints` can fall into the mass window; nullopt when one may.
  std::optional<std::string> WindowOutOfReach(const std::vector<FormulaConstraint>& constraints, bool nominalMasses) const;
  int PatternRequest(bool integerMasses);
  int ParentRequest();
  bool AcceptRow(const int16_t* row, const std::vector<FormulaConstraint>& constraints) const;
  int StoreRow(const int16_t* row, int n, std::vector<int16_t>& buffer);
  void EndEnumeration(int result);

  int candidateLimit_ = 0;
};

}  // namespace brenzik
