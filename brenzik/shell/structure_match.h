#pragma once
// Whether the structure the document holds can still be the structure of a compound whose
// spectrum came without one (a JCAMP-DX or MSP file without a side file, a pasted record).
// The document keeps its structure for such a spectrum only while it can belong to it, so
// that fragments never explain one compound's peaks with another compound's structure.

#include <optional>
#include <string>

#include "brenzik/document/doc_spectrum.h"
#include "common/structure_record.h"

namespace brenzik {

// Why `structure`, held with the compound `previous`, is not that of `incoming`; nullopt
// while nothing tells them apart. The structure's own formula and nominal mass are compared
// with the incoming formula and molecular weight; the CAS and registry numbers and the name
// of the previous compound with those of the incoming one. What either side lacks is not
// compared.
std::optional<std::string> WhyStructureDoesNotFit(const StructureRecord& structure, const CompoundHeader& previous,
                                                  const CompoundHeader& incoming);

// The nominal mass of the molecule the drawing gives (implicit hydrogens counted); 0 for no
// drawing or one with labels a formula cannot hold.
int StructureNominalMass(const StructureRecord& structure);

}  // namespace brenzik
