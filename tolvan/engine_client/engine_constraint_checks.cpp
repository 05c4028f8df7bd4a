/*
 * Asks the engine about constraint texts before a search uses them. Tags and peptide texts travel
 * inside a temporary constraint block and yield only yes or no, while mass texts travel as the
 * request text and yield a low and a high end. The kind of a peak condition picks the command for
 * its text.
 */
#include "tolvan/engine_client/engine_constraint_checks.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/engine_constraints.h"
#include "platform/codepage.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/option_text.h"

namespace tolvan {

namespace {

// Sends `command` with the text in the field of a zeroed constraint block; the byte after
// the field stays zero, so the text may take at most size - 1 bytes.
template <size_t N>
bool CheckConstraintText(std::string_view text, char (EngineConstraintBlock::*field)[N], int32_t command) {
  const std::optional<std::string> bytes = platform::Utf8ToCp1252(LineBreaksTo(text, "\r\n"));
  // The size test keeps one byte free: a field of N bytes takes at most N - 1. A zero byte within
  // the text would end it early for a reader of terminated strings.
  if (!bytes || bytes->size() >= N || bytes->find('\0') != std::string::npos) return false;
  EngineConstraintBlock block;
  std::memset(&block, 0, sizeof block);
  std::memcpy(block.*field, bytes->data(), bytes->size());
  const EngineRequestPtr request = MakeEngineRequest();
  request->constraints = &block;
  const int32_t result = CallEngine(*request, command);
  // The block is a local variable, so its address is taken out of the request once the call is
  // over.
  request->constraints = nullptr;
  return result == 0;
}

// Leaves low and high untouched unless the engine answers 0. The request holds the ends as signed
// numbers; the casts keep the bits, so -1 becomes 0xFFFFFFFF, which ConstraintsToEngineBlock takes
// as an open end.
int32_t MassRangeOf(int32_t command, std::string_view text, uint32_t& low, uint32_t& high) {
  const EngineRequestPtr request = MakeEngineRequest();
  SetRequestText(*request, text);
  const int32_t result = CallEngine(*request, command);
  if (result == 0) {
    low = static_cast<uint32_t>(request->rangeLow);
    high = static_cast<uint32_t>(request->rangeHigh);
  }
  return result;
}

}  // namespace

bool CheckTagsConstraint(std::string_view text) {
  return CheckConstraintText(text, &EngineConstraintBlock::tags, ENGINE_CHECK_TAGS_TEXT);
}

bool CheckPeptideSequence(std::string_view text) {
  return CheckConstraintText(text, &EngineConstraintBlock::peptide, ENGINE_CHECK_PEPTIDE_TEXT);
}

int32_t GetExactMassRange(const ExactMassOptions& options, uint32_t& low, uint32_t& high) {
  return MassRangeOf(ENGINE_MASS_RANGE_OF_TEXT, FormatExactMassQuery(options), low, high);
}

int32_t MassRangeCommandOf(char16_t kind) {
  switch (kind) {
    case kPeakExactMass: return ENGINE_MASS_RANGE_OF_TEXT;
    case kPeakAccurateMz: return ENGINE_MASS_RANGE_OF_MZ_TEXT;
    case kPeakAccurateLoss: return ENGINE_MASS_RANGE_OF_LOSS_TEXT;
    default: return 0;
  }
}

bool GetPeakConditionMassRange(const PeakCondition& condition, uint32_t& low, uint32_t& high) {
  const int32_t command = MassRangeCommandOf(condition.kind);
  // Kinds without a command stop here, before a request is made.
  return command != 0 && MassRangeOf(command, FormatPeakConditionQuery(condition), low, high) == 0;
}

}  // namespace tolvan
