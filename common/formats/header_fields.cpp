/*
 * Turns the key and value pairs of spectrum headers into members of an ImportedSpectrum.
 * ApplyField is called for each pair: LookUpFieldKey reduces the key to letters and digits and
 * finds it in a hash table, and ApplyKnown converts the value and stores it. Comment text and
 * pairs that find no place collect in HeaderState, which has to be the same object for the whole
 * record. FinishFields comes after the last pair: it fills gaps from the items inside the comment,
 * builds the final comment, and derives charge and ion mode from the precursor type.
 */
#include "common/formats/header_fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "common/chem/cas_number.h"
#include "common/formats/decimal_text.h"

namespace formats {
namespace {

// One accepted spelling. `normalised` must have the form NormaliseKey gives (capital letters and
// digits), or no lookup can reach it. `field` is the extra field's number, -1 where the key has
// none.
struct KeyEntry {
  const char* normalised;
  FieldKey key;
  int field;
};

// Several spellings may share one FieldKey, but each text should stand here once: KeyTable lets a
// later entry with the same text replace the earlier one. Punctuation is already gone, so "CAS#"
// is found as CAS and "Salt/Mix_CAS#" as SALTMIXCAS.
constexpr KeyEntry kKeys[] = {
    {"NAME", FieldKey::kName, -1},
    {"SYNON", FieldKey::kSynonym, -1},
    {"SYNONYM", FieldKey::kSynonym, -1},
    {"SYNONYMS", FieldKey::kSynonym, -1},
    {"NAMES", FieldKey::kSynonym, -1},
    {"FORMULA", FieldKey::kFormula, -1},
    {"MOLFORM", FieldKey::kFormula, -1},
    {"MOLECULARFORMULA", FieldKey::kFormula, -1},
    {"MW", FieldKey::kNominalMW, -1},
    {"MOLWEIGHT", FieldKey::kNominalMW, -1},
    {"MOLECULARWEIGHT", FieldKey::kNominalMW, -1},
    {"NOMINALMASS", FieldKey::kNominalMW, -1},
    {"EXACTMASS", FieldKey::kExactMass, -1},
    {"EXACTMW", FieldKey::kExactMass, -1},
    {"MONOISOTOPICMASS", FieldKey::kExactMass, -1},
    {"CAS", FieldKey::kCasNumber, -1},
    {"CASNO", FieldKey::kCasNumber, -1},
    {"CASNUMBER", FieldKey::kCasNumber, -1},
    {"CASREGISTRYNO", FieldKey::kCasNumber, -1},
    {"KESP", FieldKey::kRegistryNumber, -1},
    {"KESPNO", FieldKey::kRegistryNumber, -1},
    {"EPA", FieldKey::kRegistryNumber, -1},
    {"DB", FieldKey::kDbNumber, -1},
    {"DBNO", FieldKey::kDbNumber, -1},
    {"COMMENT", FieldKey::kComment, -1},
    {"COMMENTS", FieldKey::kComment, -1},
    {"CONTRIBUTOR", FieldKey::kContributor, -1},
    {"CONTRIB", FieldKey::kContributor, -1},
    {"ORIGIN", FieldKey::kContributor, -1},
    {"NUMPEAKS", FieldKey::kNumPeaks, -1},
    {"PRECURSORMZ", FieldKey::kPrecursorMz, kFieldPrecursorMz},
    {"IONMODE", FieldKey::kIonMode, kFieldIonMode},
    {"CHARGE", FieldKey::kCharge, kFieldCharge},
    {"RI", FieldKey::kRetentionIndex, kFieldRetentionIndex},
    {"RETENTIONINDEX", FieldKey::kRetentionIndex, kFieldRetentionIndex},
    {"MASSSPECTRALPEAKS", FieldKey::kPeaks, -1},
    {"SPECTRUMTYPE", FieldKey::kExtraField, 0},
    {"COMPOUNDTYPE", FieldKey::kExtraField, 1},
    {"IONNAME", FieldKey::kExtraField, 2},
    {"PRECURSORTYPE", FieldKey::kExtraField, kFieldPrecursorType},
    {"COLLISIONENERGY", FieldKey::kExtraField, 5},
    {"INSTRUMENTTYPE", FieldKey::kExtraField, 6},
    {"INSTRUMENT", FieldKey::kExtraField, 7},
    {"SPECIALFRAGMENTATION", FieldKey::kExtraField, 8},
    {"SAMPLEINLET", FieldKey::kExtraField, 9},
    {"IONIZATION", FieldKey::kExtraField, 10},
    {"COLLISIONGAS", FieldKey::kExtraField, 12},
    {"PRESSURE", FieldKey::kExtraField, 13},
    {"MASSRANGE", FieldKey::kExtraField, 14},
    {"MAXIMUMINTENSITY", FieldKey::kExtraField, 15},
    {"INSOURCEVOLTAGE", FieldKey::kExtraField, 16},
    {"NOTES", FieldKey::kExtraField, 17},
    {"IONFORMULA", FieldKey::kExtraField, 19},
    {"IONMW", FieldKey::kExtraField, 20},
    {"SALT", FieldKey::kExtraField, 22},
    {"KNOWNIMPURITY", FieldKey::kExtraField, 23},
    {"RELATEDCAS", FieldKey::kExtraField, 24},
    {"SALTMIXCAS", FieldKey::kExtraField, 25},
    {"PEPTIDESEQUENCE", FieldKey::kExtraField, 26},
    {"PEPTIDEMODS", FieldKey::kExtraField, 27},
    {"INCHIKEY", FieldKey::kExtraField, kFieldInchiKey},
    {"MSNPATHWAY", FieldKey::kExtraField, 30},
};

// Writer keys by field number; the reader knows each of them through kKeys.
constexpr std::array<const char*, 32> kMspFieldKeys = {
    "Spectrum_type", "Compound_type", "Ion_name", "Precursor_type", "PrecursorMZ",
    "Collision_energy", "Instrument_type", "Instrument", "Special_fragmentation",
    "Sample_inlet", "Ionization", "Ion_mode", "Collision_gas", "Pressure", "Mass_range",
    "Maximum_intensity", "In-source_voltage", "Notes", nullptr, "Ion_formula", "Ion_MW",
    "Charge", "Salt", "Known_impurity", "Related_CAS#", "Salt/Mix_CAS#", "Peptide_sequence",
    "Peptide_mods", "InChIKey", "Retention_index", "MSn_pathway", nullptr};

// The known keys by their normalised text, in a table of their own: open addressing by a
// hash worked out as the key is normalised, so that a lookup (every header line and comment
// item of every record asks) hashes no string again and divides nothing.
class KeyTable {
 public:
  // The hash before the first character. The constructor and LookUpFieldKey both have to start
  // from it, or stored and looked-up keys would land in different slots.
  static constexpr uint32_t kEmptyHash = 2166136261u;
  // Adds one normalised character. The multiplication wraps modulo 2^32, which is well defined for
  // unsigned numbers, and the cast keeps a negative char from spreading its sign bits over the
  // hash.
  static uint32_t Mix(uint32_t hash, char c) { return (hash ^ static_cast<unsigned char>(c)) * 16777619u; }

  // Hashes each entry character by character, just as LookUpFieldKey hashes a key. The slots hold
  // views of the string literals in kKeys, which last as long as the program.
  KeyTable() {
    for (const auto& e : kKeys) {
      uint32_t hash = kEmptyHash;
      for (const char* c = e.normalised; *c != '\0'; ++c) hash = Mix(hash, *c);
      Slot& slot = slots_[IndexOf(e.normalised, hash)];
      slot.text = e.normalised;
      slot.info = FieldKeyInfo{e.key, e.field};
    }
  }
  // The key's entry; null when it is not known.
  const FieldKeyInfo* Find(std::string_view normalised, uint32_t hash) const {
    // The probe ends at the matching slot or at a free one, so a free slot here means the key is
    // not in the table. Null data marks it, not an empty text.
    const Slot& slot = slots_[IndexOf(normalised, hash)];
    return slot.text.data() != nullptr ? &slot.info : nullptr;
  }

 private:
  // The mask in IndexOf works only for a power of two. The assertion below keeps at least half of
  // the slots free, and a free slot is what ends the probe for an unknown key.
  static constexpr size_t kSlots = 256;  // a power of two, well above twice the keys
  static_assert(std::size(kKeys) * 2 <= kSlots);
  struct Slot {
    std::string_view text;  // null data: free
    FieldKeyInfo info;
  };
  // The slot that holds `text`, or the free slot where it would go.
  size_t IndexOf(std::string_view text, uint32_t hash) const {
    // Folds the upper half of the hash into the lower one, since the mask keeps just 8 bits. On a
    // clash the probe moves to the next slot and wraps from 255 to 0.
    for (size_t i = (hash ^ (hash >> 16)) & (kSlots - 1);; i = (i + 1) & (kSlots - 1))
      if (slots_[i].text.data() == nullptr || slots_[i].text == text) return i;
  }
  std::array<Slot, kSlots> slots_{};
};

const KeyTable& KnownKeys() {
  // Built at the first call and only read afterwards; the language makes this initialisation
  // happen once even when threads race to it.
  static const KeyTable table;
  return table;
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Reads the number at the start of `t` and ignores what follows it: "78.11 g" gives 78.11. Nothing
// comes back for text without a number at its start, for a value out of range, or for "inf" and
// "nan".
std::optional<double> ParseDouble(std::string_view t) {
  double v = 0;
  // std::from_chars takes a minus sign but no plus sign.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto [p, ec] = ReadDecimal(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p == t.data() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "P", "Positive", "POS" -> 'P'; "N", "Negative" -> 'N'.
char IonModeLetter(std::string_view v) {
  v = Trim(v);
  if (v.empty()) return 0;
  // Clearing bit 0x20 makes an ASCII letter upper case ('p' 0x70 becomes 'P' 0x50). Only the first
  // letter decides.
  const char c = static_cast<char>(v.front() & ~0x20);
  return c == 'P' || c == 'N' ? c : 0;
}

// "1", "+1", "-2", "2+", "2-" -> signed charge; 0 when not a charge.
int ParseCharge(std::string_view v) {
  v = Trim(v);
  int sign = 1;
  // The sign may stand before or after the number, but one sign only is taken off: "2-" becomes
  // sign -1 and "2".
  if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
    sign = v.front() == '-' ? -1 : 1;
    v.remove_prefix(1);
  } else if (!v.empty() && (v.back() == '+' || v.back() == '-')) {
    sign = v.back() == '-' ? -1 : 1;
    v.remove_suffix(1);
  }
  // A sign without digits counts as one charge: "-" gives -1.
  if (v.empty()) return sign;
  int n = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The rest must be a number to its last character, so "2x" gives 0. The test for n < 0 catches a
  // second minus, as in "+-2".
  if (ec != std::errc() || p != v.data() + v.size() || n < 0 || n > 99) return 0;
  return sign * n;
}



bool HasExtraField(const HeaderState& state, int field) {
  // The range test comes first because field numbers can come from the input, and a number beyond
  // the flags has none to read.
  return field >= 0 && static_cast<size_t>(field) < state.extraFieldsGiven.size() && state.extraFieldsGiven[static_cast<size_t>(field)];
}

// Writes a value so that ForEachCommentItem reads it back as one item: CC BY becomes "CC BY" in
// double quotes. Quotes have no escape there, so a double quote inside the value turns into a
// single one. An empty value is written as two quotes.
std::string QuoteItemValue(std::string_view v) {
  bool needs = v.empty();
  for (char c : v)
    if (IsSpaceOrTab(c) || c == '"' || c == '=') needs = true;
  if (!needs) return std::string(v);
  std::string out = "\"";
  for (char c : v) out += c == '"' ? '\'' : c;
  out += '"';
  return out;
}

// Calls visit(key, value) for each key=value item of a comment: blank-separated words,
// double quotes group ("SMILES=CCO" and License="CC BY" both give one item, without the
// quotes). The key and value are views, valid during the call only.
template <typename Visit>
void ForEachCommentItem(std::string_view text, Visit visit) {
  // Kept outside the loop so that its buffer is reused. The next quoted word overwrites it, which
  // is why the views given to `visit` must not be kept.
  std::string unquoted;  // a word that has quotes, without them
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpaceOrTab(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t start = i;
    bool quoted = false, anyQuote = false;
    // A blank inside quotes does not end the word, so a quote that is never closed takes the rest
    // of the text into one word.
    while (i < text.size() && (quoted || !IsSpaceOrTab(text[i]))) {
      if (text[i] == '"') {
        quoted = !quoted;
        anyQuote = true;
      }
      ++i;
    }
    std::string_view word = text.substr(start, i - start);
    if (anyQuote) {
      unquoted.clear();
      for (const char c : word)
        if (c != '"') unquoted += c;
      word = unquoted;
    }
    // The first '=' splits the word, so SMILES=C=C gives the key SMILES and the value C=C. Words
    // without '=' or with nothing before it are passed over.
    const auto eq = word.find('=');
    if (eq != std::string_view::npos && eq > 0) visit(Trim(word.substr(0, eq)), Trim(word.substr(eq + 1)));
  }
}

// Appends without looking for an earlier value, so a field given twice in the header is listed
// twice. The flag lets HasExtraField answer without a search of the list.
void AddExtraField(ImportedSpectrum& s, HeaderState& state, int field, std::string_view value) {
  s.extraFields.emplace_back(field, std::string(value));
  if (field >= 0 && static_cast<size_t>(field) < state.extraFieldsGiven.size()) state.extraFieldsGiven.set(static_cast<size_t>(field));
}

// Applies a field whose key the table knows. `fromComment` marks a comment item, which
// only fills what the header left empty.
void ApplyKnown(ImportedSpectrum& s, HeaderState& state, FieldKeyInfo info, std::string_view key,
                std::string_view value, bool fromComment) {
  // The cases share a pattern: a header value is stored, a comment item returns early if its
  // member is already filled or may not come from a comment. Header values that cannot be read
  // mostly go to unknownItems, from where FinishFields writes them into the comment.
  switch (info.key) {
    case FieldKey::kName:
      if (!fromComment) s.name = std::string(value);
      return;
    case FieldKey::kSynonym:
      if (fromComment || value.empty()) return;
      // Extra fields may travel as synonyms "$:NNvalue".
      if (value.size() >= 4 && value[0] == '$' && value[1] == ':' && value[2] >= '0' && value[2] <= '9' &&
          value[3] >= '0' && value[3] <= '9') {
        // "$:0535 eV" gives field 5 with the value "35 eV".
        const int field = (value[2] - '0') * 10 + (value[3] - '0');
        const auto rest = value.substr(4);
        FieldKeyInfo fi{FieldKey::kExtraField, field};
        // These four fields also fill typed members, so they go through their own cases; any other
        // number is stored as plain text.
        if (field == kFieldPrecursorMz) fi.key = FieldKey::kPrecursorMz;
        else if (field == kFieldIonMode) fi.key = FieldKey::kIonMode;
        else if (field == kFieldCharge) fi.key = FieldKey::kCharge;
        else if (field == kFieldRetentionIndex) fi.key = FieldKey::kRetentionIndex;
        // Goes one level deep at most, because fi.key is never kSynonym.
        ApplyKnown(s, state, fi, key, rest, false);
        return;
      }
      s.synonyms.emplace_back(value);
      return;
    case FieldKey::kFormula:
      if (fromComment && !s.formula.empty()) return;
      // A later header formula replaces an earlier one instead of being added to it.
      s.formula.clear();
      for (char c : value)
        if (!IsSpaceOrTab(c)) s.formula += c;  // JCAMP-DX writes "C 6 H 6"
      return;
    case FieldKey::kNominalMW:
      if (fromComment && s.nominalMW != 0) return;
      // The upper limit keeps the rounded value inside int32_t, whose largest value is 2147483647.
      // 78.11 is stored as 78.
      if (auto v = ParseDouble(value); v && *v > 0 && *v < 2.0e9) s.nominalMW = static_cast<int32_t>(std::lround(*v));
      else if (!fromComment) state.unknownItems.push_back(std::string(key) + "=" + QuoteItemValue(value));
      return;
    case FieldKey::kExactMass:
      if (fromComment && s.exactMass != 0) return;
      if (auto v = ParseDouble(value); v && *v > 0) s.exactMass = *v;
      else if (!fromComment) state.unknownItems.push_back(std::string(key) + "=" + QuoteItemValue(value));
      return;
    case FieldKey::kCasNumber: {
      if (fromComment && s.casNumber != 0) return;
      // Several numbers ("50-23-7 80562-38-5"): the first is the compound's, the others
      // stay in the comment.
      std::string_view first = value, rest;
      // "50-23-7, 80562-38-5" is cut at the comma: `first` is "50-23-7" and `rest`, after
      // trimming, "80562-38-5", which ends up in the comment as CAS#=80562-38-5.
      if (const size_t sep = value.find_first_of(" \t,;"); sep != std::string_view::npos) {
        first = value.substr(0, sep);
        rest = Trim(value.substr(sep + 1));
        while (!rest.empty() && (rest.front() == ',' || rest.front() == ';')) rest = Trim(rest.substr(1));
      }
      // "-----" is how the interpreter's archive says "no CAS number".
      if (first == "-----") {
        if (!fromComment && !rest.empty()) state.unknownItems.push_back("CAS#=" + QuoteItemValue(rest));
        return;
      }
      const int32_t cas = ParseCasNumber(first);
      // When the first number is not accepted, the whole value goes to the comment, so no part of
      // the text is lost, and a number stored before stays.
      if (cas > 0) s.casNumber = cas;
      else rest = value;
      if (!fromComment && !rest.empty()) state.unknownItems.push_back("CAS#=" + QuoteItemValue(rest));
      return;
    }
    case FieldKey::kRegistryNumber:
    case FieldKey::kDbNumber: {
      // A DB number is taken from the header alone; a registry number in the comment counts only
      // while none is set.
      if (fromComment && (info.key == FieldKey::kDbNumber || s.registryNumber != 0)) return;
      int32_t n = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      // The number must fill the whole value. "12a" and numbers too large for int32_t are not
      // whole and are kept as text further down.
      const bool whole = ec == std::errc() && p == value.data() + value.size();
      // 0 is how writers say "no number": nothing to keep.
      if (whole && n == 0) return;
      const bool numeric = whole && n > 0;
      if (numeric && info.key == FieldKey::kDbNumber) s.dbNumber = n;
      // A DB number stands in as registry number until a real one is read, whatever their order:
      // DB 5 then EPA 7 gives 7, and EPA 7 then DB 5 leaves 7. haveRegistryNumber remembers that a
      // real one was seen.
      if (numeric && (info.key == FieldKey::kRegistryNumber || !state.haveRegistryNumber)) {
        s.registryNumber = n;
        state.haveRegistryNumber = state.haveRegistryNumber || info.key == FieldKey::kRegistryNumber;
      } else if (!numeric && !value.empty()) {
        state.unknownItems.push_back(std::string(Trim(key)) + "=" + QuoteItemValue(value));
      }
      return;
    }
    case FieldKey::kComment:
      if (fromComment) return;
      // Several comment lines become one text, joined by a blank so that their items stay separate
      // words.
      if (!state.commentText.empty() && !value.empty()) state.commentText += ' ';
      state.commentText += value;
      return;
    case FieldKey::kContributor:
      if (fromComment) return;
      if (!value.empty()) s.contributor = std::string(value);
      return;
    case FieldKey::kNumPeaks:
      if (fromComment) return;
      // The cap keeps the conversion inside int64_t, which ends near 9.22e18; a larger double
      // would make the cast undefined.
      if (auto v = ParseDouble(value); v && *v >= 0) state.declaredPeaks = static_cast<int64_t>(std::min(*v, 9.0e18));
      else state.declaredPeaks = -1;  // present but unreadable
      return;
    case FieldKey::kPrecursorMz:
      if (fromComment && (s.precursorMz > 0 || HasExtraField(state, kFieldPrecursorMz))) return;
      // The text is kept in full as an extra field, while the number below is set once: for
      // "231.1/250.2" precursorMz becomes 231.1, and later values leave it alone.
      AddExtraField(s, state, kFieldPrecursorMz, value);
      if (s.precursorMz <= 0)
        if (auto v = LeadingNumber(value); v && *v > 0) s.precursorMz = *v;
      return;
    case FieldKey::kIonMode:
      if (fromComment && HasExtraField(state, kFieldIonMode)) return;
      AddExtraField(s, state, kFieldIonMode, value);
      // An unreadable mode gives 0 and leaves ionMode as it was; the text has been stored already.
      // The charge below works the same way.
      if (char c = IonModeLetter(value)) s.ionMode = c;
      return;
    case FieldKey::kCharge:
      if (fromComment && HasExtraField(state, kFieldCharge)) return;
      AddExtraField(s, state, kFieldCharge, value);
      if (int c = ParseCharge(value)) s.charge = c;
      return;
    case FieldKey::kRetentionIndex:
      if (fromComment && HasExtraField(state, kFieldRetentionIndex)) return;
      AddExtraField(s, state, kFieldRetentionIndex, value);
      // The return value is not needed: the text stays as an extra field even when no index can be
      // read from it.
      ParseRetentionIndexText(value, s.riValues);
      return;
    case FieldKey::kExtraField:
      if (fromComment && HasExtraField(state, info.field)) return;
      AddExtraField(s, state, info.field, value);
      return;
    // Peaks are not a header value, so nothing is stored. Unknown keys are sorted out by
    // ApplyField and FinishFields before they get here.
    case FieldKey::kPeaks:
    case FieldKey::kUnknown:
      return;
  }
}

}  // namespace

// Reads the charge at the end of an ion's notation: "[M+2H]2+" gives 2, "[M-H]-" gives -1, and
// text that does not end in a sign gives 0.
int ChargeOfPrecursorType(std::string_view t) {
  t = Trim(t);
  if (t.empty()) return 0;
  const char last = t.back();
  if (last != '+' && last != '-') return 0;
  size_t i = t.size() - 1;
  int n = 0, scale = 1;
  // Collects digits from right to left in front of the final sign: for "12+" that is 2*1 + 1*10.
  // The limit on `scale` stops after three digits, so the sum cannot overflow.
  while (i > 0 && t[i - 1] >= '0' && t[i - 1] <= '9' && scale < 1000) {
    n += (t[i - 1] - '0') * scale;
    scale *= 10;
    --i;
  }
  if (n == 0) n = 1;
  return last == '-' ? -n : n;
}

// The result is a view into the caller's text and lives no longer than that text. Text made of
// blanks and line ends alone becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsSpaceOrTab(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (IsSpaceOrTab(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// Folds the case of ASCII letters only, without regard to the locale. An empty prefix matches any
// text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// "Related_CAS#" becomes "RELATEDCAS". kKeyByte in LookUpFieldKey holds the same rule in table
// form, so a change here has to be made there too, and in the texts of kKeys.
std::string NormaliseKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 32);
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// Normalises and hashes the key in one pass into a buffer on the stack, without allocating.
FieldKeyInfo LookUpFieldKey(std::string_view key) {
  // No known key is longer than this once normalised.
  constexpr size_t kLongestKey = 48;
  char text[kLongestKey];
  size_t length = 0;
  // Each byte as a normalised key has it: letters upper case, digits, 0 for what is left out.
  static constexpr auto kKeyByte = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      if (c >= 'a' && c <= 'z') t[c] = static_cast<char>(c - 32);
      else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) t[c] = static_cast<char>(c);
    }
    return t;
  }();
  uint32_t hash = KeyTable::kEmptyHash;
  for (const char byte : key) {
    const char c = kKeyByte[static_cast<unsigned char>(byte)];
    if (c == 0) continue;
    // Stops before a write past the end of `text`. The count is of kept characters, so punctuation
    // and blanks do not use up the 48.
    if (length == kLongestKey) return {};
    text[length++] = c;
    hash = KeyTable::Mix(hash, c);
  }
  const std::string_view n(text, length);
  if (const FieldKeyInfo* known = KnownKeys().Find(n, hash)) return *known;
  // "FIELD07": an extra field by number (JCAMP-DX labels of fields without a name).
  if (n.size() == 7 && n.substr(0, 5) == "FIELD" && n[5] >= '0' && n[5] <= '9' && n[6] >= '0' && n[6] <= '9')
    return FieldKeyInfo{FieldKey::kExtraField, (n[5] - '0') * 10 + (n[6] - '0')};
  return {};
}

// Null for numbers outside the table and for those without a key, such as 18 and 31, so callers
// have to test the result.
const char* MspKeyOfField(int field) {
  if (field < 0 || field >= static_cast<int>(kMspFieldKeys.size())) return nullptr;
  return kMspFieldKeys[static_cast<size_t>(field)];
}

void ApplyField(ImportedSpectrum& s, HeaderState& state, std::string_view key, std::string_view value) {
  ApplyField(s, state, LookUpFieldKey(key), key, value);
}

// For callers that have looked up the key already. `key` is still needed, as the name under which
// a value that cannot be used goes into the comment.
void ApplyField(ImportedSpectrum& s, HeaderState& state, const FieldKeyInfo& info, std::string_view key,
                std::string_view value) {
  value = Trim(value);
  if (info.key == FieldKey::kUnknown) {
    // An unknown pair keeps its key as written, not normalised. A pair whose key is blank is
    // dropped.
    const auto k = Trim(key);
    if (!k.empty()) state.unknownItems.push_back(std::string(k) + "=" + QuoteItemValue(value));
    return;
  }
  ApplyKnown(s, state, info, key, value, false);
}

// Runs after the whole header, because only then is it known which members are still empty. The
// comment items come before the precursor type is looked at, since the type may itself come from
// the comment.
void FinishFields(ImportedSpectrum& s, HeaderState& state) {
  // Items of the comment fill what the header left empty (and never change the comment).
  ForEachCommentItem(state.commentText, [&](std::string_view key, std::string_view value) {
    const FieldKeyInfo info = LookUpFieldKey(key);
    // Unknown items need no handling: their text is already part of commentText, which is copied
    // below.
    if (info.key != FieldKey::kUnknown) ApplyKnown(s, state, info, key, value, true);
  });
  s.comment = state.commentText;
  for (const auto& item : state.unknownItems) {
    if (!s.comment.empty()) s.comment += ' ';
    s.comment += item;
  }
  if (const std::string* type = s.ExtraField(kFieldPrecursorType)) {
    // Fills just what was not given: with "[M+H]+" an unset charge becomes 1 and an unset ion mode
    // 'P'. A type that names no charge changes neither.
    const int c = ChargeOfPrecursorType(*type);
    if (s.charge == 0 && c != 0) s.charge = c;
    if (s.ionMode == 0 && c != 0) s.ionMode = c > 0 ? 'P' : 'N';
  }
}

int32_t ParseCasNumber(std::string_view text) {
  const int32_t cas = chem::TextToCas(Trim(text));
  // Both a text that does not convert and a number that fails the check give 0, so callers test
  // for a value above 0.
  return cas > 0 && chem::IsCasCorrect(cas) ? cas : 0;
}

std::string FormatCasNumber(int32_t cas) { return chem::CasToText(cas); }

// Skips to the first digit, or to a point with a digit after it: "m/z 231.1" gives 231.1. A sign
// in front is skipped too, so the result is never negative.
std::optional<double> LeadingNumber(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9'))
      return ParseDouble(text.substr(i));
  }
  return std::nullopt;
}

// Appends each readable value to `out`, leaving what is already there, and returns true when it
// added at least one. A word that cannot be read is left out without stopping the others.
bool ParseRetentionIndexText(std::string_view text, std::vector<ImportedRiValue>& out) {
  // "1234", "1234/5/12" or "SemiStdNP=1056/7/23 StdNP=1044/11/8 StdPolar=1532/19/14".
  bool any = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (IsSpaceOrTab(text[i]) || text[i] == ',' || text[i] == ';')) ++i;
    size_t j = i;
    while (j < text.size() && !IsSpaceOrTab(text[j]) && text[j] != ',' && text[j] != ';') ++j;
    std::string_view word = text.substr(i, j - i);
    i = j;
    if (word.empty()) continue;
    // Stands for a value given without a column name. A name other than the three known ones drops
    // its word.
    char column = 'U';
    if (auto eq = word.find('='); eq != std::string_view::npos) {
      const std::string k = NormaliseKey(word.substr(0, eq));
      if (k == "SEMISTDNP") column = 'M';
      else if (k == "STDNP") column = 'N';
      else if (k == "STDPOLAR") column = 'P';
      else continue;
      word = word.substr(eq + 1);
    }
    double parts[3] = {0, 0, 0};
    int n = 0;
    size_t k = 0;
    bool ok = true;
    // Reads up to three parts between slashes; parts not given stay 0. For "1056/7/23" k goes 0,
    // 5, 7, 10. The `<=` lets an empty part after a final slash be seen, so "1234/" fails and is
    // dropped.
    while (k <= word.size() && n < 3) {
      size_t e = word.find('/', k);
      if (e == std::string_view::npos) e = word.size();
      auto v = ParseDouble(word.substr(k, e - k));
      if (!v) {
        ok = false;
        break;
      }
      parts[n++] = *v;
      k = e + 1;
    }
    if (!ok || n == 0) continue;
    const long index = std::lround(parts[0]), dev = std::lround(parts[1]), count = std::lround(parts[2]);
    // One number out of range drops the whole word, so `out` never gets a partly valid entry.
    // "SemiStdNP=1056/7/23" passes and is stored as 'M', 1056, 7, 23.
    if (index < 1 || index > 16383 || dev < 0 || dev > 255 || count < 0 || count > 1023) continue;
    out.push_back({column, static_cast<int>(index), static_cast<int>(dev), static_cast<int>(count)});
    any = true;
  }
  return any;
}

}  // namespace formats
