/*
 * Computes the exact mass of a chemical formula with an optional charge. The charge is cut off the
 * end first, then enclosing square brackets are removed, and a recursive reader sums element
 * masses times their counts. The electrons lost or gained are accounted for last. The first error
 * ends the reading, and its text reaches the caller if it passed a string for it.
 */
#include "common/chem/exact_mass.h"

#include <cstdint>
#include <string>

#include "common/chem/element_symbols.h"
#include "common/chem/element_tables.h"

namespace chem {
namespace {

constexpr int64_t kMaxCount = 100000;

// A recursive-descent reader with one cursor shared by all nesting levels. It keeps only a view of
// the text, and after a failure error_ holds the reason.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Elements and groups up to a closing ')' or ']' (or the end), as a mass.
  bool Group(double* mass, char closing, int depth) {
    *mass = 0;
    // Spaces are skipped before the bounds test, so trailing spaces end the loop instead of being
    // read as a symbol.
    while (Skip(), at_ < text_.size()) {
      const char c = text_[at_];
      // The closing character is left for the caller to consume.
      if (c == closing) return true;
      double part = 0;
      if (c == '(') {
        // Bounds the recursion: the outermost level has depth 0, so 17 nested parentheses are read
        // and an 18th is refused.
        if (depth > 16) return Fail("parentheses nested too deep");
        ++at_;
        if (!Group(&part, ')', depth + 1)) return false;
        if (at_ >= text_.size() || text_[at_] != ')') return Fail("a \"(\" is not closed");
        ++at_;
      } else if (c >= 'A' && c <= 'Z') {
        size_t length = 1;
        // A lower-case letter always joins the capital before it: "Co" is one element, "CO" is
        // two. There is no retry with one letter, so an unknown pair fails.
        if (at_ + 1 < text_.size() && text_[at_ + 1] >= 'a' && text_[at_ + 1] <= 'z') length = 2;
        const std::string_view symbol = text_.substr(at_, length);
        const std::optional<double> m = MonoisotopicMass(symbol);
        if (!m) return Fail("unknown element \"" + std::string(symbol) + "\"");
        at_ += length;
        part = *m;
      } else {
        return Fail(std::string("unexpected \"") + c + "\"");
      }
      // Count leaves this untouched when no digits follow, so it must start at 1. In "(CH2)3" the
      // part is the mass of CH2 and the count 3.
      int64_t count = 1;
      if (!Count(&count)) return false;
      *mass += part * static_cast<double>(count);
    }
    return closing == '\0' || Fail(std::string("a \"") + (closing == ')' ? '(' : '[') + "\" is not closed");
  }

  // Digits after a symbol or group; 1 when there are none.
  bool Count(int64_t* count) {
    Skip();
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return true;
    int64_t n = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      n = n * 10 + (text_[at_++] - '0');
      // Checked at each digit, so n stays below 1000010 and cannot overflow.
      if (n > kMaxCount) return Fail("a count above 100000");
    }
    *count = n;
    return true;
  }

  void Skip() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string error_;
};

// The charge written at the end of `text` ("+", "2-", "+2"), removed from it; 0 when none.
bool CutCharge(std::string_view* text, int* charge) {
  std::string_view t = *text;
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  *charge = 0;
  if (t.empty()) return true;
  // "+2" / "-2" after a bracket; "2+" / "2-"; a bare sign.
  size_t end = t.size();
  int sign = 0;
  int digits = 0;
  int value = 0;
  if (t.back() == '+' || t.back() == '-') {
    sign = t.back() == '+' ? 1 : -1;
    --end;
    // Digits before the sign count as the charge only after a closing bracket.
    size_t d = end;
    while (d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9') --d;
    // "[Ca]2+" has charge 2, but in "Ca2+" the 2 stays in the formula as an atom count and the
    // charge is 1.
    if (d < end && d > 0 && t[d - 1] == ']') {
      for (size_t i = d; i < end; ++i) value = value * 10 + (t[i] - '0');
      digits = static_cast<int>(end - d);
      end = d;
    }
  } else if (t.back() >= '0' && t.back() <= '9') {
    size_t d = end;
    while (d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9') --d;
    // "[SO4]-2" is read as charge -2. Without the bracket the text is left whole, and the reader
    // then refuses the "-".
    if (d > 1 && (t[d - 1] == '+' || t[d - 1] == '-') && t[d - 2] == ']') {
      sign = t[d - 1] == '+' ? 1 : -1;
      for (size_t i = d; i < end; ++i) value = value * 10 + (t[i] - '0');
      digits = static_cast<int>(end - d);
      end = d - 1;
    }
  }
  if (sign == 0) return true;
  if (digits > 3) return false;
  *charge = sign * (digits > 0 ? value : 1);
  // An explicit zero, as in "[Na]0+", is an error rather than a neutral formula.
  if (*charge == 0) return false;
  *text = t.substr(0, end);
  return true;
}

}  // namespace

std::optional<double> MonoisotopicMass(std::string_view symbol) {
  // A symbol must pass this list as well as the element table, so "T" is refused here whatever the
  // table holds.
  if (!IsElementSymbol(symbol)) return std::nullopt;
  const int element = FindElement(symbol);
  if (element < 0) return std::nullopt;
  return BuiltInElementTables().at[static_cast<size_t>(element)].exact_wt;
}

std::optional<FormulaMass> FormulaExactMass(std::string_view formula, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<FormulaMass> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  FormulaMass out;
  std::string_view body = formula;
  // Must come before the bracket test: "[C2H5]+" ends in "]" only once its charge is gone.
  if (!CutCharge(&body, &out.charge)) return fail("the charge cannot be read");
  while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  if (!body.empty() && body.front() == '[') {
    // A lone "[" fails here too, so the size - 2 below cannot wrap around.
    if (body.back() != ']') return fail("a \"[\" is not closed");
    body = body.substr(1, body.size() - 2);
  }
  if (body.empty()) return fail("no formula");
  Reader reader(body);
  double mass = 0;
  if (!reader.Group(&mass, '\0', 0)) return fail(reader.error_);
  // Counts of zero are accepted, so "H0" gets this far with mass 0.
  if (!(mass > 0)) return fail("no atoms");
  // A positive ion has lost electrons and is lighter, a negative one heavier. The result is a
  // mass, not divided by the charge.
  out.mass = mass - out.charge * kElectronMass;
  return out;
}

}  // namespace chem
