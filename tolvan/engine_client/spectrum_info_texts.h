#pragma once
// Texts of a spectrum's fields for its information text, plots and prints: the extra fields
// with their labels, the tandem summary, the InChIKey, named fields taken out of the comment,
// the precursor m/z and exact mass, the peaks as pairs, the retention-index lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

// The packed mass with as many decimals as it carries.
std::string FormatPackedMass(uint32_t packed);
// The exact mass when the spectrum holds one, else empty.
std::string FormatExactMass(const SpectrumRef& spectrum);

// The precursor m/z with the decimals it carries (two for the hundredths form); empty when unset.
std::string FormatPrecursorMz(const SpectrumRef& spectrum);
// The peaks as "m/z:abundance" items joined by "," (a trace peak as 0), for a web query.
std::string FormatPeakPairs(const SpectrumRef& spectrum);

// One line of a tandem spectrum's extra fields: its type, "; P " and the precursor, then
// "; CE " and the collision energy, or for a first-stage ("ms1") spectrum "; CV " and the
// in-source voltage; each energy from its first digit or point on.
std::string GetMsmsSummary(const SpectrumRef& spectrum);
// The InChIKey (extra field 28), empty when the spectrum has none.
std::string GetInChIKey(const SpectrumRef& spectrum);

// A retention-index value: the column label, the index, and except for defined values the
// deviation ("±N/A" below two values) and the number of values in parentheses.
std::string FormatRiValueText(const SpectrumRiValue& value);
// Appends one line per retention-index value of the spectrum.
void GetRiTextLines(const SpectrumRef& spectrum, std::vector<std::string>& lines);

// The labelled extra fields (numbers below 32 with a label) in order: labels and values; the
// InChIKey's value followed by "   Non-stereo". Returns the number of labels.
int GetExtraFieldLabelsAndValues(const SpectrumRef& spectrum, std::vector<std::string>& labels,
                                 std::vector<std::string>& values);

// The names of a comment-field list entry: the runs between blanks. False when there are none.
bool SplitFieldNames(std::string_view entry, std::vector<std::string>& names);
// Takes "name=value" out of `text` (at its start or after a blank; a value in double quotes
// may hold blanks) and gives the value; false, and the text unchanged, when it is not there.
bool TakeCommentField(std::string& text, std::string_view name, std::string& value);
// The fields of the list found in the spectrum's comment, each entry's group ended by an empty
// name and value, and the comment without them. True when any field was found.
bool ExtractCommentFields(const SpectrumRef& spectrum, const std::vector<std::string>& fieldList,
                          std::vector<std::string>& names, std::vector<std::string>& values, std::string& rest);
// "name:value " for each field found whose name and value are both there.
std::string CommentFieldsText(const SpectrumRef& spectrum, const std::vector<std::string>& fieldList);

}  // namespace tolvan
