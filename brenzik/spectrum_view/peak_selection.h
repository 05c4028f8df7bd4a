#pragma once
// The peaks the user marks in the spectrum pane: ten coloured slots, each counting how often
// its peak serves as a parent and as a fragment, and the table of parent-fragment links that
// form neutral losses. Clicks in "Set loss value" mode pair a pending parent with fragments
// below it. Changes of the parent and fragment lists are told through `notify` with the
// parent and fragment slots, as the "Selected m/z" pane follows them.

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "common/canvas/canvas.h"

namespace brenzik {

inline constexpr int kSelectionSlots = 10;
// Two m/z values closer than this are the same peak.
inline constexpr double kSameMzTolerance = 0.00005;
inline bool SameMz(double a, double b) { return std::abs(a - b) < kSameMzTolerance; }
inline constexpr char kTooManyPeaksText[] = "Cannot select more than %d peaks";
inline constexpr char kUnselectablePicksText[] = "%d out of requested next %d greatest peak%s cannot be selected";

struct SelectedPeakSlot {
  canvas::Color colour = canvas::kBlack;
  double mz = 0;  // 0: free
  int parentUses = 0;
  int fragmentUses = 0;
};

enum class ListChange { kParent, kFragment };

class PeakSelectionModel {
 public:
  enum Code : int {
    kByClickMode = 0,
    kAddParent = 1,
    kAddFragment = 2,
    kDropParent = 4,
    kDropFragment = 8,
    kSlotOf = 32,
    kFreeSlots = 64,
  };
  // LinkPeaks results.
  enum LinkResult : int { kNothing = 0, kLinked = 1, kUnlinked = 2, kNoFreeSlots = -1, kCannotSelect = -99 };

  PeakSelectionModel();

  std::function<void(ListChange list, int parentSlot, int fragmentSlot, bool added)> notify;
  std::function<void(const std::string&)> warn;

  // One slot operation on the peak at `mz` (see Code); adds return the m/z or 0 when no slot
  // is free, drops the m/z (negative when the uses reached 0) or 0.
  double SelectPeak(double mz, int code, bool report);
  // Links parent and fragment, or unlinks a linked pair; a LinkResult.
  int LinkPeaks(double parent, double fragment);

  // A click on `mz` in "Set loss value" mode. The first click makes a pending parent; the
  // next one pairs it: a lighter peak is linked to it (a linked pair is unlinked), the
  // parent itself or a heavier peak undoes the pick. While the mouse picks the parent
  // (`fixedParent` 0) a click above the pending parent only lets it go; with a fixed parent
  // that parent is pending again after every click.
  void ClickPeak(double mz, double fixedParent = 0);
  // Makes `parent` the pending parent (0: none), releasing the one pending before. Outside
  // "Set loss value" mode the parent keeps its slot but is not offered as pending.
  void SetParentFromPane(double parent, bool lossMode);
  // The pending parent gives back its use; the next click picks a parent.
  void ReleasePendingParent();
  double pendingParent() const { return clickMode_ == 2 ? pending_ : 0; }
  // 1: the next click picks a parent; 2: a parent is pending and the next click pairs it.
  void SetClickMode(int mode) { clickMode_ = mode; }
  int clickMode() const { return clickMode_; }

  // Links the `count` greatest peaks below the pending parent to it, in the order of
  // abundance (ties: higher m/z first), passing over peaks already linked to it and the
  // spectrum's first peak. `mzUnit` is the smallest m/z step; parents not above it + 1 or
  // above 4000 pick nothing. Picks that find no free slot are reported.
  void AutoSelectGreatestPeaks(const std::vector<DocPeak>& peaks, int count, double mzUnit);

  // Releases every link and slot; a pending parent stays.
  void ClearAll();
  // Releases the link of one pair and the uses it held; false when the pair is not linked.
  bool ClearLoss(double parent, double fragment);
  // The peaks the colour menu lists, ascending: every occupied slot except a pending parent
  // that is nothing else.
  std::vector<double> ListedPeaks() const;
  // Releases the links of the listed peak `row` in which it is the parent of a lighter peak
  // or the fragment of a heavier one; 1 when every use went, -1 when some did (or no such
  // row), 0 when none did.
  int DeselectListedPeak(int row);
  // Empties the whole model (a new spectrum).
  void Reset();

  int SlotOf(double mz) const;  // 1..10 within 0.00005, or -1
  int FreeSlots() const;
  canvas::Color SlotColourOfMz(double mz, canvas::Color fallback) const;
  const SelectedPeakSlot& slot(int index) const { return slots_[static_cast<size_t>(index)]; }
  bool IsLinked(double parent, double fragment) const;

  // Listed parents, ascending; the fragments linked to one parent, ascending.
  std::vector<double> Parents() const;
  std::vector<double> FragmentsOf(double parent) const;

 private:
  int FindListed(const std::array<double, kSelectionSlots + 1>& list, double mz) const;
  void Notify(ListChange list, int parentSlot, int fragmentSlot, bool added) const;

  std::array<SelectedPeakSlot, kSelectionSlots + 1> slots_;  // index 0 unused
  int occupied_ = 0;
  std::array<std::array<bool, kSelectionSlots + 1>, kSelectionSlots + 1> links_{};  // [parent][fragment]
  std::array<double, kSelectionSlots + 1> parentMz_{};
  std::array<int, kSelectionSlots + 1> parentLinks_{};
  std::array<double, kSelectionSlots + 1> fragmentMz_{};
  std::array<int, kSelectionSlots + 1> fragmentLinks_{};
  int clickMode_ = 1;
  double pending_ = 0;
};

}  // namespace brenzik
