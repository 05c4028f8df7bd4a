#pragma once
// Mass query texts: the language in which Tolvan asks the search engine for an exact-mass
// search, a precursor m/z search, or the packed mass window of a mass, an accurate m/z or
// an accurate loss (the text of the engine commands 87, 88, 103, 104 and 105). The writer
// and the parser both live here, so this file is the one definition of the language.
//
// A query is a run of items; each item is a key letter, "=", a value, and one blank:
//
//   m=<number>    mass (or m/z, see c=) as typed, "." as the decimal point
//   f=<formula>   elemental formula, in place of m=
//   r=<number>    tolerance in ppm
//   a=<number>    tolerance in mmu (thousandths of a mass unit)
//   c=<integer>   charge
//   e=<0|1>       1: the m/z is corrected for the electron mass
//   g=<formula>   gain: the formula is added to the target
//   l=<formula>   loss: the formula is taken from the target
//   p=<+|-|0>     polarity of the ion; 0: the polarity is not matched
//   i=<integer>   number of isotope peaks matched, 1..16
//
// Exactly one of m= and f=; at most one of r= and a=, and of g= and l=; each key at most
// once; values hold no blank. Example: "f=C6H12O6 r=5 g=1H c=1 p=0 i=2 ".
// Writers send items in the order the option records have always used; the parser takes
// them in any order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class MassQueryKey : char {
  kMass = 'm',
  kFormula = 'f',
  kTolerancePpm = 'r',
  kToleranceMmu = 'a',
  kCharge = 'c',
  kElectronCorrection = 'e',
  kGain = 'g',
  kLoss = 'l',
  kPolarity = 'p',
  kIsotopes = 'i',
};

// Builds a query item by item; values are written as given (texts as typed).
class MassQueryWriter {
 public:
  MassQueryWriter& Add(MassQueryKey key, std::string_view value);
  MassQueryWriter& Add(MassQueryKey key, int32_t value);
  MassQueryWriter& Add(MassQueryKey key, char value);

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A parsed query.
struct MassQuery {
  enum class Tolerance { kNone, kPpm, kMmu };

  bool isFormula = false;
  double mass = 0;                   // m=
  std::string formula;               // f=
  Tolerance toleranceUnits = Tolerance::kNone;
  double tolerance = 0;
  std::optional<int32_t> charge;
  std::optional<bool> electronCorrection;
  std::string gainFormula;           // g=, empty when absent
  std::string lossFormula;           // l=, empty when absent
  char polarity = '\0';              // '+', '-', '0', or '\0' when absent
  int32_t isotopes = 0;              // 0 when absent
};

// Reads a query; on failure returns false with a message naming the faulty item.
bool ParseMassQuery(std::string_view text, MassQuery& query, std::string& error);
