#pragma once
// The document's fragments: the list of the whole structure (the fragments the spectrum
// marks and the structure pane highlights) and the list of a part the user encloses in the
// structure pane, the fragment information box and the highlight of the current fragment.
// It builds the fragmentation requests from the document's structure, spectrum, tolerance
// and ionisation, and steps, selects and refreshes the current fragment. No Qt.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brenzik/depiction/fragment_highlight.h"
#include "brenzik/document/doc_spectrum.h"
#include "brenzik/fragments/dormik_binding.h"
#include "brenzik/fragments/fragment_info_box.h"
#include "brenzik/fragments/fragment_list.h"
#include "common/structure_record.h"

namespace brenzik {

class BrenzikDoc;
class DocView;

inline constexpr char kCannotProcessStructure[] = "Cannot process structure.";

// The listed fragments at the m/z of the current one, for the m/z bar's list.
struct FragmentsAtMz {
  double mz = 0;               // the nominal mass in low resolution
  std::vector<int> positions;  // list positions in display order; empty while none is shown
  int current = 0;             // the current fragment's place among them
};

class FragmentSession {
 public:
  FragmentSession(BrenzikDoc& doc, DormikEntries entries);

  bool LibraryBound() const { return entries_.bound(); }
  // Fragments the document's structure against slot 0's peaks; false (the list empty, the
  // box cleared, the user told) when the library gave nothing.
  bool RunFragmentation();
  // Lists the fragments the display options keep, keeping the current position when it is
  // still listed.
  void RefreshFragmentList();
  // A structure, the library, peaks and listed fragments.
  bool HasFragments() const;
  // HasFragments, and the option to show them on.
  bool CanShow() const;
  // The position shown to the other panes: current + 1, 0 while nothing is shown.
  int ShownPosition() const { return CanShow() ? list_->current() + 1 : 0; }

  // These send hint 1139 from `sender` with the new position.
  void SelectFragment(int position, DocView* sender = nullptr);
  void ShowPreviousFragment(DocView* sender = nullptr);
  void ShowNextFragment(DocView* sender = nullptr);
  void RewindFragment(DocView* sender = nullptr);
  void StepFragmentByKey(bool rightArrow, DocView* sender = nullptr);
  // Fetches the current fragment again and rebuilds its highlight and isotope marks.
  void RefreshCurrentFragment();
  // With "Mark Isotope Peaks" on, the isotope peaks the current fragment should bring,
  // scaled to the spectrum's peak at its m/z; none otherwise.
  void MarkFragmentIsotopePeaks();
  const std::vector<PeakPoint>& isotopeMarks() const { return isotopeMarks_; }
  FragmentsAtMz FragmentsAtCurrentMz() const;
  // 1-based position of the first listed fragment at `mz`, 0 when none.
  int FindFragmentAtMz(double mz) const;
  // A peak at `mz` whose abundance reaches the detection limit.
  bool HasDetectablePeak(double mz) const;
  // The most abundant peak a listed fragment explains; false when none.
  bool MostAbundantExplainedPeak(double* mz) const;

  // The part list: fragments `part` with `ionisation`; the number of records.
  int FragmentStructure(const StructureRecord& part, int ionisation);
  // The part list's first fragment (the whole part) into the box with "Highlighted" as its
  // type and `loss` as its loss when `fill`.
  void PickFragmentAtPoint(std::string_view loss, bool fill);

  // "Structure", or "Structure, Maximum Dissociation = %d" while fragments exist.
  std::string StructureCaption() const;

  const FragmentList& list() const { return *list_; }
  const FragmentList& partList() const { return *partList_; }
  FragmInfoBox& infoBox() { return infoBox_; }
  const FragmentHighlight& highlight() const { return highlight_; }
  void ClearHighlight();

 private:
  FragmentationRequest BuildRequest(const StructureRecord& structure, int ionisation) const;
  FragmentFetchOptions FetchOptions() const;
  void Step(int how, DocView* sender);

  BrenzikDoc& doc_;
  DormikEntries entries_;
  std::unique_ptr<FragmentList> list_, partList_;
  FragmInfoBox infoBox_;
  FragmentHighlight highlight_{};
  std::unique_ptr<StructureRecord> structureCopy_;  // what the library was given
  std::string formula_;                              // the request's formula, alive while it runs
  std::vector<PeakPoint> isotopeMarks_;
};

}  // namespace brenzik
