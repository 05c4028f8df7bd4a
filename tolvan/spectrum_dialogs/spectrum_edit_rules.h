#pragma once
// What the "Spectrum Information" dialog does with its fields, without a window: the peak
// rows kept in m/z order, the synonym box with the tagged fields, the retention-index
// summary, when "Replace" may be used, and the store of every edited field in its order of
// checks, each refusal with the message that says why.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

class LibraryList;

inline constexpr unsigned kMsgUnsupportedCharacters = 132;
inline constexpr unsigned kMsgMzRange = 4004;
inline constexpr unsigned kMsgInvalidCas = 4014;
inline constexpr unsigned kMsgNameRequired = 4035;
inline constexpr unsigned kMsgAbundancePositive = 4036;
inline constexpr unsigned kMsgPeakRequired = 4037;
inline constexpr unsigned kAskMwInconsistent = 4211;
inline constexpr int32_t kMaxEditMz = 2000;

struct PeakRow {
  std::string mz;
  std::string abundance;
  std::string annotation;
  bool operator==(const PeakRow&) const = default;
};

// The rows of a spectrum's peak texts ("Tr" for a zero abundance).
std::vector<PeakRow> PeakRowsOf(const SpectrumRef& spectrum);
// The rows as the spectrum's peak annotations (the texts the engine turns into peaks).
void TakePeakRows(Spectrum& spectrum, const std::vector<PeakRow>& rows);

// The peak editor's Accept: m/z 1..2000 (else 4004, the m/z field is at fault), abundance
// above 0 (else 4036). An m/z already listed keeps its row and text; another is inserted
// before the first row of a larger m/z or appended. `row` is the row stored.
struct PeakAcceptance {
  FieldCheck refusal;
  bool mzAtFault = false;
  int row = -1;
};
PeakAcceptance AcceptPeakRow(std::vector<PeakRow>& rows, std::string_view mz, std::string_view abundance,
                             std::string_view annotation);

// The synonym box: the synonyms as the user reads them (a library spectrum's decoded), then
// every tagged field but the retention-index one, as held.
std::vector<std::string> SynonymBoxLines(const Spectrum& spectrum);
// Back from the box's lines (synonyms in the spectrum's form): a "$:29" line is dropped, another "$:" line becomes a
// tagged field, any other line a synonym; the retention-index field the spectrum held
// before is kept, last.
void RebuildSynonymsAndTags(Spectrum& spectrum, const std::vector<std::string>& lines);

// The values of a retention-index field ("$:29" then "s=", "n=", "p=", "a=", "u=" parts; a
// value ends at "/"). A letter that does not occur leaves its value as it was.
struct RiParts {
  std::string s, n, p, a, u;
};
void SplitRIField(std::string_view field, RiParts& parts);
// The column types the retention-index editor offers, in its drop list's order.
enum RiColumnChoice { kRiSpecifiedColumns = 0, kRiAnyColumn = 1, kRiUnspecifiedColumn = 2 };
// The choice the editor opens on: any column when there is an "a" value, else unspecified
// when there is a "u" value (a "u" of "0" then shows as an empty field), else the specified
// column types.
int InitialRiColumnChoice(RiParts& parts);
// Each value typed must be empty or a number not below 0 (else 738); the values are kept
// without the blanks around them, as a blank would end the part in the field.
FieldCheck CheckRiValues(RiParts& parts);
// The field for the choice: "$:29" and the non-empty parts it covers ("s=", "n=", "p=" in
// that order; "a="; "u="), one blank between them; "$:29u=0" when there are none.
std::string BuildRIField(int choice, const RiParts& parts);
// The retention indices a field gives, as the spectrum's packed values hold them: "s", "n"
// and "p" on their columns, "a" and "u" on none stated; rounded, and left to the text alone
// when the record cannot hold them (0, above 16383). An index that was there before on its
// column keeps its deviation and count; defined values the field cannot name stay after
// them, at most three values in all.
std::vector<SpectrumRiValue> RiValuesOfField(std::string_view field, const std::vector<SpectrumRiValue>& before);
// The spectrum's "$:29" field becomes `field` (appended when it had none), and its packed
// retention indices the values it gives.
void SetRiFieldText(Spectrum& spectrum, const std::string& field);

// The field text: the "$:29" field when there is one, else one made from the stored values.
std::string RiFieldText(const Spectrum& spectrum);
// The dialog's one-line summary of a field: the unspecified value, else the any-column
// value, else the column values joined with "; "; "0" shows as nothing.
std::string RiSummary(std::string_view field);

// "Replace" is offered for a modified spectrum whose source may be written over: known, and
// neither a main, a replicate nor a read-only library.
bool ReplaceAllowed(bool modified, const SpectrumLocator& locator, const LibraryList& libraries);

// The dialog's texts as typed.
struct SpectrumEditTexts {
  std::string name;
  std::string formula;
  std::string mw;
  std::string cas;
  std::string comment;
  std::string synonyms;
  bool operator==(const SpectrumEditTexts&) const = default;
};
enum class EditField { None, Name, Formula, Comment, Mw, Cas, Synonyms };

// The texts the dialog shows for a spectrum.
SpectrumEditTexts LoadSpectrumEditTexts(const Spectrum& spectrum);

// Asks a Yes/No question with the text; true for Yes.
using YesNoQuestion = std::function<bool(const std::string& text)>;

// Stores the texts into `spectrum` check by check (name, formula, comment, MW, CAS,
// synonyms) and stops at the first that fails: `field` names it, `refusal` holds the message
// to show (none when the user declined a question that has no message of its own). The
// fields stored before the failure stay stored. On success the exact mass of the formula is
// set and the synonyms and tagged fields rebuilt; the typed name and formula become the
// trimmed and the normalised one. The name and synonyms are stored in the spectrum's form (a
// library spectrum's encoded, a spectrum in memory's as typed) and refused when no library
// could hold them; the comment and the tagged fields as typed.
struct EditStoreResult {
  EditField field = EditField::None;
  FieldCheck refusal;
  bool ok() const { return field == EditField::None; }
};
EditStoreResult StoreSpectrumEdits(SpectrumEditTexts& texts, Spectrum& spectrum, const YesNoQuestion& ask);

// The typed texts a library holds in its own form (the name, the synonym lines, the
// comment), for the question before they are stored in one.
SpectrumTextsForLibrary TypedTextsForLibrary(const SpectrumEditTexts& texts);

}  // namespace tolvan
