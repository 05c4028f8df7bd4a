#pragma once
// The fields that MSP header lines, SD data items and JCAMP-DX labels carry, under one
// table of keys: "Precursor_type", "PRECURSOR TYPE" and "##$PRECURSOR TYPE" are the same
// field. Applying a key and its value to an ImportedSpectrum is shared by every reader, and
// the writers take their key names from here.

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/formats/imported_spectrum.h"

namespace formats {

enum class FieldKey {
  kUnknown,
  kName,
  kSynonym,
  kFormula,
  kNominalMW,
  kExactMass,
  kCasNumber,
  kRegistryNumber,
  kDbNumber,
  kComment,
  kContributor,
  kNumPeaks,
  kPrecursorMz,
  kIonMode,
  kCharge,
  kRetentionIndex,
  kPeaks,        // an SD data item that holds the peaks
  kExtraField,   // a "$:NN" extra field without a meaning of its own in the import
};

struct FieldKeyInfo {
  FieldKey key = FieldKey::kUnknown;
  int field = -1;  // extra-field number, where the key is stored as one
};

// Upper-case letters and digits of a key: "Related_CAS#" -> "RELATEDCAS".
std::string NormaliseKey(std::string_view key);
FieldKeyInfo LookUpFieldKey(std::string_view key);

// The MSP key under which an extra field is written; nullptr for numbers without one
// (those are written as "Synon: $:NN...").
const char* MspKeyOfField(int field);

// What a reader collects besides the spectrum while it goes through an item's fields.
struct HeaderState {
  std::string commentText;
  std::vector<std::string> unknownItems;  // "key=value" of fields the table does not know
  std::optional<int64_t> declaredPeaks;   // "Num Peaks"
  bool haveRegistryNumber = false;
  // The extra-field numbers given so far (0..99): answers "is this field there" without a
  // scan of the spectrum's fields for every comment item.
  std::bitset<100> extraFieldsGiven;
};

// Applies one field. Values are trimmed here.
void ApplyField(ImportedSpectrum& s, HeaderState& state, std::string_view key, std::string_view value);
// The same for a key looked up already (LookUpFieldKey(key) gave `info`).
void ApplyField(ImportedSpectrum& s, HeaderState& state, const FieldKeyInfo& info, std::string_view key,
                std::string_view value);
// After the last field: builds the comment, takes fields given only as comment items and
// derives ion mode and charge from the precursor type.
void FinishFields(ImportedSpectrum& s, HeaderState& state);

// Field parsers, exposed for the writers' round trips and for tests.
// "50-00-0" -> 50000; 0 when the text is not a CAS number with a correct check digit.
int32_t ParseCasNumber(std::string_view text);
std::string FormatCasNumber(int32_t cas);  // 50000 -> "50-00-0"
// The charge of a precursor type: "[M+H]+" 1, "[M-2H]2-" -2, "[M]+" 1; 0 when none shows.
int ChargeOfPrecursorType(std::string_view type);
bool ParseRetentionIndexText(std::string_view text, std::vector<ImportedRiValue>& out);
std::optional<double> LeadingNumber(std::string_view text);  // the first number in a text
std::string_view Trim(std::string_view s);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace formats
