/*
 * Carries a spectrum's fields to and from the texts of an editor, with the checks made on the way
 * back. LoadSpectrumEditTexts and StoreSpectrumEdits are the two directions for the main fields,
 * PeakRowsOf and TakePeakRows for the peaks. The RI text is split into RiParts, checked, rebuilt
 * by BuildRIField and stored by SetRiFieldText, which also renews the numeric values.
 * StoreSpectrumEdits writes each field as it passes, so after a refusal the spectrum holds the
 * ones accepted before it.
 */
#include "tolvan/spectrum_dialogs/spectrum_edit_rules.h"

#include <algorithm>
#include <cmath>

#include "common/chem/cas_number.h"
#include "common/engine_spectrum_record.h"
#include "common/name_codec.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_processing.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/engine_client/structure_services.h"

namespace tolvan {

namespace {

// The extra field that starts with this tag holds the RI text, as in "$:29s=1200 n=1180".
constexpr std::string_view kRiTag = "$:29";
// The largest index the engine record packs (14 bits).
constexpr long kRiIndexMax = 0x3FFF;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimmedAll(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A typed text as the library stores it, or nullopt when the code page cannot hold it.
std::optional<std::string> LibraryText(std::string text) {
  EncodeNameCodes(text);
  // The check is made on the encoded form, since that is what would be stored.
  if (!IsRepresentableInAppCodePage(text)) return std::nullopt;
  return text;
}

Refusal Unsupported() { return Refusal{kMsgUnsupportedCharacters, {}}; }

// A peak text field must not carry the record's separators.
std::string OneLine(std::string_view text) {
  std::string out = TrimmedAll(text);
  // Only breaks and tabs inside the text are left after trimming; each becomes one blank, so
  // "a\tb" gives "a b".
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return out;
}

}  // namespace

std::vector<PeakRow> PeakRowsOf(const SpectrumRef& spectrum) {
  std::vector<PeakRow> rows;
  for (const PeakAnnotation& text : GetPeakTexts(spectrum)) rows.push_back({text.mz, text.abundance, text.text});
  return rows;
}

void TakePeakRows(Spectrum& spectrum, const std::vector<PeakRow>& rows) {
  // Both lists are emptied and refilled together, so one index means the same row in each.
  spectrum.Annotations.clear();
  spectrum.Peaks.clear();
  for (const PeakRow& row : rows) {
    PeakAnnotation text{OneLine(row.mz), OneLine(row.abundance), OneLine(row.annotation)};
    const double mz = ParseNumberText(text.mz).value_or(0);
    // "Tr" counts as 0, as does a text that is no number. The peak holds rounded integers while
    // the annotation keeps the typed texts: an m/z of 41.04 is stored as 41 beside "41.04".
    const double abundance = text.abundance == "Tr" ? 0 : ParseNumberText(text.abundance).value_or(0);
    spectrum.Peaks.push_back({static_cast<int32_t>(std::lround(mz)), static_cast<int32_t>(std::lround(abundance))});
    spectrum.Annotations.push_back(std::move(text));
  }
}

// Adds a row or, when the m/z is already listed, replaces that row's abundance and annotation.
// Nothing in `rows` changes on a refusal.
PeakAcceptance AcceptPeakRow(std::vector<PeakRow>& rows, std::string_view mz, std::string_view abundance,
                             std::string_view annotation) {
  PeakAcceptance result;
  const std::optional<double> mzValue = ParseNumberText(mz);
  if (!mzValue || *mzValue < 1 || *mzValue > kMaxEditMz) {
    result.refusal = Refusal{kMsgMzRange, {1, kMaxEditMz}};
    result.mzAtFault = true;
    return result;
  }
  const std::optional<double> abundanceValue = ParseNumberText(abundance);
  // Written as a negated comparison so that a NaN is refused too.
  if (!abundanceValue || !(*abundanceValue > 0)) {
    result.refusal = Refusal{kMsgAbundancePositive, {}};
    return result;
  }
  // The search relies on rows in ascending m/z and keeps them so. With rows 41 and 55, an m/z of
  // 50 stops at index 1 and is inserted there; 55 also stops at 1 but reuses the row with its m/z
  // text.
  size_t at = 0;
  while (at < rows.size() && ParseNumberText(rows[at].mz).value_or(0) < *mzValue) ++at;
  if (at == rows.size() || ParseNumberText(rows[at].mz).value_or(0) != *mzValue) {
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), PeakRow{OneLine(mz), {}, {}});
  }
  rows[at].abundance = OneLine(abundance);
  rows[at].annotation = OneLine(annotation);
  result.row = static_cast<int>(at);
  return result;
}

std::vector<std::string> SynonymBoxLines(const Spectrum& spectrum) {
  std::vector<std::string> lines = DisplaySynonyms(spectrum);
  for (const std::string& field : spectrum.ExtraFields) {
    // The RI field stays out of the box; RebuildSynonymsAndTags puts it back from the spectrum
    // itself.
    if (!StartsWith(field, kRiTag)) lines.push_back(field);
  }
  return lines;
}

void RebuildSynonymsAndTags(Spectrum& spectrum, const std::vector<std::string>& lines) {
  const int ri = FindRiTextField(spectrum);
  // Copied before ExtraFields is cleared, which would destroy it.
  const std::string riField = ri >= 0 ? spectrum.ExtraFields[static_cast<size_t>(ri)] : std::string();
  spectrum.Synonyms.clear();
  spectrum.ExtraFields.clear();
  for (const std::string& line : lines) {
    // An RI line among the given lines is ignored, so the spectrum's own field is the one that
    // survives.
    if (StartsWith(line, kRiTag)) continue;
    (StartsWith(line, "$:") ? spectrum.ExtraFields : spectrum.Synonyms).push_back(line);
  }
  // A field that is nothing but the tag is dropped. The kept one goes to the end, so its index can
  // change.
  if (riField.size() > kRiTag.size()) spectrum.ExtraFields.push_back(riField);
}

// Reads "$:29s=1200/5/12 n=1180" as s "1200" and n "1180": a value ends at its first "/". Parts
// the field does not name keep what they held, and of a repeated letter the last one counts.
void SplitRIField(std::string_view field, RiParts& parts) {
  const size_t tag = field.find(kRiTag);
  if (tag == std::string_view::npos) return;
  std::string_view rest = field.substr(tag + kRiTag.size());
  while (!rest.empty()) {
    const size_t blank = rest.find(' ');
    const std::string_view part = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    // Skips empty pieces from doubled blanks and letters without a value such as "s=". With a
    // known letter and "=" in front, a "/" can stand at position 2 at the earliest, so the length
    // computed below cannot wrap.
    if (part.size() < 3 || part[1] != '=') continue;
    std::string* value = nullptr;
    switch (part[0]) {
      case 's': value = &parts.s; break;
      case 'n': value = &parts.n; break;
      case 'p': value = &parts.p; break;
      case 'a': value = &parts.a; break;
      case 'u': value = &parts.u; break;
      default: continue;
    }
    *value = std::string(part.substr(2, part.find('/') == std::string_view::npos ? std::string_view::npos
                                                                                  : part.find('/') - 2));
  }
}

int InitialRiColumnChoice(RiParts& parts) {
  // An any-column value wins over the others; with neither a nor u the choice is the specified
  // columns, even if those are empty too.
  if (!parts.a.empty()) return kRiAnyColumn;
  if (parts.u.empty()) return kRiSpecifiedColumns;
  // "u=0" is what BuildRIField writes for no value, so it is shown as an empty one.
  if (parts.u == "0") parts.u.clear();
  return kRiUnspecifiedColumn;
}

FieldCheck CheckRiValues(RiParts& parts) {
  // Going through pointers writes the trimmed texts back into `parts`. All five are checked
  // whatever column choice is in force, and an empty one passes.
  for (std::string* value : {&parts.a, &parts.p, &parts.s, &parts.n, &parts.u}) {
    *value = Trimmed(*value);
    if (value->empty()) continue;
    const std::optional<double> number = ParseNumberText(*value);
    if (!number || *number < 0) return Refusal{kMsgPositiveOrZero, {}};
  }
  return std::nullopt;
}

std::string BuildRIField(int choice, const RiParts& parts) {
  std::string text;
  const auto add = [&text](char letter, const std::string& value) {
    if (value.empty()) return;
    text += (text.empty() ? "" : " ") + std::string(1, letter) + "=" + value;
  };
  if (choice == kRiSpecifiedColumns) {
    add('s', parts.s);
    add('n', parts.n);
    add('p', parts.p);
  } else if (choice == kRiAnyColumn) {
    add('a', parts.a);
  } else {
    add('u', parts.u);
  }
  // Without a value for the chosen kind the field becomes "$:29u=0", which RiSummary shows as
  // nothing and RiValuesOfField turns into no value.
  return std::string(kRiTag) + (text.empty() ? std::string("u=0") : text);
}

std::vector<SpectrumRiValue> RiValuesOfField(std::string_view field, const std::vector<SpectrumRiValue>& before) {
  RiParts parts;
  SplitRIField(field, parts);
  std::vector<SpectrumRiValue> values;
  const auto add = [&](int32_t column, const std::string& text) {
    const std::optional<double> number = text.empty() ? std::nullopt : ParseNumberText(text);
    if (!number) return;
    const long index = std::lround(*number);
    // The 0 of "u=0" ends here, as does an index above 16383, which would not fit in 14 bits. The
    // test follows rounding, so 0.6 passes as 1.
    if (index < 1 || index > kRiIndexMax) return;
    SpectrumRiValue value{column, static_cast<int32_t>(index), 0, 0};
    // An index the user left as it was keeps what was measured with it.
    for (const SpectrumRiValue& old : before) {
      if (old.column == column && old.index == value.index) value = old;
    }
    values.push_back(value);
  };
  // The order decides what is lost if there are too many values, since the cut at the end keeps
  // the first ones.
  add(kRiSemiStandardNonPolar, parts.s);
  add(kRiStandardNonPolar, parts.n);
  add(kRiPolar, parts.p);
  // The record knows no any-column type: such a value is one of no stated column.
  add(kRiUnspecified, parts.a);
  add(kRiUnspecified, parts.u);
  // Values the field cannot name (defined ones) stay while the record has room.
  for (const SpectrumRiValue& old : before) {
    // An old value in one of these four columns is not carried over here: if the field did not
    // give it again, it is gone.
    const bool named = old.column == kRiSemiStandardNonPolar || old.column == kRiStandardNonPolar ||
                       old.column == kRiPolar || old.column == kRiUnspecified;
    if (!named && values.size() < static_cast<size_t>(kEngineMaxRiValues)) values.push_back(old);
  }
  // The values from the field were added without a check for room.
  if (values.size() > static_cast<size_t>(kEngineMaxRiValues)) values.resize(static_cast<size_t>(kEngineMaxRiValues));
  return values;
}

void SetRiFieldText(Spectrum& spectrum, const std::string& field) {
  const int ri = FindRiTextField(spectrum);
  if (ri >= 0) {
    spectrum.ExtraFields[static_cast<size_t>(ri)] = field;
  } else {
    spectrum.ExtraFields.push_back(field);
  }
  // The old values go in as `before`, so an unchanged index keeps its other data. The text and the
  // numbers must change together, which is why both are set here.
  spectrum.RiValues = RiValuesOfField(field, spectrum.RiValues);
}

std::string RiFieldText(const Spectrum& spectrum) {
  const int ri = FindRiTextField(spectrum);
  // The stored text has priority; the numeric values serve only when there is none.
  if (ri >= 0) return spectrum.ExtraFields[static_cast<size_t>(ri)];
  std::string text;
  for (const SpectrumRiValue& value : spectrum.RiValues) {
    char letter = 0;
    switch (value.column) {
      case kRiSemiStandardNonPolar: letter = 's'; break;
      case kRiStandardNonPolar: letter = 'n'; break;
      case kRiPolar: letter = 'p'; break;
      case kRiUnspecified: letter = 'u'; break;
      // Columns without a letter cannot be written in the field and are left out.
      default: continue;
    }
    text += (text.empty() ? "" : " ") + std::string(1, letter) + "=" + std::to_string(value.index);
  }
  return text.empty() ? std::string() : std::string(kRiTag) + text;
}

std::string RiSummary(std::string_view field) {
  RiParts parts;
  SplitRIField(field, parts);
  std::string summary;
  // One kind of value is shown: u before a, and s, n and p only when both are empty. The last
  // three are joined, as in "1200; 1180".
  if (!parts.u.empty()) {
    summary = parts.u;
  } else if (!parts.a.empty()) {
    summary = parts.a;
  } else {
    for (const std::string* value : {&parts.s, &parts.n, &parts.p}) {
      if (!value->empty()) summary += (summary.empty() ? "" : "; ") + *value;
    }
  }
  return summary == "0" ? std::string() : summary;
}

bool ReplaceAllowed(bool modified, const SpectrumLocator& locator, const LibraryList& libraries) {
  return modified && !IsInBaserefLibrary(locator, libraries) && !IsInReplicateLibrary(locator, libraries) &&
         !IsInReadOnlyLibrary(locator, libraries) && IsKnownSource(locator, libraries);
}

SpectrumEditTexts LoadSpectrumEditTexts(const Spectrum& spectrum) {
  SpectrumEditTexts texts;
  texts.name = DisplayName(spectrum);
  texts.formula = spectrum.Formula;
  // A contributor, when set, takes the comment's place in the box.
  texts.comment = spectrum.Contributor.empty() ? spectrum.Comment : spectrum.Contributor;
  // A nominal mass below 1 counts as unset and is worked out from the formula.
  const int32_t mw = spectrum.NominalMW >= 1 ? spectrum.NominalMW : FormulaToNominalMass(spectrum.Formula);
  texts.mw = std::to_string(mw);
  texts.cas = spectrum.CasNumber > 0 ? chem::CasToText(spectrum.CasNumber) : std::string();
  for (const std::string& line : SynonymBoxLines(spectrum)) texts.synonyms += line + "\n";
  return texts;
}

// Checks in the order name, formula, comment, mass, CAS number, synonyms and stops at the first
// failure, naming the field. `ask` is called for a mass that disagrees with the formula and for a
// doubtful CAS number.
EditStoreResult StoreSpectrumEdits(SpectrumEditTexts& texts, Spectrum& spectrum, const YesNoQuestion& ask) {
  const auto fail = [](EditField field, FieldCheck refusal) { return EditStoreResult{field, std::move(refusal)}; };

  const std::string name = TrimmedAll(texts.name);
  if (name.empty()) return fail(EditField::Name, Refusal{kMsgNameRequired, {}});
  // Refused when no library could hold it; a name held in memory stays as typed.
  const std::optional<std::string> storedName = LibraryText(name);
  if (!storedName) return fail(EditField::Name, Unsupported());
  texts.name = name;
  const bool libraryForm = NameInLibraryForm(spectrum.Locator);
  // The encoded name is stored only where the locator calls for the library form.
  spectrum.Name = libraryForm ? *storedName : name;

  std::string formula = TrimmedAll(texts.formula);
  if (FieldCheck refused = ValidateFormulaField(formula)) return fail(EditField::Formula, refused);
  texts.formula = formula;
  spectrum.Formula = formula;

  std::string comment = TrimmedAll(texts.comment);
  for (size_t at = comment.find_first_of("\r\n"); at != std::string::npos; at = comment.find_first_of("\r\n", at)) {
    // A CR LF pair counts as one break, so "a\r\nb" becomes "a b" with a single blank.
    const size_t end = comment[at] == '\r' && at + 1 < comment.size() && comment[at + 1] == '\n' ? at + 2 : at + 1;
    comment.replace(at, end - at, " ");
  }
  // Refused as a name is when no library could hold it; kept as typed otherwise: the library
  // holds it in the code page alone, and the store into a library says what that changes.
  if (!LibraryText(comment)) return fail(EditField::Comment, Unsupported());
  spectrum.Comment = comment;
  // LoadSpectrumEditTexts prefers the contributor, so one left here would hide the comment just
  // stored.
  spectrum.Contributor.clear();

  int32_t mw = 0;
  if (!TrimmedAll(texts.mw).empty()) {
    if (FieldCheck refused = ReadIntegerField(texts.mw, mw)) return fail(EditField::Mw, refused);
  }
  // Zero passes, and an empty box gives zero. If the formula has a mass, the question below still
  // comes up.
  if (mw < 0 || mw > kMaxEditMz) return fail(EditField::Mw, Refusal{kMsgMzRange, {1, kMaxEditMz}});
  if (!formula.empty()) {
    const int32_t formulaMass = FormulaToNominalMass(formula);
    // A formula mass of 0 or less gives nothing to compare with, so no question is asked.
    if (formulaMass > 0 && formulaMass != mw &&
        !ask(FormatPrintfArgs(AppString(kAskMwInconsistent), mw, formulaMass, formula).text)) {
      // There is no refusal to show here, as the user has just answered the question; only the
      // field is named.
      return fail(EditField::Mw, std::nullopt);
    }
  }
  spectrum.NominalMW = mw;

  const std::string casText = TrimmedAll(texts.cas);
  const CasField cas = ReadCasField(casText);
  // The question stands last so that it is asked only about a number that passed the other tests.
  // Answering no is reported as an invalid CAS number.
  if (cas.refusal || (!casText.empty() && !cas.hasNumber) || cas.number < 0 ||
      (cas.askToContinue && cas.number > 0 && !ask(std::string(AppString(kAskInvalidCas))))) {
    return fail(EditField::Cas, Refusal{kMsgInvalidCas, {}});
  }
  spectrum.CasNumber = cas.number;

  std::vector<std::string> lines;
  std::string_view rest = texts.synonyms;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    // Without a further line feed `end` is npos and the line is all that remains. Trimming also
    // removes the CR of a CR LF ending.
    const std::string line = TrimmedAll(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    // A tagged field is held in the code page alone and kept as typed; a synonym as the name is.
    if (StartsWith(line, "$:")) {
      if (!IsRepresentableInAppCodePage(line)) return fail(EditField::Synonyms, Unsupported());
      lines.push_back(line);
      continue;
    }
    const std::optional<std::string> stored = LibraryText(line);
    if (!stored) return fail(EditField::Synonyms, Unsupported());
    lines.push_back(libraryForm ? *stored : line);
  }

  // The exact mass and the synonyms are written after the last check, so a refused synonym leaves
  // the old lists whole.
  spectrum.ExactMass = GetFormulaExactMass(formula);
  RebuildSynonymsAndTags(spectrum, lines);
  return {};
}

// Gives the texts as typed, trimmed but neither encoded nor checked. Tagged lines are left out,
// and line breaks inside the comment stay, unlike in StoreSpectrumEdits.
SpectrumTextsForLibrary TypedTextsForLibrary(const SpectrumEditTexts& texts) {
  SpectrumTextsForLibrary typed{TrimmedAll(texts.name), {}, TrimmedAll(texts.comment)};
  std::string_view rest = texts.synonyms;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string line = TrimmedAll(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && !StartsWith(line, "$:")) typed.synonyms.push_back(std::move(line));
  }
  return typed;
}

}  // namespace tolvan
