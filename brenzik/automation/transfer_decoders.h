#pragma once
// What the interpreter's transfer object does with the values a client puts into it: the
// decoders of the compound hand-over array's positions, the whole array decoded into a
// draft of the document's records, the peak array of its own and the one-number-at-a-time
// peak protocol. No Qt and no document: the caller hands in copies of the records and keeps
// them only when the call succeeds, so a refused hand-over changes nothing.
//
// Results are the automation result codes (kOk, kInvalidArg, kFail).

#include <cstdint>
#include <string>

#include "brenzik/document/doc_spectrum.h"
#include "common/automation/transfer_value.h"
#include "common/structure_record.h"
#include "common/structure_validation.h"

namespace brenzik {

// Position 0: [casNumber, epaNumber, dbNumber, molecularWeight, handoverCode, handoverId]
// from a one-dimensional array of 32-bit integers or reals (reals rounded); refuses other
// types and elements that do not convert to a 32-bit integer.
int32_t DecodeTransferNumbers(const automation::Value& v, CompoundHeader& header);
// Position 1: [name, formula, comment] from a one-dimensional array of texts, in
// Windows-1252 (characters it lacks become "?"), cut to their fields; a missing or null
// text empties its field.
int32_t DecodeTransferTexts(const automation::Value& v, CompoundHeader& header);
// Position 2 and the peak array of its own: m/z and abundance pairs of 16/32-bit integers
// or reals, one-dimensional (pairs in a row) or two-dimensional with one side of 2 (along
// the other side; a 2 x 2 array runs along its first dimension). 16-bit values are read
// unsigned, reals rounded. Peaks with an abundance above 0 and 0 < m/z < 4000 are kept,
// sorted and merged (NormalisePeakSet); the spectrum is then finalised with
// `molecularWeight`.
int32_t DecodeTransferPeaks(const automation::Value& v, DocSpectrum& spectrum, double molecularWeight);
// Position 3: the structure drawing [points, bond ends, rings, labels, radius], x y per
// point, bond types, ring centres, label positions, label points. Counts promising more
// values than the array holds leave the rest 0; entries beyond the record's room are
// skipped. A structure that is not consistent (ValidateStructureRecord) is refused.
int32_t DecodeTransferStructure(const automation::Value& v, StructureRecord& structure);
// Position 4: the label texts, each ended by "\r", for the labels position 3 gave (first
// five characters each). An empty text is refused while the structure has labels.
int32_t DecodeTransferLabels(const automation::Value& v, StructureRecord& structure);
// Position 5: accurate peaks as (m/z text, abundance text) pairs; 1 <= m/z < 4000 and an
// abundance above 0 are kept, the set's decimals from the texts (at most
// `displayDecimals`, 4 when 0); the accurate set then becomes the plotted one.
int32_t DecodeTransferAccuratePeaks(const automation::Value& v, DocSpectrum& spectrum, int displayDecimals);
// Position 6: [precursor type, precursor m/z, parent mass, whole number, second precursor
// m/z]. A type without "[", "]" and one of H, a, K clears the type; a text that is no number
// sets its field to 0 (the parent mass to the molecular weight) and is reported on standard
// error. Refused only for a value of another type or shape.
int32_t DecodeTransferPrecursor(const automation::Value& v, DocSpectrum& spectrum, CompoundHeader& header);

// The records a hand-over writes, copied from the document and committed by the caller.
struct CompoundDraft {
  CompoundHeader header;
  DocSpectrum spectrum;        // the document's incoming spectrum
  StructureRecord structure{};
  bool structureCleared = false;  // the structure was replaced or cleared
  bool processLater = false;      // positions 0, 1 or 2 came: the compound is processed on the timer
  bool peaksGiven = false;        // position 2 came: a whole spectrum, as after a peak array
};

// The whole hand-over array into `draft`. kInvalidArg when the value is not a
// one-dimensional array of values or any position fails to decode; `draft` is then
// half-written and must be dropped.
int32_t DecodeCompoundTransfer(const automation::Value& v, int displayDecimals, CompoundDraft& draft);

// The one-number-at-a-time peak protocol: -1 starts a spectrum (as does any first value),
// then m/z (0..3999) and abundance (> 0) in turns, a repeated m/z replacing the last peak;
// -2 ends it. Anything else is kFail with nothing changed.
class ObjValProtocol {
 public:
  // `finished` is set when this value ended a spectrum (the views are then told).
  int32_t Put(int32_t value, DocSpectrum& spectrum, int displayDecimals, bool* finished);
  int32_t lastValue() const { return lastValue_; }
  int state() const { return state_; }
  // A peak array completed a spectrum: only a start mark is taken next.
  void SpectrumCompleted() {
    state_ = 1;
    pendingMz_ = -1;
  }

 private:
  int state_ = 0;
  int32_t pendingMz_ = -1;
  int32_t lastValue_ = 0;
};

}  // namespace brenzik
