#include "common/chem/exact_mass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace chem {
namespace {

struct ElementMass {
  std::string_view symbol;
  double mass;
};

// Most abundant (or longest-lived) isotope of every symbol of element_symbols.cpp.
constexpr ElementMass kMasses[] = {
    {"H", 1.00782503223},   {"D", 2.01410177812},   {"He", 4.00260325413},  {"Li", 7.0160034366},
    {"Be", 9.012183065},    {"B", 11.00930536},     {"C", 12.0},            {"N", 14.00307400443},
    {"O", 15.99491461957},  {"F", 18.99840316273},  {"Ne", 19.9924401762},  {"Na", 22.989769282},
    {"Mg", 23.985041697},   {"Al", 26.98153853},    {"Si", 27.97692653465}, {"P", 30.97376199842},
    {"S", 31.9720711744},   {"Cl", 34.968852682},   {"Ar", 39.9623831237},  {"K", 38.9637064864},
    {"Ca", 39.962590863},   {"Sc", 44.95590828},    {"Ti", 47.94794198},    {"V", 50.94395704},
    {"Cr", 51.94050623},    {"Mn", 54.93804391},    {"Fe", 55.93493633},    {"Co", 58.93319429},
    {"Ni", 57.93534241},    {"Cu", 62.92959772},    {"Zn", 63.92914201},    {"Ga", 68.9255735},
    {"Ge", 73.921177761},   {"As", 74.92159457},    {"Se", 79.9165218},     {"Br", 78.9183376},
    {"Kr", 83.9114977282},  {"Rb", 84.9117897379},  {"Sr", 87.9056125},     {"Y", 88.9058403},
    {"Zr", 89.9046977},     {"Nb", 92.906373},      {"Mo", 97.90540482},    {"Tc", 97.9072124},
    {"Ru", 101.9043441},    {"Rh", 102.905498},     {"Pd", 105.9034804},    {"Ag", 106.9050916},
    {"Cd", 113.90336509},   {"In", 114.903878776},  {"Sn", 119.90220163},   {"Sb", 120.903812},
    {"Te", 129.906222748},  {"I", 126.9044719},     {"Xe", 131.9041550856}, {"Cs", 132.905451961},
    {"Ba", 137.905247},     {"La", 138.9063563},    {"Ce", 139.9054431},    {"Pr", 140.9076576},
    {"Nd", 141.907729},     {"Pm", 144.9127559},    {"Sm", 151.9197397},    {"Eu", 152.921238},
    {"Gd", 157.9241123},    {"Tb", 158.9253547},    {"Dy", 163.9291819},    {"Ho", 164.9303288},
    {"Er", 165.9302995},    {"Tm", 168.9342179},    {"Yb", 173.9388664},    {"Lu", 174.9407752},
    {"Hf", 179.946557},     {"Ta", 180.9479958},    {"W", 183.95093092},    {"Re", 186.9557501},
    {"Os", 191.961477},     {"Ir", 192.9629216},    {"Pt", 194.9647917},    {"Au", 196.96656879},
    {"Hg", 201.9706434},    {"Tl", 204.9744278},    {"Pb", 207.9766525},    {"Bi", 208.9803991},
    {"Po", 208.9824308},    {"At", 209.9871479},    {"Rn", 222.0175782},    {"Fr", 223.019736},
    {"Ra", 226.0254103},    {"Ac", 227.0277523},    {"Th", 232.0380558},    {"Pa", 231.0358842},
    {"U", 238.0507884},     {"Np", 237.0481736},    {"Pu", 244.0642053},    {"Am", 243.0613813},
    {"Cm", 247.0703541},    {"Bk", 247.0703073},    {"Cf", 251.0795886},    {"Es", 252.08298},
    {"Fm", 257.0951061},    {"Md", 258.0984315},    {"No", 259.10103},      {"Lr", 262.10961},
};
static_assert(std::size(kMasses) == 104);

constexpr int64_t kMaxCount = 100000;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Elements and groups up to a closing ')' or ']' (or the end), as a mass.
  bool Group(double* mass, char closing, int depth) {
    *mass = 0;
    while (Skip(), at_ < text_.size()) {
      const char c = text_[at_];
      if (c == closing) return true;
      double part = 0;
      if (c == '(') {
        if (depth > 16) return Fail("parentheses nested too deep");
        ++at_;
        if (!Group(&part, ')', depth + 1)) return false;
        if (at_ >= text_.size() || text_[at_] != ')') return Fail("a \"(\" is not closed");
        ++at_;
      } else if (c >= 'A' && c <= 'Z') {
        size_t length = 1;
        if (at_ + 1 < text_.size() && text_[at_ + 1] >= 'a' && text_[at_ + 1] <= 'z') length = 2;
        const std::string_view symbol = text_.substr(at_, length);
        const std::optional<double> m = MonoisotopicMass(symbol);
        if (!m) return Fail("unknown element \"" + std::string(symbol) + "\"");
        at_ += length;
        part = *m;
      } else {
        return Fail(std::string("unexpected \"") + c + "\"");
      }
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
    if (d < end && d > 0 && t[d - 1] == ']') {
      for (size_t i = d; i < end; ++i) value = value * 10 + (t[i] - '0');
      digits = static_cast<int>(end - d);
      end = d;
    }
  } else if (t.back() >= '0' && t.back() <= '9') {
    size_t d = end;
    while (d > 0 && t[d - 1] >= '0' && t[d - 1] <= '9') --d;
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
  if (*charge == 0) return false;
  *text = t.substr(0, end);
  return true;
}

}  // namespace

std::optional<double> MonoisotopicMass(std::string_view symbol) {
  for (const ElementMass& e : kMasses) {
    if (e.symbol == symbol) return e.mass;
  }
  return std::nullopt;
}

std::optional<FormulaMass> FormulaExactMass(std::string_view formula, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<FormulaMass> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  FormulaMass out;
  std::string_view body = formula;
  if (!CutCharge(&body, &out.charge)) return fail("the charge cannot be read");
  while (!body.empty() && body.front() == ' ') body.remove_prefix(1);
  while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
  if (!body.empty() && body.front() == '[') {
    if (body.back() != ']') return fail("a \"[\" is not closed");
    body = body.substr(1, body.size() - 2);
  }
  if (body.empty()) return fail("no formula");
  Reader reader(body);
  double mass = 0;
  if (!reader.Group(&mass, '\0', 0)) return fail(reader.error_);
  if (!(mass > 0)) return fail("no atoms");
  out.mass = mass - out.charge * kElectronMass;
  return out;
}

}  // namespace chem
