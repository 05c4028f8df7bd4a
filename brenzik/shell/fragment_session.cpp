/*
 * Runs the fragmentation library on the document's structure or on a part of it, and keeps the
 * results in two separate lists. RunFragmentation fills the main list, RefreshFragmentList chooses
 * and orders what it shows, and RefreshCurrentFragment derives the highlight, the isotope marks
 * and the box's text from the current entry. Selecting and stepping change that entry and then
 * tell the panes. FragmentStructure fills the part list, which PickFragmentAtPoint reads
 * afterwards. Both lists write to the same information box, and both runs share the formula text.
 */
#include "brenzik/shell/fragment_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "brenzik/document/ionisation.h"
#include "brenzik/document/isotope_marks.h"
#include "brenzik/fragments/fragment_marks.h"
#include "brenzik/shell/brenzik_doc.h"
#include "common/chem/exact_mass.h"

namespace brenzik {
namespace {

enum StepKind { kPrevious, kNext, kRewind };

}  // namespace

FragmentSession::FragmentSession(BrenzikDoc& doc, DormikEntries entries)
    : doc_(doc), entries_(entries), list_(std::make_unique<FragmentList>()),
      partList_(std::make_unique<FragmentList>()), structureCopy_(std::make_unique<StructureRecord>()) {
  std::memset(structureCopy_.get(), 0, sizeof *structureCopy_);
  ClearHighlight();
}

void FragmentSession::ClearHighlight() {
  std::memset(&highlight_, 0, sizeof highlight_);
  // Set after the zeroing, since -1 and not 0 is the empty value of these two.
  highlight_.dottedBond = highlight_.doubleBond = -1;
}

// The request holds pointers to the structure, slot 0's points and formula_, not copies. The
// caller must set formula_ first and leave the three unchanged until Generate has returned.
FragmentationRequest FragmentSession::BuildRequest(const StructureRecord& structure, int ionisation) const {
  FragmentationRequest r{};
  r.structure = &structure;
  const DocSpectrum& s = doc_.Slot(0);
  const bool low = doc_.tolerance.lowResolution;
  const std::vector<PeakPoint>* points = FragmentationPoints(s, low);
  // The points are handed over in place through a cast, so both types need the same size and the
  // same order of fields; this checks the size.
  static_assert(sizeof(PeakPoint) == sizeof(DormikPeakPoint));
  if (points != nullptr && !points->empty()) {
    r.peakBlock.peaks = reinterpret_cast<const DormikPeakPoint*>(points->data());
    r.peakBlock.peakCount = static_cast<int32_t>(points->size());
    // The pointer tells which of the two peak sets was chosen, and the decimals must come from
    // that same set.
    r.peakBlock.decimals = points == &s.firstPoints ? s.firstPeaks.decimals : s.secondPeaks.decimals;
    // Unit masses are matched as unit masses, whatever decimals the display uses.
    if (std::all_of(points->begin(), points->end(), [](const PeakPoint& p) { return p.mz == std::floor(p.mz); }))
      r.peakBlock.decimals = 0;
  } else {
    // Without peaks the document's decimals are used, or 4 when it has none set.
    r.peakBlock.decimals = doc_.GetNumOfDec() != 0 ? doc_.GetNumOfDec() : 4;
  }
  // Low resolution overrides whatever decimals were chosen above.
  if (low) r.peakBlock.decimals = 0;
  // The tolerance in use: ppm or an absolute window.
  if (doc_.tolerance.ppmMode)
    r.peakBlock.ppmTolerance = doc_.tolerance.ppm;
  else
    r.peakBlock.absoluteTolerance = doc_.tolerance.absoluteTolerance;
  r.formula = formula_.c_str();
  r.ionisationOffset = ionisation;
  r.computeRates = 1;
  r.chargeSign = 0;
  r.sortByFormula = low ? 0 : 1;
  return r;
}

FragmentFetchOptions FragmentSession::FetchOptions() const {
  const InterpreterOptions& o = doc_.values.options;
  FragmentFetchOptions f;
  f.showRateColumn = o.showRelativeRate;
  f.showPercent = o.showPpmError;  // the option string's last flag: the rate percentage
  f.computePpm = !doc_.tolerance.lowResolution;
  // The same condition makes RunFragmentation pass -1 as the ionisation, so the two must change
  // together.
  f.electronTerm = doc_.ionisation.mode <= 0 && doc_.ionisation.deprotonated ? chem::kElectronMass : 0;
  return f;
}

int FragmentSession::FragmentStructure(const StructureRecord& part, int ionisation) {
  // Cleared before the library check, so that a missing library leaves no records of an earlier
  // part behind.
  partList_->Clear();
  if (!entries_.bound()) return 0;
  formula_ = doc_.compound.formula;
  const FragmentationRequest request = BuildRequest(part, ionisation);
  return partList_->Generate(request, nullptr, nullptr, entries_.fragmentation);
}

bool FragmentSession::RunFragmentation() {
  list_->Clear();
  ClearHighlight();
  infoBox_.Clear();  // nothing of the last compound stays on show
  if (doc_.structure.pointCount <= 0 || !entries_.bound()) return false;
  // The library gets a copy without marks, so the document's structure stays as it is. The counts
  // are checked on this copy, before the library sees it.
  CopyStructureStrippingMarks(*structureCopy_, doc_.structure);
  if (CheckedStructureCounts(*structureCopy_).damaged) {
    doc_.Warn("The structure is too big and fragmentation cannot be estimated");
    return false;
  }
  formula_ = doc_.compound.formula;
  // Deprotonated with mode 0 gives -1, while mode 1 stays 1 even when deprotonated is set.
  const int ionisation = doc_.ionisation.deprotonated && doc_.ionisation.mode <= 0 ? -1 : doc_.ionisation.mode;
  const FragmentationRequest request = BuildRequest(*structureCopy_, ionisation);
  int32_t comparison = 0, molecularMass = 0;
  if (list_->Generate(request, &comparison, &molecularMass, entries_.fragmentation) == 0) {
    infoBox_.Clear();
    doc_.Warn(kCannotProcessStructure);
    list_->Clear();
    return false;
  }
  RefreshFragmentList();
  // A structure the document could not weigh: the panes are offered the library's mass as
  // the parent m/z.
  if (!doc_.HasMolecularWeight() && molecularMass > 0) {
    HintPayload payload;
    payload.values = std::make_pair(static_cast<double>(molecularMass), 8.0);
    doc_.UpdateAllViews(nullptr, kHintNominalMass, payload);
  }
  return true;
}

void FragmentSession::RefreshFragmentList() {
  // Read before the list is rebuilt. It is a position and not a fragment: position 3 is asked for
  // again even if the new order puts another record there.
  const int remembered = list_->current();
  const InterpreterOptions& o = doc_.values.options;
  FragmentListing listing;
  listing.showUnspecified = o.showUnspecifiedCleavage;
  listing.showWithoutPeak = o.showFragmentsWithoutPeak;
  // A spectrum of unit masses is matched by the fragments' unit masses in either mode.
  listing.lowResolution = doc_.tolerance.lowResolution || list_->nominalOnly();
  listing.sortOrder = o.fragmentSortOrder;
  list_->SelectAndSort(listing, [this](double mz) { return HasDetectablePeak(mz); });
  list_->SetCurrent(remembered);
}

// The limit is a percentage of the highest peak: with a highest abundance of 1000 and a limit of
// 5, the nearest peak needs at least 50. The clamp to 99 keeps the highest peak itself detectable
// whatever limit is set.
bool FragmentSession::HasDetectablePeak(double mz) const {
  const FragmentTolerance& t = list_->tolerance();
  const int peak = FindNearestPeak(t, mz);
  if (peak < 0) return false;
  double highest = 0;
  for (int i = 0; i < t.peakCount; ++i) highest = std::max(highest, t.peaks[i].abundance);
  const double limit = std::clamp(doc_.values.detectionLimit, 0.0, 99.0);
  return t.peaks[peak].abundance >= highest * limit * 0.01;
}

bool FragmentSession::HasFragments() const {
  return doc_.structure.pointCount > 0 && entries_.bound() && list_->tolerance().peakCount > 0 &&
         list_->GetCount() > 0;
}

bool FragmentSession::CanShow() const { return HasFragments() && doc_.values.options.showFragments; }

void FragmentSession::RefreshCurrentFragment() {
  ClearHighlight();
  if (list_->GetCount() == 0) return;
  // The fetch comes before the highlight and the marks, which are built from what the list then
  // holds for the current fragment.
  list_->FetchCurrentFragment(infoBox_, FetchOptions(), entries_.fragmentForIndex);
  HighlightFragmentBonds(highlight_, doc_.structure, list_->atomPoints(),
                         list_->rearranged() != 0 ? list_->rearrangementSegments() : nullptr);
  MarkFragmentIsotopePeaks();
}

void FragmentSession::MarkFragmentIsotopePeaks() {
  // Cleared first, so that each early return leaves no marks of the previous fragment.
  isotopeMarks_.clear();
  if (!doc_.values.options.markIsotopePeaks || list_->GetCount() == 0) return;
  const FragmentTolerance& t = list_->tolerance();
  const int peak = FindNearestPeak(t, list_->GetCurrentMz());
  if (peak < 0) return;
  // A spectrum of mass numbers is marked at mass numbers.
  const bool nominal = doc_.tolerance.lowResolution || list_->nominalOnly();
  isotopeMarks_ = FragmentIsotopeMarks(chem::InterpreterElementTables(), list_->formulaText(),
                                       nominal ? list_->GetCurrentMz() : list_->GetCurrentExactMz(),
                                       t.peaks[peak].abundance, nominal);
}

void FragmentSession::SelectFragment(int position, DocView* sender) {
  // A position outside the list is ignored and no hint is sent.
  if (!CanShow() || position < 0 || position >= list_->GetCount()) return;
  // The box is empty after a new run, so the current position is fetched then even though it did
  // not change.
  if (position != list_->current() || !infoBox_.filled()) {
    list_->SetCurrent(position);
    RefreshCurrentFragment();
  } else {
    MarkFragmentIsotopePeaks();  // the option may have changed meanwhile
  }
  // Sent even when the position stayed the same.
  HintPayload payload;
  payload.value = ShownPosition();
  doc_.UpdateAllViews(sender, kHintFragmentChanged, payload);
}

void FragmentSession::Step(int how, DocView* sender) {
  if (!CanShow()) return;
  if (how == kNext) list_->MoveToNext();
  // A rewind passes through this step and the next one, so it goes back two places where a plain
  // previous goes back one: from position 5 to 3, not 4.
  if (how == kPrevious || how == kRewind) list_->MoveToPrevious();
  if (how == kRewind) list_->MoveToPrevious();
  RefreshCurrentFragment();
  HintPayload payload;
  payload.value = ShownPosition();
  doc_.UpdateAllViews(sender, kHintFragmentChanged, payload);
}

void FragmentSession::ShowPreviousFragment(DocView* sender) { Step(kPrevious, sender); }
void FragmentSession::ShowNextFragment(DocView* sender) { Step(kNext, sender); }
void FragmentSession::RewindFragment(DocView* sender) { Step(kRewind, sender); }

// Which arrow means forward depends on the sort order, so the key is translated before the step.
void FragmentSession::StepFragmentByKey(bool rightArrow, DocView* sender) {
  Step(KeyStepsForward(rightArrow, doc_.values.options.fragmentSortOrder) ? kNext : kPrevious, sender);
}

int FragmentSession::FindFragmentAtMz(double mz) const {
  int positions[kFragmentLookupMax];
  int n = 0;
  // Against unit masses the m/z is rounded half up, 77.4 to 77 and 77.5 to 78; otherwise the
  // document's tolerance sets the window around it.
  if (list_->nominalOnly())
    n = list_->FindFragmentsByIonMass(static_cast<int>(std::floor(mz + 0.5)), positions, kFragmentLookupMax);
  else
    n = list_->FindByMass(mz, doc_.tolerance.MassWindow(mz, 0, false), positions, kFragmentLookupMax);
  // List positions start at 0, so 1 is added to leave 0 free for no match.
  return n > 0 ? positions[0] + 1 : 0;
}

FragmentsAtMz FragmentSession::FragmentsAtCurrentMz() const {
  FragmentsAtMz at;
  if (!CanShow()) return at;
  const FragmentList& list = *list_;
  int positions[kFragmentLookupMax];
  int n = 0;
  if (doc_.tolerance.lowResolution || list.nominalOnly()) {
    at.mz = list.GetCurrentIonMass();
    n = list.FindFragmentsByIonMass(list.GetCurrentIonMass(), positions, kFragmentLookupMax);
  } else {
    at.mz = list.GetCurrentMz();
    // Fragments whose m/z differ by less than an electron are at one m/z.
    n = list.FindByMass(at.mz, chem::kElectronMass, positions, kFragmentLookupMax);
  }
  at.positions.assign(positions, positions + n);
  // Sorted into display order before the current fragment is looked up: positions 7, 2, 5 with
  // fragment 5 current become 2, 5, 7 and current 1. If the lookup did not return the current
  // fragment, the place falls back to 0.
  std::sort(at.positions.begin(), at.positions.end());
  const auto it = std::find(at.positions.begin(), at.positions.end(), list.current());
  at.current = it == at.positions.end() ? 0 : static_cast<int>(it - at.positions.begin());
  return at;
}

bool FragmentSession::MostAbundantExplainedPeak(double* mz) const {
  const FragmentTolerance& t = list_->tolerance();
  // While this is -1 the first explained peak is taken at any abundance. Later ones must be
  // strictly higher, so the earlier of two equal peaks wins, and the costlier fragment lookup is
  // skipped for peaks that could not win.
  int best = -1;
  for (int i = 0; i < t.peakCount; ++i)
    if ((best < 0 || t.peaks[i].abundance > t.peaks[best].abundance) && FindFragmentAtMz(t.peaks[i].mz) > 0) best = i;
  // The caller's m/z is left untouched when no peak is explained.
  if (best < 0) return false;
  *mz = t.peaks[best].mz;
  return true;
}

void FragmentSession::PickFragmentAtPoint(std::string_view loss, bool fill) {
  // With no records for the part, the box keeps what it shows.
  if (partList_->total() == 0) return;
  // The part's own ion: the first parent record (mechanism 0) without a secondary loss,
  // which in the library's ascending order is the monoisotopic one.
  int parent = 0;
  for (int p = 0; p < partList_->GetCount(); ++p) {
    const FragmentRecord* r = partList_->ListedRecord(p);
    if (r->mechanism == 0 && r->secondaryLoss == 0) {
      parent = p;
      break;
    }
  }
  // If no record passed the test this is still position 0, the first one listed.
  partList_->SetCurrent(parent);
  partList_->DescribeCurrentFragment(infoBox_, fill, loss, FetchOptions(), entries_.fragmentForIndex);
}

std::string FragmentSession::StructureCaption() const {
  const int best = list_->GetMaxDissociation();
  // This value stands for no dissociation to report, so the caption stays plain.
  if (best == -10000) return "Structure";
  char text[64];
  std::snprintf(text, sizeof text, "Structure, Maximum Dissociation = %d", best);
  return text;
}

}  // namespace brenzik
