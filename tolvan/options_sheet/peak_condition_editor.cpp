/*
 * Holds the rules for editing one peak condition and for starting a search with the finished list.
 * A table gives each peak type its limits and group; the group decides how the mass field is
 * checked and which value kinds are offered. FirstRefusedField tests the fields from left to
 * right, and PeakEditorHint uses its answer to stay silent while an earlier field is still wrong.
 */
#include "tolvan/options_sheet/peak_condition_editor.h"

#include <cctype>
#include <string>

#include "tolvan/base/printf_format.h"

namespace tolvan {

namespace {

constexpr PeakType kTypes[] = {
    {"Normal", kPeakNormal, 1, 2000, 1, 100, PeakTypeGroup::Nominal},
    {"Loss", kPeakLoss, 0, 64, 1, 100, PeakTypeGroup::Nominal},
    {"Rank", kPeakRank, 1, 2000, 1, 16, PeakTypeGroup::Nominal},
    {"Maxmass", kPeakMaxMass, 1, 2000, 1, 100, PeakTypeGroup::Nominal},
    {"ExactMass", kPeakExactMass, 1, 2000, 0, 100, PeakTypeGroup::ExactMass},
    {"AccurateMZ", kPeakAccurateMz, 1, 2000, 0, 100, PeakTypeGroup::AccurateMz},
    {"AccurateLoss", kPeakAccurateLoss, 1, 2000, 0, 100, PeakTypeGroup::AccurateLoss},
};

constexpr unsigned kNothingToSearch = 4017;
constexpr unsigned kTooManyHits = 4016;
constexpr int64_t kMostHits = 6000;

// valueKind is a position in the list from ValueKindsOfGroup, so "formula" is 2 in one group and 3
// in the other. Reordering those lists means changing these numbers too.
bool IsFormulaKind(const PeakType& type, int32_t valueKind) {
  return (type.group == PeakTypeGroup::ExactMass && valueKind == 2) ||
         (type.group == PeakTypeGroup::AccurateMz && valueKind == 3);
}

}  // namespace

std::span<const PeakType> PeakTypes() { return kTypes; }

int PeakTypeIndex(char16_t kind) {
  for (size_t i = 0; i < std::size(kTypes); ++i) {
    if (kTypes[i].kind == kind) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string_view> ValueKindsOfGroup(PeakTypeGroup group) {
  switch (group) {
    case PeakTypeGroup::Nominal: return {"m/z"};
    case PeakTypeGroup::ExactMass: return {"mass", "m/z", "formula"};
    case PeakTypeGroup::AccurateMz: return {"m/z (+)", "m/z (-)", "mass", "formula"};
    case PeakTypeGroup::AccurateLoss: return {"loss", "formula"};
  }
  return {};
}

int IntensityWidth(const PeakType& type) { return static_cast<int>(std::to_string(type.intensityTo).size()); }

// Unlike ParseIntegerText this does not refuse: reading ends at the first character that is no
// digit, so "12.7" gives 12 and "abc" gives 0.
int32_t EditorNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 1000000000; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return static_cast<int32_t>(negative ? -value : value);
}

PeakEditorField FirstRefusedField(const PeakType& type, const PeakEditorText& text) {
  // Only nominal types compare the mass with the table's limits. The other groups may hold a
  // formula, so their text just has to be more than blanks.
  if (type.group == PeakTypeGroup::Nominal) {
    const int32_t mz = EditorNumber(text.mz);
    if (mz < type.mzFrom || mz > type.mzTo) return PeakEditorField::Mz;
  } else if (Trimmed(text.mz).empty()) {
    return PeakEditorField::Mz;
  }
  const int32_t from = EditorNumber(text.from);
  if (from < type.intensityFrom || from > type.intensityTo) return PeakEditorField::From;
  const int32_t to = EditorNumber(text.to);
  // The upper intensity may equal the lower one but not lie below it. For Rank with 5 as the
  // start, 5 to 16 is accepted and 4 is refused.
  if (to < from || to > type.intensityTo) return PeakEditorField::To;
  return PeakEditorField::None;
}

std::string PeakEditorHint(const PeakType& type, int32_t valueKind, PeakEditorField field, const PeakEditorText& text) {
  const bool rank = type.kind == kPeakRank;
  const PeakEditorField refused = FirstRefusedField(type, text);
  switch (field) {
    case PeakEditorField::Mz:
      if (IsFormulaKind(type, valueKind)) return "Enter chemical formula";
      return FormatPrintfArgs("Enter mass between %d and %d", type.mzFrom, type.mzTo).text;
    case PeakEditorField::From:
      if (refused == PeakEditorField::Mz) return {};
      if (rank) return FormatPrintfArgs("Enter Rank (%d=largest) to %d", type.intensityFrom, type.intensityTo).text;
      return FormatPrintfArgs("Enter between %d%% and %d%% of base peak", type.intensityFrom, type.intensityTo).text;
    case PeakEditorField::To: {
      if (refused == PeakEditorField::Mz || refused == PeakEditorField::From) return {};
      // The hint starts from the number typed in the From field, not the type's own minimum: with
      // 20 there, a Normal peak reads "Enter between 20% and 100% of base peak".
      const int32_t from = EditorNumber(text.from);
      if (rank) return FormatPrintfArgs("Enter Rank from %d to %d", from, type.intensityTo).text;
      return FormatPrintfArgs("Enter between %d%% and %d%% of base peak", from, type.intensityTo).text;
    }
    case PeakEditorField::None: break;
  }
  return {};
}

FieldCheck CheckAnyPeaksSearch(const AnyPeaksOptions& options, const std::vector<int32_t>& meeting) {
  const int32_t required = options.minMatched;
  if (options.conditions.empty() || required <= 0) return Refusal{kNothingToSearch, {}};
  // This has to come before the indexing below; an empty or short count list ends here and lets
  // the search go ahead.
  if (static_cast<size_t>(required) > meeting.size()) return std::nullopt;
  // Index k stands for k + 1 conditions, so three required conditions read meeting[2]. Exactly
  // 6000 spectra still pass.
  if (meeting[static_cast<size_t>(required - 1)] > kMostHits) return Refusal{kTooManyHits, {}};
  return std::nullopt;
}

}  // namespace tolvan
