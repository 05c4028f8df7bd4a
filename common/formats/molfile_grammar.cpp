/*
 * Reads a molfile block, pulled line by line from a callback, into a ParsedMolecule, and gives a
 * result code for how it ended. ParseMolBlock goes through the sections in their fixed order
 * (header, counts, atoms, bonds, stext) and hands the same line source to ReadProperties, which
 * changes atoms already stored. Both cut lines into fields with ReadFixedField, whose position
 * moves on with each call, so the calls must follow the column order. The first line that cannot
 * be accepted ends the parse, and the molecule then keeps what was read before it.
 */
#include "common/formats/molfile_grammar.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace formats {
namespace {

// The cast matters because isspace is undefined for negative char values, which bytes above 127
// can be.
bool IsWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A trimmed number field: true when the whole field is one number.
bool ParseNumber(std::string_view f, char type, double& value) {
  // std::from_chars accepts a minus but no plus, so "+5" has to lose its sign first; a lone "+" is
  // then empty and fails.
  if (!f.empty() && f.front() == '+') f.remove_prefix(1);
  if (f.empty()) return false;
  if (type == 'f' || type == 'd') {
    double v = 0;
    const auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    // The end pointer must reach the end of the field, so "1.5x" fails instead of reading as 1.5.
    // Texts such as "inf" and "nan" parse but are turned down as not finite.
    if (ec != std::errc() || p != f.data() + f.size() || !std::isfinite(v)) return false;
    if (type == 'f') {
      // Type 'f' keeps the range of a float although the value stays a double; type 'd' skips
      // these limits.
      if (std::fabs(v) >= FLT_MAX) return false;
      if (std::fabs(v) <= FLT_MIN) v = 0;  // below the normal floats
    }
    value = v;
    return true;
  }
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  if (ec != std::errc() || p != f.data() + f.size()) return false;
  // Types other than 'b' and 's' get the 32-bit range. Parsing into 64 bits first lets a value
  // just outside a range be seen and refused, so 128 fails as 'b' but passes as 's'. On failure
  // the caller's value stays untouched.
  const int64_t low = type == 'b' ? INT8_MIN : type == 's' ? INT16_MIN : INT32_MIN;
  const int64_t high = type == 'b' ? INT8_MAX : type == 's' ? INT16_MAX : INT32_MAX;
  if (v < low || v > high) return false;
  value = static_cast<double>(v);
  return true;
}

// The lines of one block with their length check.
class BlockLines {
 public:
  BlockLines(const MolLineSource& next, const MolGrammarOptions& options) : next_(next), options_(options) {}
  // The next line, or null at the end; `tooLong` when it exceeds the limit.
  const std::string* Take(bool& tooLong) {
    const std::string* line = next_();
    // A limit of 0 turns the check off, and a line exactly as long as the limit passes. At the end
    // of input tooLong is false, so callers test for null first.
    tooLong = line && options_.maxLineLength != 0 && line->size() > options_.maxLineLength;
    return line;
  }

 private:
  // Both members are references, so the line source and the options must outlive this object.
  const MolLineSource& next_;
  const MolGrammarOptions& options_;
};

// Alias text with outer whitespace removed and inner runs of whitespace made one blank.
std::string CleanAliasText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (IsWhiteSpace(c)) {
      // Leading whitespace adds nothing because out is still empty, and a run adds one blank at
      // most, so a single pop_back is enough for the end.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Reads the charge and radical marks of an alias and applies it to the atom. A run of '+'
// or '-' counts its signs; a number after the run stands for that many of the run's last
// sign ("+2" is +2, "++" is +2). A run of '^' is a radical of one more than its length.
void ApplyAlias(MolAtom& atom, const std::string& raw) {
  const std::string text = CleanAliasText(raw);
  // An empty alias or one above five bytes after cleaning leaves the atom as it was, with aliased
  // not set. The limit also keeps the number parsed below to four digits, so it cannot overflow.
  if (text.empty() || text.size() > 5) return;
  int charge = 0, radical = 0;
  std::string rest;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '+' || c == '-') {
      int run = 0;
      char last = c;
      for (; i < text.size() && (text[i] == '+' || text[i] == '-'); ++i) {
        run += text[i] == '+' ? 1 : -1;
        last = text[i];
      }
      int number = 0;
      bool digits = false;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        number = number * 10 + (text[i] - '0');
        digits = true;
      }
      // The run has counted its last sign once already, so a number adds number - 1 more of it.
      // "-3" gives -1 + 2 * -1 = -3, and "+-2" gives 0 + 1 * -1 = -1.
      charge += run + (digits ? (number - 1) * (last == '+' ? 1 : -1) : 0);
    } else if (c == '^') {
      int run = 0;
      for (; i < text.size() && text[i] == '^'; ++i) ++run;
      radical = run + 1;
    } else {
      // Digits that do not follow a sign run stay in the symbol text: "CH3+" leaves "CH3" with
      // charge 1.
      rest += c;
      ++i;
    }
  }
  // Deuterium and tritium become hydrogen with a mass difference of 1 or 2, so the symbol stays
  // that of the element.
  if (rest == "D" || rest == "T") {
    atom.massDiff = rest == "D" ? 1 : 2;
    rest = "H";
  }
  // An alias without marks keeps the charge and radical that the atom line gave.
  if (charge != 0) atom.charge = charge;
  if (radical != 0) atom.radical = radical;
  atom.symbol = rest;
  atom.alias = text;
  // The flag protects this atom's charge and radical from the reset at the first "M  CHG" or "M
  // RAD" line.
  atom.aliased = true;
}

// An "M  CHG", "M  RAD" or "M  ISO" line from column 6: the entry count and its pairs, in
// free format. False when anything is out of range; nothing is applied then.
bool ReadPropertyPairs(const std::string& line, int atoms, int kind, std::vector<std::pair<int, int>>& pairs) {
  size_t position = 6;
  double number = 0;
  std::string text;
  // Position 6 is just behind "M  CHG". In "M  CHG  2   1   1   4  -1" the count is 2 and the
  // pairs are (1, 1) and (4, -1). A count outside 1 to 8 rejects the line.
  if (ReadFixedField(line, position, 0, 's', number, text) != 1 || number < 1 || number > 8) return false;
  const int n = static_cast<int>(number);
  pairs.clear();
  for (int k = 0; k < n; ++k) {
    double atom = 0, value = 0;
    if (ReadFixedField(line, position, 0, 'l', atom, text) != 1 || ReadFixedField(line, position, 0, 'l', value, text) != 1)
      return false;
    // Atom numbers count from 1, and callers index mol.atoms with the number less one, so this
    // check keeps them in bounds.
    if (atom < 1 || atom > atoms) return false;
    // The kind is the first letter of the tag. Isotope values ('I') have no limit here beyond the
    // 32-bit range of the field.
    if (kind == 'C' && (value < -15 || value > 15)) return false;
    if (kind == 'R' && (value < 0 || value > 3)) return false;
    pairs.emplace_back(static_cast<int>(atom), static_cast<int>(value));
  }
  return true;
}

// Applies the property lines to atoms read before. With a version on the counts line it reads
// until "M  END" whatever the count says; otherwise it stops after propertyLines lines, and a
// count of zero or below reads none. Lines it does not know or cannot read are passed over, while
// an overlong line ends the parse.
int ReadProperties(BlockLines& lines, ParsedMolecule& mol, bool versioned, int propertyLines,
                   const MolGrammarOptions& options) {
  const int atoms = static_cast<int>(mol.atoms.size());
  int skip = 0;
  bool chargesReset = false, isotopesReset = false;
  std::vector<std::pair<int, int>> pairs;
  for (int read = 0; versioned || read < propertyLines; ++read) {
    bool tooLong = false;
    const std::string* line = lines.Take(tooLong);
    if (!line) return options.unendedPropertiesRead ? kMolBlockRead : kMolPropertiesUnended;
    if (tooLong) return kMolPropertyLineTooLong;
    // Skipped lines have passed the end and length checks above, but their content is not looked
    // at, so even "M  END" among them does not end the block.
    if (skip > 0) {
      --skip;
      continue;
    }
    size_t position = 0;
    double number = 0;
    std::string letter, gap, tag;
    // Column 0 holds the letter, columns 1 and 2 must be blank, and columns 3 to 5 hold the tag.
    // On an "A" line the tag columns hold the atom number, which is read again below as a number.
    if (ReadFixedField(*line, position, 1, 't', number, letter) < 0 ||
        ReadFixedField(*line, position, 2, 't', number, gap) < 0 || !gap.empty() ||
        ReadFixedField(*line, position, 3, 't', number, tag) < 0)
      continue;
    if (letter == "A") {
      double atom = 0;
      size_t at = 3;
      std::string unused;
      const bool inRange = ReadFixedField(*line, at, 3, 's', atom, unused) == 1 && atom >= 1 && atom <= atoms;
      // The text line is taken even when the atom number is out of range; otherwise the loop would
      // read the alias text as a property line.
      const std::string* alias = lines.Take(tooLong);
      if (!alias) return options.unendedPropertiesRead ? kMolBlockRead : kMolPropertiesUnended;
      if (tooLong) return kMolPropertyLineTooLong;
      if (!inRange) continue;
      MolAtom& a = mol.atoms[static_cast<size_t>(atom) - 1];
      if (options.readAliasMarks) ApplyAlias(a, *alias);
      else a.alias = *alias;
    } else if (letter == "G") {
      skip = 1;  // the group abbreviation's text
    } else if (letter == "S" && tag == "SKP") {
      double count = 0;
      size_t at = 6;
      std::string unused;
      // "S  SKP  2" passes over the next two lines; a blank, unreadable or non-positive count
      // passes over none.
      skip = ReadFixedField(*line, at, 3, 's', count, unused) == 1 && count > 0 ? static_cast<int>(count) : 0;
    } else if (letter == "M" && tag == "END") {
      return kMolBlockRead;
    } else if (letter == "M" && (tag == "CHG" || tag == "RAD")) {
      if (!ReadPropertyPairs(*line, atoms, tag[0], pairs)) continue;
      // Charges and radicals from the atom lines give way as a whole to these lines, once per
      // block. If atom 1 had +1 there and the first line is "M  CHG  1   2  -1", atom 1 ends at 0
      // and atom 2 at -1. Later lines add to this, so a reset on each would wipe earlier pairs. A
      // rejected line does not trigger it.
      if (!chargesReset) {
        chargesReset = true;
        for (MolAtom& a : mol.atoms)
          if (!a.aliased) a.charge = a.radical = 0;
      }
      for (const auto& [atom, value] : pairs) {
        MolAtom& a = mol.atoms[static_cast<size_t>(atom) - 1];
        (tag == "CHG" ? a.charge : a.radical) = value;
      }
    } else if (letter == "M" && tag == "ISO") {
      if (!ReadPropertyPairs(*line, atoms, 'I', pairs)) continue;
      // Without the option an atom can carry both a mass difference and an isotope, as the two are
      // stored apart.
      if (!isotopesReset && options.isotopesReplaceMassDifferences) {
        isotopesReset = true;
        for (MolAtom& a : mol.atoms) a.massDiff = 0;
      }
      for (const auto& [atom, mass] : pairs) mol.atoms[static_cast<size_t>(atom) - 1].isotope = mass;
    }
  }
  // Reached when the counted lines of a block without a version are used up; a missing "M  END" is
  // no error there.
  return kMolBlockRead;
}

}  // namespace

// Returns 1 for a value, 0 for a blank field and -1 for an unreadable one or a width outside 0 to
// 32. Callers that allow blanks test for >= 0, those that need a value for > 0 or == 1.
int ReadFixedField(const std::string& line, size_t& position, int width, char type, double& number,
                   std::string& text) {
  if (width < 0 || width > 32) return -1;
  if (type == 't') text.clear();
  // A position at or past the end gives an empty field, so lines with their trailing columns cut
  // off read as blanks.
  const size_t start = std::min(position, line.size());
  if (width == 0) {  // free format: from here as far as the number goes
    size_t i = start;
    while (i < line.size() && IsWhiteSpace(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !IsWhiteSpace(line[j])) ++j;
    position = j;
    // Here number keeps its old value, unlike a blank fixed-width field, which sets it to 0.
    if (i == j) return 0;
    return ParseNumber(std::string_view(line).substr(i, j - i), type, number) ? 1 : -1;
  }
  std::string_view field = std::string_view(line).substr(start, static_cast<size_t>(width));
  position = start + field.size();
  while (!field.empty() && IsWhiteSpace(field.back())) field.remove_suffix(1);
  // Type 'x' tells whether the columns are blank and accepts any content, so unused columns cannot
  // fail a line.
  if (type == 'x') return field.empty() ? 0 : 1;
  while (!field.empty() && IsWhiteSpace(field.front())) field.remove_prefix(1);
  if (type == 't') {
    text.assign(field);
    return field.empty() ? 0 : 1;
  }
  if (field.empty()) {
    number = 0;
    return 0;
  }
  return ParseNumber(field, type, number) ? 1 : -1;
}

// Fills mol from scratch. Errors in atom and bond lines carry the number of the line within its
// block, counted from 1.
MolBlockResult ParseMolBlock(const MolLineSource& next, ParsedMolecule& mol, const MolGrammarOptions& options) {
  mol = ParsedMolecule{};
  BlockLines lines(next, options);
  bool tooLong = false;
  double v = 0;
  std::string text;

  // Header: name, program line (its fields are not used), comment.
  const std::string* line = lines.Take(tooLong);
  if (!line) return {kMolNoFirstLine};
  // Tested before the length, so an overlong line of this kind is still reported as a spectrum
  // item.
  if (!line->empty() && (*line)[0] == '>' && line->find("<MASS SPECTRUM>") != std::string::npos)
    return {kMolSpectrumItemFirst};
  if (tooLong) return {kMolFirstLineTooLong};
  size_t position = 0;
  ReadFixedField(*line, position, 80, 't', v, mol.name);
  line = lines.Take(tooLong);
  if (!line) return {kMolNoSecondLine};
  if (tooLong) return {kMolSecondLineTooLong};
  line = lines.Take(tooLong);
  if (!line) return {kMolNoThirdLine};
  if (tooLong) return {kMolThirdLineTooLong};

  // Counts line.
  line = lines.Take(tooLong);
  if (!line) return {kMolNoCountsLine};
  if (tooLong) return {kMolCountsLineTooLong};
  position = 0;
  double counts[11] = {};
  static constexpr char kCountTypes[11] = {'s', 's', 's', 'x', 'b', 's', 's', 's', 's', 's', 's'};
  // Eleven fields of three columns put the version text at position 33. Blank counts become 0.
  for (int k = 0; k < 11; ++k)
    if (ReadFixedField(*line, position, 3, kCountTypes[k], counts[k], text) < 0) return {kMolCountsFieldError};
  std::string version;
  ReadFixedField(*line, position, 6, 't', v, version);
  const int atoms = static_cast<int>(counts[0]), bonds = static_cast<int>(counts[1]);
  const int stext = static_cast<int>(counts[5]), propertyLines = static_cast<int>(counts[10]);
  // Three columns have room for a minus sign, and a negative count cast to size_t would ask
  // reserve for a huge size.
  if (atoms < 0 || bonds < 0 || stext < 0) return {kMolCountsFieldError};

  // Atom block.
  mol.atoms.reserve(static_cast<size_t>(atoms));
  for (int i = 0; i < atoms; ++i) {
    line = lines.Take(tooLong);
    if (!line) return {kMolAtomLineMissing, i + 1};
    if (tooLong) return {kMolAtomLineTooLong, i + 1};
    MolAtom a;
    double z = 0, massDiff = 0, chargeCode = 0, parity = 0, valence = 0;
    position = 0;
    // The symbol is the one field that must not be blank, so a line may end right after it. Parity
    // is read for its check and then dropped.
    const bool ok = ReadFixedField(*line, position, 10, 'f', a.x, text) >= 0 &&
                    ReadFixedField(*line, position, 10, 'f', a.y, text) >= 0 &&
                    ReadFixedField(*line, position, 10, 'f', z, text) >= 0 &&
                    ReadFixedField(*line, position, 1, 'x', v, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 't', v, a.symbol) > 0 &&
                    ReadFixedField(*line, position, 2, 'b', massDiff, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'b', chargeCode, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'b', parity, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'x', v, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'x', v, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'b', valence, text) >= 0;
    if (!ok) return {kMolAtomFieldError, i + 1};
    a.z = z;
    // Some writers put both letters in upper case ("CL").
    if (a.symbol.size() == 2 && std::isupper(static_cast<unsigned char>(a.symbol[1])))
      a.symbol[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(a.symbol[1])));
    a.massDiff = static_cast<int>(massDiff);
    a.valence = static_cast<int>(valence);
    static constexpr int kCharges[8] = {0, 3, 2, 1, 0, -1, -2, -3};
    const int code = static_cast<int>(chargeCode);
    // The code is an index into the table: 1 gives +3, 3 gives +1, 5 gives -1 and 7 gives -3. Code
    // 4 is the uncharged doublet radical. Other codes keep the atom's defaults.
    if (code >= 1 && code <= 7) a.charge = kCharges[code];
    if (code == 4) a.radical = 2;
    mol.atoms.push_back(std::move(a));
  }

  // Bond block.
  mol.bonds.reserve(static_cast<size_t>(bonds));
  for (int i = 0; i < bonds; ++i) {
    line = lines.Take(tooLong);
    if (!line) return {kMolBondLineMissing, i + 1};
    if (tooLong) return {kMolBondLineTooLong, i + 1};
    double first = 0, second = 0, type = 0, stereo = 0;
    position = 0;
    const bool ok = ReadFixedField(*line, position, 3, 's', first, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 's', second, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'b', type, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'b', stereo, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'x', v, text) >= 0 &&
                    ReadFixedField(*line, position, 3, 'x', v, text) >= 0;
    if (!ok) return {kMolBondFieldError, i + 1};
    // The atom numbers stay as written, not turned into indexes into mol.atoms.
    mol.bonds.push_back({static_cast<int>(first), static_cast<int>(second), static_cast<int>(type),
                         static_cast<int>(stereo)});
  }

  // Stext entries: two lines each, skipped.
  for (int i = 0; i < 2 * stext; ++i) {
    line = lines.Take(tooLong);
    if (!line) return {kMolStextLineMissing};
    if (tooLong) return {kMolStextLineTooLong};
  }
  // Comes last because the pairs refer to atoms by number. The version counts as given when its
  // columns hold any text.
  return {ReadProperties(lines, mol, !version.empty(), propertyLines, options)};
}

}  // namespace formats
