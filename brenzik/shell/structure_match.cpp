/*
 * Looks for a contradiction between the drawing a document holds and a newly arrived compound
 * header, and words the first one found. The drawing's formula and the header's both go through
 * Hill(), so they can be compared as plain strings. Formula and weight are tested against the
 * drawing itself, the numbers and name against the previous header.
 */
#include "brenzik/shell/structure_match.h"

#include <memory>

#include "brenzik/chem/structure_rings.h"
#include "brenzik/document/text_utilities.h"
#include "brenzik/input/sd_formula.h"
#include "platform/codepage.h"

namespace brenzik {
namespace {

struct HillFormula {
  std::string text;  // empty when the formula cannot be read
  // Stays 0 for an unreadable formula, because Hill() turns down any mass of 0 or less.
  int nominalMass = 0;
};

HillFormula Hill(const std::string& formula) {
  char buffer[64] = {};
  const int mass = NormalizeSdFormula(buffer, sizeof buffer, formula.c_str());
  if (mass <= 0) return {};
  return {buffer, mass};
}

// The formula the drawing itself gives (implicit hydrogens counted); empty when it has
// labels the formula cannot hold.
HillFormula StructureFormula(const StructureRecord& structure) {
  // PrepareStructureRecord takes a mutable record, so it gets a copy and the caller's drawing
  // stays untouched.
  auto copy = std::make_unique<StructureRecord>(structure);
  std::string formula;
  if (PrepareStructureRecord(copy.get(), 0, kPrepareOnlyFormula, formula, 64) != 0 || formula.empty()) return {};
  return Hill(formula);
}

}  // namespace

std::optional<std::string> WhyStructureDoesNotFit(const StructureRecord& structure, const CompoundHeader& previous,
                                                  const CompoundHeader& incoming) {
  if (structure.pointCount <= 0) return std::nullopt;
  const HillFormula own = StructureFormula(structure);
  if (!own.text.empty()) {
    const HillFormula formula = Hill(incoming.formula);
    if (!formula.text.empty() && formula.text != own.text)
      return "the structure is " + own.text + ", the compound " + formula.text;
    // Also reached when the incoming formula is missing or unreadable; a weight of 0 counts as not
    // given.
    if (incoming.molecularWeight != 0 && static_cast<int>(incoming.molecularWeight) != own.nominalMass)
      return "the structure weighs " + std::to_string(own.nominalMass) + ", the compound " +
             std::to_string(incoming.molecularWeight);
  }
  // Equal numbers do not settle the match: the later checks still run.
  if (previous.casNumber > 0 && incoming.casNumber > 0 && previous.casNumber != incoming.casNumber)
    return "CAS " + FormatCasNumber(previous.casNumber) + " is not CAS " + FormatCasNumber(incoming.casNumber);
  if (previous.epaNumber > 0 && incoming.epaNumber > 0 && previous.epaNumber != incoming.epaNumber)
    return "registry number " + std::to_string(previous.epaNumber) + " is not " + std::to_string(incoming.epaNumber);
  // Isomers get this far: 2-HEXANONE and 3-HEXANONE share C6H12O, so without differing numbers
  // only the name separates them.
  const std::string before = TrimText(previous.name), now = TrimText(incoming.name);
  if (!before.empty() && !now.empty() && !platform::EqualNoCase(before, now))
    return "\"" + before + "\" is not \"" + now + "\"";
  return std::nullopt;
}

int StructureNominalMass(const StructureRecord& structure) {
  return structure.pointCount > 0 ? StructureFormula(structure).nominalMass : 0;
}

}  // namespace brenzik
