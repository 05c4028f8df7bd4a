#pragma once
// The stream form of a Spectrum, embedded in the saved-state file and the hit-list files:
// the six numbers, name, formula, contributor, comment, peaks, other-database bits, both
// locators (8 bytes each, padding written as zero), record stamp, synonyms, extra fields,
// both packed masses, annotations, RI values, the four trailing bytes and the structure.
//
// Reading never throws: a failure shows as the stream's failed flag, and the spectrum keeps
// the values read before it and its old values for the rest. A vector count that is negative
// or larger than the bytes left fails the stream with the vector unchanged; so does a
// shortage of memory while sizing it.

#include <vector>

#include "tolvan/engine_client/spectrum.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

OutStream& WriteSpectrumToStream(OutStream& out, const Spectrum& spectrum);
InStream& ReadSpectrumFromStream(InStream& in, Spectrum& spectrum);

OutStream& WritePeakList(OutStream& out, const std::vector<SpectrumPeak>& peaks);
InStream& ReadPeakList(InStream& in, std::vector<SpectrumPeak>& peaks);
OutStream& WritePeakAnnotations(OutStream& out, const std::vector<PeakAnnotation>& annotations);
InStream& ReadPeakAnnotations(InStream& in, std::vector<PeakAnnotation>& annotations);
OutStream& WriteRiValues(OutStream& out, const std::vector<SpectrumRiValue>& values);
InStream& ReadRiValues(InStream& in, std::vector<SpectrumRiValue>& values);

}  // namespace tolvan
