#pragma once
// Texts of a spectrum's fields for its information text: the extra fields with their labels,
// named fields taken out of the comment, the exact mass, a packed mass as text.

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

}  // namespace tolvan
