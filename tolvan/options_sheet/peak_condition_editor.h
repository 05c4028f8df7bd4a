#pragma once
// The rules of the Any Peaks page's condition editor: the peak types with their m/z and
// intensity limits, which value kinds each offers, the check of an edited condition, the
// hint line for each field, and the checks that refuse to search nothing or too much.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tolvan/engine_client/any_peaks_options.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

enum class PeakTypeGroup { Nominal, ExactMass, AccurateMz, AccurateLoss };

struct PeakType {
  std::string_view name;
  char16_t kind;
  int32_t mzFrom, mzTo;
  int32_t intensityFrom, intensityTo;
  PeakTypeGroup group;
};

// The seven types in the order of the type list: Normal, Loss, Rank, Maxmass, ExactMass,
// AccurateMZ, AccurateLoss.
std::span<const PeakType> PeakTypes();
// The index of a kind letter in PeakTypes(), -1 for a letter that is not there.
int PeakTypeIndex(char16_t kind);
// The value kinds a group offers, in list order.
std::vector<std::string_view> ValueKindsOfGroup(PeakTypeGroup group);
// The number of characters an intensity of the type takes (3 for 100, 2 for 16).
int IntensityWidth(const PeakType& type);

// Numbers as the editor reads them: leading digits, an empty text counting as 0.
int32_t EditorNumber(std::string_view text);

// The text of the editor's three fields.
struct PeakEditorText {
  std::string mz;
  std::string from;
  std::string to;
};
enum class PeakEditorField { None, Mz, From, To };
// The first field that does not fit the type (each field is checked only when those before
// it fit); None when the condition can be taken.
PeakEditorField FirstRefusedField(const PeakType& type, const PeakEditorText& text);

// The hint line when a field gets the focus (empty when the fields before it do not fit).
// `valueKind` is the index in the value-kind list.
std::string PeakEditorHint(const PeakType& type, int32_t valueKind, PeakEditorField field, const PeakEditorText& text);

// OK on the page: error 4017 with no conditions or none required; error 4016 when more than
// 6000 spectra meet the required number of conditions. `meeting[k]`: the spectra meeting at
// least k + 1 of them (CountPeakConditionHits); without that count nothing is refused.
FieldCheck CheckAnyPeaksSearch(const AnyPeaksOptions& options, const std::vector<int32_t>& meeting);

}  // namespace tolvan
