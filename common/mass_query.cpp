/*
 * Writes and reads the query text, a run of key=value items parted by blanks. The writer only
 * appends and checks nothing; the rules on keys and values are kept by ParseMassQuery. That
 * function cuts the text into items, refuses a repeated key or an empty value, and then checks the
 * value by its key. Results gather in a local MassQuery, so the caller's query stays as it was
 * when any item fails.
 */
#include "common/mass_query.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

MassQueryWriter& MassQueryWriter::Add(MassQueryKey key, std::string_view value) {
  text_ += static_cast<char>(key);
  text_ += '=';
  text_ += value;
  text_ += ' ';
  return *this;
}

MassQueryWriter& MassQueryWriter::Add(MassQueryKey key, int32_t value) { return Add(key, std::to_string(value)); }

// Without this overload a char would be promoted to an integer, and '+' would be sent as "43".
MassQueryWriter& MassQueryWriter::Add(MassQueryKey key, char value) { return Add(key, std::string_view(&value, 1)); }

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool ParseDecimal(std::string_view text, double& value) {
  // std::from_chars takes no leading plus sign, so "+1.5" is read as "1.5".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' || text.front() == '.')) {
    return false;  // refuses "inf", "nan" and the like
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The number must use up the whole text: "12.5x" stops at the x and is refused. An exponent is
  // accepted, so "1e3" gives 1000.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseInteger(std::string_view text, int32_t& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond 32 bits sets ec, so "2147483648" is refused; "1.5" is refused because reading
  // stops at the point.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool Fail(std::string& error, char key, std::string_view value, std::string_view why) {
  error = std::string(1, key) + "=" + std::string(value) + ": " + std::string(why);
  return false;
}

}  // namespace

bool ParseMassQuery(std::string_view text, MassQuery& query, std::string& error) {
  MassQuery parsed;
  std::string seen;
  bool hasTarget = false;
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos == text.size()) break;
    size_t end = pos;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view item = text.substr(pos, end - pos);
    pos = end;

    // "m=" passes this test with an empty value and is refused further down, with a message of its
    // own.
    if (item.size() < 2 || item[1] != '=') {
      error = "\"" + std::string(item) + "\" is not an item of the form key=value";
      return false;
    }
    const char key = item[0];
    const std::string_view value = item.substr(2);
    // Repeats are caught here for every key, so the cases below need only look for a clash between
    // two different keys.
    if (seen.find(key) != std::string::npos) return Fail(error, key, value, "the key is given twice");
    seen += key;
    if (value.empty()) return Fail(error, key, value, "the value is missing");

    switch (static_cast<MassQueryKey>(key)) {
      case MassQueryKey::kMass:
        // A flag rather than a test of the mass, because "m=0" is a valid target and leaves the
        // mass at its default.
        if (hasTarget) return Fail(error, key, value, "only one of m= and f= may be given");
        if (!ParseDecimal(value, parsed.mass)) return Fail(error, key, value, "not a decimal number");
        hasTarget = true;
        break;
      case MassQueryKey::kFormula:
        if (hasTarget) return Fail(error, key, value, "only one of m= and f= may be given");
        parsed.isFormula = true;
        parsed.formula = value;
        hasTarget = true;
        break;
      case MassQueryKey::kTolerancePpm:
      case MassQueryKey::kToleranceMmu:
        // The units double as the mark that a tolerance was given: after "r=5" they are kPpm, so
        // "a=2" fails here, and "r=0" still counts as given.
        if (parsed.toleranceUnits != MassQuery::Tolerance::kNone) return Fail(error, key, value, "only one of r= and a= may be given");
        if (!ParseDecimal(value, parsed.tolerance) || parsed.tolerance < 0) {
          return Fail(error, key, value, "not a tolerance (a decimal number, 0 or more)");
        }
        parsed.toleranceUnits = key == 'r' ? MassQuery::Tolerance::kPpm : MassQuery::Tolerance::kMmu;
        break;
      case MassQueryKey::kCharge: {
        int32_t charge = 0;
        if (!ParseInteger(value, charge)) return Fail(error, key, value, "not an integer");
        parsed.charge = charge;
        break;
      }
      case MassQueryKey::kElectronCorrection:
        if (value != "0" && value != "1") return Fail(error, key, value, "must be 0 or 1");
        parsed.electronCorrection = value == "1";
        break;
      case MassQueryKey::kGain:
      case MassQueryKey::kLoss:
        // Empty can stand for "not given" because an empty value was refused before the switch.
        if (!parsed.gainFormula.empty() || !parsed.lossFormula.empty()) {
          return Fail(error, key, value, "only one of g= and l= may be given");
        }
        (key == 'g' ? parsed.gainFormula : parsed.lossFormula) = value;
        break;
      case MassQueryKey::kPolarity:
        if (value != "+" && value != "-" && value != "0") return Fail(error, key, value, "must be +, - or 0");
        parsed.polarity = value[0];
        break;
      case MassQueryKey::kIsotopes:
        // The number is stored before its range is checked; a refused one is dropped together with
        // the local query.
        if (!ParseInteger(value, parsed.isotopes) || parsed.isotopes < 1 || parsed.isotopes > 16) {
          return Fail(error, key, value, "must be an integer from 1 to 16");
        }
        break;
      default:
        return Fail(error, key, value, "unknown key");
    }
  }
  if (!hasTarget) {
    error = "the query names no mass (m=) and no formula (f=)";
    return false;
  }
  query = std::move(parsed);
  error.clear();
  return true;
}
