/*
 * Converts peak conditions between the struct and its profile, stream, query and display forms,
 * and loads and saves the options record that holds them. Two field tables drive the storage: the
 * profile table passes each condition through ParsePeakCondition and FormatPeakConditionText,
 * while the stream table lists the binary fields directly. The query and display formatters only
 * read a condition. They interpret valueKind by kind, so the same number means different things
 * for E, A and D.
 */
#include "tolvan/engine_client/any_peaks_options.h"

#include "common/mass_query.h"
#include "tolvan/engine_client/mass_tolerance.h"
#include "tolvan/engine_client/option_text.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

// Comes to 34 bytes: three int32, the 2-byte kind, two int32, two strings of 4 bytes each when
// empty, and the polarity. It has to follow kConditionFields, because ReadPeakConditionsFromStream
// passes it on as the least size of one record.
constexpr size_t kConditionMinBytes = 3 * 4 + 2 + 2 * 4 + 2 * 4 + 4;  // with two empty strings

// A condition's profile form is one text (FormatPeakConditionText); its stream form:
constexpr auto kConditionFields = [] {
  using C = PeakCondition;
  // The stream positions 0 to 8 differ from the member order of the struct: toleranceUnits goes
  // before value. Renumbering them would make hit-list files already written unreadable.
  return Fields<C>(
      IntField(&C::mz).Stream(kInt32, 0),
      IntField(&C::lowIntensity).Stream(kInt32, 1),
      IntField(&C::highIntensity).Stream(kInt32, 2),
      CharField(&C::kind).Stream(kWideChar, 3),
      IntField(&C::valueKind).Stream(kInt32, 4),
      IntField(&C::toleranceUnits).Stream(kInt32, 5),
      TextField(&C::value).Stream(kString, 6),
      TextField(&C::tolerance).Stream(kString, 7),
      IntField(&C::polarity).Stream(kInt32, 8));
}();
static_assert(IsWellFormed(kConditionFields));

// A hit needs at most as many conditions as there are.
int32_t ConditionCount(const AnyPeaksOptions& o) { return static_cast<int32_t>(o.conditions.size()); }

// No stream form: hit-list files keep the conditions alone.
constexpr auto kAnyPeaksFields = [] {
  using O = AnyPeaksOptions;
  // The upper limit of minMatched is a function of the record, since it depends on how many
  // conditions that record holds. The quoted names are the keys of saved profiles and have to stay
  // as spelled.
  return Fields<O>(
      IntField(&O::minMatched, "Other", 0).Range(0, ConditionCount, 0),
      IntField(&O::hitListSize, "Hitlist size", 100).Range(1, 1000, 100),
      ListField(&O::conditions, "Peaks", "Peak", kMaxPeakConditions)
          .Texts(ParsePeakCondition, FormatPeakConditionText)
          .EverySlotWritten());
}();
static_assert(IsWellFormed(kAnyPeaksFields));

// The text between the next pair of double quotes after `pos`.
bool ScanQuoted(std::string_view text, size_t& pos, std::string& value) {
  // pos moves only on success, to just behind the closing quote, so a second call finds the next
  // pair. In "43.01" "5" the quotes at 0 and 6 give 43.01 and pos becomes 7. An empty pair
  // succeeds with an empty value.
  const size_t open = text.find('"', pos);
  if (open == std::string_view::npos) return false;
  const size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  value = text.substr(open + 1, close - open - 1);
  pos = close + 1;
  return true;
}

void AddTolerance(MassQueryWriter& query, const PeakCondition& c) {
  // Without a tolerance no key is written at all. Otherwise every unit except kUnitsPpm goes out
  // under the mmu key.
  if (c.tolerance.empty()) return;
  query.Add(c.toleranceUnits == kUnitsPpm ? MassQueryKey::kTolerancePpm : MassQueryKey::kToleranceMmu, c.tolerance);
}

}  // namespace

void LoadAnyPeaksOptions(AnyPeaksOptions& o, const platform::Profile& p) {
  LoadFields(kAnyPeaksFields, o, p, kAnyPeaksOptionsSection);
}

bool SaveAnyPeaksOptions(const AnyPeaksOptions& o, platform::Profile& p) {
  return SaveFields(kAnyPeaksFields, o, p, kAnyPeaksOptionsSection);
}

std::string FormatPeakConditionText(const PeakCondition& c) {
  // The field order is the one ParsePeakCondition scans, so the two change together. A default
  // condition starts with 0 0 0 N 0 0 and ends with two empty pairs of quotes; the plain kinds
  // write these trailing fields too.
  std::string text = std::to_string(c.mz) + " " + std::to_string(c.lowIntensity) + " " + std::to_string(c.highIntensity) + " ";
  AppendUtf16Unit(text, c.kind);
  text += " " + std::to_string(c.valueKind) + " " + std::to_string(c.toleranceUnits);
  text += " \"" + c.value + "\" \"" + c.tolerance + "\"";
  return text;
}

bool ParsePeakCondition(std::string_view text, PeakCondition& condition) {
  PeakCondition c;
  size_t pos = 0;
  if (!ScanInt(text, pos, c.mz) || !ScanInt(text, pos, c.lowIntensity) || !ScanInt(text, pos, c.highIntensity)) return false;
  // Checked for every kind, including those that work from value instead of mz. Equal limits pass
  // (100 to 100), reversed ones are refused (100 to 99), and since low cannot exceed high, 1000
  // caps both.
  if (c.mz < 0 || c.mz > 2000 || c.highIntensity < c.lowIntensity || c.highIntensity > 1000) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  size_t length = 0;
  // The kind is one UTF-16 unit but can take several bytes of the text, so pos advances by length
  // and not by one. A length of 0 means no character was read.
  c.kind = FirstUtf16Unit(text.substr(pos), length);
  if (length == 0) return false;
  pos += length;
  switch (c.kind) {
    // The plain kinds are complete here: whatever follows the letter is ignored and the remaining
    // members keep their defaults.
    case kPeakNormal:
    case kPeakLoss:
    case kPeakRank:
    case kPeakMaxMass:
      break;
    case kPeakExactMass:
    case kPeakAccurateMz:    // saved by every version, read back since this one
    case kPeakAccurateLoss:
      if (!ScanInt(text, pos, c.valueKind) || !ScanInt(text, pos, c.toleranceUnits)) return false;
      // The limits are common to the three kinds; 0..3 is the range of kind A, the widest of them.
      if (c.valueKind < 0 || c.valueKind > 3 || c.toleranceUnits < 0 || c.toleranceUnits > 2) return false;
      // Both pairs of quotes must be present, even when the tolerance between them is empty.
      if (!ScanQuoted(text, pos, c.value) || !ScanQuoted(text, pos, c.tolerance)) return false;
      break;
    default:
      return false;
  }
  // Reached only after every check has passed. The whole struct is replaced, so members the text
  // does not carry, such as polarity, become defaults instead of keeping the caller's old values.
  condition = std::move(c);
  return true;
}

std::string FormatPeakConditionQuery(const PeakCondition& c) {
  MassQueryWriter query;
  // The valueKind that means a formula differs by kind: 2 for E, 3 for A and 1 for D. The other
  // values send c.value as a mass.
  switch (c.kind) {
    case kPeakExactMass:
      query.Add(c.valueKind == 2 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      AddTolerance(query, c);
      // Only valueKind 1 is an m/z, so only it needs the charge to be turned into a mass. Value
      // 57.07 with tolerance 5 ppm gives the mass, ppm tolerance and charge keys, in that order.
      if (c.valueKind == 1) query.Add(MassQueryKey::kCharge, int32_t{1});
      break;
    case kPeakAccurateLoss:
      query.Add(c.valueKind == 1 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      AddTolerance(query, c);
      break;
    case kPeakAccurateMz:
      query.Add(c.valueKind == 3 ? MassQueryKey::kFormula : MassQueryKey::kMass, c.value);
      // The sign comes from valueKind, not from c.polarity, which AddCondition puts into the
      // peakKind bits of the request. An m/z without polarity (2) and a formula (3) get no
      // polarity key.
      if (c.valueKind == 0 || c.valueKind == 1) query.Add(MassQueryKey::kPolarity, c.valueKind == 0 ? '+' : '-');
      AddTolerance(query, c);
      break;
    default:
      break;
  }
  return query.text();
}

std::string FormatExactMassPeakCondition(const PeakCondition& c) {
  // Here valueKind 1 earns the plus sign, so 57.07 shows as 57.07(+) before the tolerance suffix.
  // For kind A the same sign belongs to valueKind 0.
  const std::string value = c.valueKind == 1 ? c.value + "(+)" : c.value;
  return value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

std::string FormatAccurateMzPeakCondition(const PeakCondition& c) {
  // 0 adds (+), 1 adds (-); an m/z without polarity and a formula are shown bare.
  const std::string value = c.valueKind == 0 ? c.value + "(+)" : c.valueKind == 1 ? c.value + "(-)" : c.value;
  return value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

std::string FormatLossPeakCondition(const PeakCondition& c) {
  return c.value + FormatToleranceSuffix(c.tolerance, c.toleranceUnits, c.valueKind == 0);
}

void WritePeakConditionToStream(const PeakCondition& c, OutStream& out) { WriteFields(kConditionFields, c, out); }

void ReadPeakConditionFromStream(PeakCondition& c, InStream& in) { ReadFields(kConditionFields, c, in); }

void WritePeakConditionsToStream(const std::vector<PeakCondition>& conditions, OutStream& out) {
  // The lambda only swaps the arguments: WriteRecordVector passes the stream first, the
  // single-record function takes it last.
  WriteRecordVector(out, conditions, [](OutStream& o, const PeakCondition& c) { WritePeakConditionToStream(c, o); });
}

void ReadPeakConditionsFromStream(std::vector<PeakCondition>& conditions, InStream& in) {
  ReadRecordVector(in, conditions, [](InStream& i, PeakCondition& c) { ReadPeakConditionFromStream(c, i); }, kConditionMinBytes);
}

}  // namespace tolvan
