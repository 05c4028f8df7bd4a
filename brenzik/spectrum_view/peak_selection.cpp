/*
 * Keeps the marked peaks as use-counted slots and the losses as a link table indexed by slot
 * number, so entry i of parentMz_ and fragmentMz_ belongs to slots_[i]. Each link rests on one
 * parent use and one fragment use: SelectPeak takes or returns uses, LinkPeaks toggles a pair.
 * Unlinking does not return the uses, so the callers here follow it with drops for both peaks.
 * Clicks run a two-state cycle through clickMode_ and pending_, and the pending parent holds a use
 * of its own.
 */
#include "brenzik/spectrum_view/peak_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brenzik {
namespace {

constexpr std::array<canvas::Color, kSelectionSlots + 1> kSlotColours = {
    canvas::kBlack,          canvas::Rgb(0, 0, 255),   canvas::Rgb(128, 0, 0),   canvas::Rgb(0, 0, 128),
    canvas::Rgb(0, 255, 255), canvas::Rgb(255, 0, 255), canvas::Rgb(0, 128, 0),   canvas::Rgb(0, 255, 0),
    canvas::Rgb(128, 0, 128), canvas::Rgb(255, 255, 0), canvas::Rgb(128, 0, 128)};

}  // namespace

PeakSelectionModel::PeakSelectionModel() {
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i].colour = kSlotColours[i];
}

void PeakSelectionModel::Notify(ListChange list, int parentSlot, int fragmentSlot, bool added) const {
  if (notify) notify(list, parentSlot, fragmentSlot, added);
}

int PeakSelectionModel::SlotOf(double mz) const {
  // A free slot holds 0 and has to be skipped, or an m/z near 0 would match it.
  for (int i = 1; i <= kSelectionSlots; ++i)
    if (slots_[static_cast<size_t>(i)].mz > 0 && SameMz(slots_[static_cast<size_t>(i)].mz, mz)) return i;
  return -1;
}

int PeakSelectionModel::FreeSlots() const { return kSelectionSlots - occupied_; }

canvas::Color PeakSelectionModel::SlotColourOfMz(double mz, canvas::Color fallback) const {
  const int i = SlotOf(mz);
  return i > 0 ? slots_[static_cast<size_t>(i)].colour : fallback;
}

// Queries are answered before mz is checked. Matching here is exact, unlike in SlotOf, so callers
// need to pass the m/z as the slot stores it. Two adds of a new parent followed by two drops
// return mz, mz, mz and then -mz.
double PeakSelectionModel::SelectPeak(double mz, int code, bool report) {
  if (code == kSlotOf) return SlotOf(mz);
  if (code == kFreeSlots) return FreeSlots();
  if (code == kByClickMode) code = clickMode_ == 1 ? kAddParent : kAddFragment;
  if (!(mz > 0)) return 0;
  for (int i = 1; i <= kSelectionSlots; ++i) {
    SelectedPeakSlot& s = slots_[static_cast<size_t>(i)];
    if (s.mz != mz) continue;
    int& uses = (code == kAddParent || code == kDropParent) ? s.parentUses : s.fragmentUses;
    if (code == kAddParent || code == kAddFragment) {
      ++uses;
      return mz;
    }
    if (uses <= 0) return 0;
    if (--uses > 0) return mz;
    // The slot is freed only when both counts are 0; a peak that is still a fragment keeps its
    // slot though its last parent drop returns -mz.
    if (s.parentUses == 0 && s.fragmentUses == 0) {
      s.mz = 0;
      --occupied_;
    }
    return -mz;
  }
  if (code != kAddParent && code != kAddFragment) return 0;
  for (int i = 1; i <= kSelectionSlots; ++i) {
    SelectedPeakSlot& s = slots_[static_cast<size_t>(i)];
    if (s.mz > 0) continue;
    s.mz = mz;
    s.parentUses = code == kAddParent ? 1 : 0;
    s.fragmentUses = code == kAddFragment ? 1 : 0;
    ++occupied_;
    return mz;
  }
  if (report && warn) {
    char text[64];
    std::snprintf(text, sizeof text, kTooManyPeaksText, kSelectionSlots);
    warn(text);
  }
  return 0;
}

int PeakSelectionModel::FindListed(const std::array<double, kSelectionSlots + 1>& list, double mz) const {
  for (int i = 1; i <= kSelectionSlots; ++i)
    if (list[static_cast<size_t>(i)] > 0 && SameMz(list[static_cast<size_t>(i)], mz)) return i;
  return -1;
}

int PeakSelectionModel::LinkPeaks(double parent, double fragment) {
  int p = FindListed(parentMz_, parent), f = FindListed(fragmentMz_, fragment);
  if (p > 0 && f > 0) {
    const auto ps = static_cast<size_t>(p), fs = static_cast<size_t>(f);
    if (!links_[ps][fs]) {
      links_[ps][fs] = true;
      ++parentLinks_[ps];
      ++fragmentLinks_[fs];
      Notify(ListChange::kFragment, p, f, true);
      return kLinked;
    }
    links_[ps][fs] = false;
    // A fragment shared by two parents stays listed, without a notification, until its second link
    // goes.
    if (--fragmentLinks_[fs] <= 0) {
      fragmentLinks_[fs] = 0;
      Notify(ListChange::kFragment, p, f, false);
      fragmentMz_[fs] = 0;
    }
    if (--parentLinks_[ps] <= 0) {
      parentLinks_[ps] = 0;
      // Told before the m/z is zeroed, so a listener that calls Parents() still sees this parent.
      Notify(ListChange::kParent, p, f, false);
      parentMz_[ps] = 0;
    }
    return kUnlinked;
  }
  if (p < 0) p = SlotOf(parent);
  if (f < 0) f = SlotOf(fragment);
  // Both peaks are counted before either is selected: two new peaks with one free slot are refused
  // with nothing changed.
  if ((p < 0 ? 1 : 0) + (f < 0 ? 1 : 0) > FreeSlots()) return kNoFreeSlots;
  if (p < 0) {
    if (SelectPeak(parent, kAddParent, true) == 0) return kCannotSelect;
    p = SlotOf(parent);
  }
  if (f < 0) {
    if (SelectPeak(fragment, kAddFragment, true) == 0) return kCannotSelect;
    f = SlotOf(fragment);
  }
  const auto ps = static_cast<size_t>(p), fs = static_cast<size_t>(f);
  links_[ps][fs] = true;
  ++parentLinks_[ps];
  ++fragmentLinks_[fs];
  // Takes the slot's m/z, so that later exact matches in SelectPeak succeed even when the argument
  // differed within the tolerance.
  if (!(parentMz_[ps] > 0)) parentMz_[ps] = slots_[ps].mz;
  if (!(fragmentMz_[fs] > 0)) fragmentMz_[fs] = slots_[fs].mz;
  // The parent is announced even when it was already listed.
  Notify(ListChange::kParent, p, f, true);
  Notify(ListChange::kFragment, p, f, true);
  return kLinked;
}

void PeakSelectionModel::ClickPeak(double mz, double fixedParent) {
  if (!(mz > 0)) return;
  const double pending = pendingParent();
  if (pending > 0 && pending < mz && fixedParent == 0) {
    SelectPeak(pending, kDropParent, true);
    pending_ = 0;
    clickMode_ = 1;
    return;
  }
  // With no slot free picked is 0, and neither branch below touches the mode or the pending
  // parent.
  const double picked = SelectPeak(mz, clickMode_ == 1 ? kAddParent : kAddFragment, true);
  if (clickMode_ == 1) {
    if (picked > 0) {
      pending_ = picked;
      clickMode_ = 2;
    }
  } else if (picked > 0) {
    const double parent = pending_;
    pending_ = 0;
    clickMode_ = 1;
    // Each link holds one parent use and one fragment use of its peaks; a pair that is no
    // link gives back the uses the two clicks took.
    int drops = 1;
    if (parent > picked) {
      const int result = LinkPeaks(parent, picked);
      // Clicking 500 and then 300 leaves one use each for the link. Clicking both again raises the
      // counts to 2 and unlinks, so two drops bring them to 0 and free the slots. A failed link,
      // or a second click on the parent itself, drops only what the clicks took.
      drops = result == kUnlinked ? 2 : result == kLinked ? 0 : 1;
    }
    for (int i = 0; i < drops; ++i) {
      SelectPeak(picked, kDropFragment, false);
      SelectPeak(parent, kDropParent, false);
    }
  }
  if (fixedParent != 0) SetParentFromPane(fixedParent, true);
}

void PeakSelectionModel::ReleasePendingParent() {
  // A parent set outside "Set loss value" mode holds its use too, though it is not offered.
  if (pending_ > 0) SelectPeak(pending_, kDropParent, true);
  pending_ = 0;
  clickMode_ = 1;
}

void PeakSelectionModel::SetParentFromPane(double parent, bool lossMode) {
  const bool borrowed = !lossMode && clickMode_ == 1;
  if (borrowed) clickMode_ = 2;
  ReleasePendingParent();
  if (parent > 0 && SelectPeak(parent, kAddParent, false) > 0) {
    pending_ = parent;
    // With mode 1 restored pendingParent() answers 0, while pending_ still records the use to be
    // returned later.
    clickMode_ = borrowed ? 1 : 2;
  }
}

void PeakSelectionModel::AutoSelectGreatestPeaks(const std::vector<DocPeak>& peaks, int count, double mzUnit) {
  const double parent = pendingParent();
  if (!(mzUnit + 1 < parent && parent <= 4000) || count <= 0) return;
  // The binary search relies on peaks ascending by m/z; the tolerance keeps the parent itself out.
  const auto below = std::lower_bound(peaks.begin(), peaks.end(), parent - kSameMzTolerance,
                                      [](const DocPeak& p, double mz) { return p.mz < mz; });
  if (below == peaks.begin()) return;
  const size_t start = static_cast<size_t>(below - peaks.begin()) - 1;
  // Each pick follows the previous one in the order of abundance, then m/z, both descending.
  double lastAbundance = 100000000, lastMz = 4002;
  std::vector<double> picks;
  for (int n = 0; n < count; ++n) {
    int best = -1;
    for (size_t i = start; i > 0 && peaks[i].mz > mzUnit; --i) {
      const DocPeak& p = peaks[i];
      const bool after = p.abundance < lastAbundance || (p.abundance == lastAbundance && p.mz < lastMz);
      if (!(p.abundance > 0) || !after || IsLinked(parent, p.mz)) continue;
      const DocPeak* b = best < 0 ? nullptr : &peaks[static_cast<size_t>(best)];
      if (!b || p.abundance > b->abundance || (p.abundance == b->abundance && p.mz > b->mz)) best = static_cast<int>(i);
    }
    if (best < 0) break;
    picks.push_back(peaks[static_cast<size_t>(best)].mz);
    lastAbundance = peaks[static_cast<size_t>(best)].abundance;
    lastMz = peaks[static_cast<size_t>(best)].mz;
  }
  int failures = 0;
  for (size_t k = 0; k < picks.size(); ++k) {
    const double pick = picks[k];
    if (SlotOf(pick) < 0 && FreeSlots() == 0) {
      // Goes on rather than stopping, since a later pick may already own a slot through another
      // parent.
      ++failures;
      continue;
    }
    if (SelectPeak(pick, kAddFragment, true) == 0) break;
    if (SelectPeak(parent, kAddParent, true) == 0) {
      // Returns the use just taken for the pick, then counts it and all the remaining picks as
      // failures.
      SelectPeak(pick, kDropFragment, false);
      failures += static_cast<int>(picks.size() - k);
      break;
    }
    if (LinkPeaks(parent, pick) == kUnlinked) {  // it was linked after all: undo and stop
      // Two uses of each go back: the ones taken above and the ones the old link held.
      for (int i = 0; i < 2; ++i) {
        SelectPeak(pick, kDropFragment, false);
        SelectPeak(parent, kDropParent, false);
      }
      if (warn) warn("Err in CBrenzikView::AutoSelectSomeFragments");
      break;
    }
  }
  if (failures > 0 && warn) {
    char text[128];
    std::snprintf(text, sizeof text, kUnselectablePicksText, failures, count, count == 1 ? "" : "s");
    warn(text);
  }
}

void PeakSelectionModel::ClearAll() {
  for (int p = 1; p <= kSelectionSlots; ++p)
    for (int f = 1; f <= kSelectionSlots; ++f) {
      if (!links_[static_cast<size_t>(p)][static_cast<size_t>(f)]) continue;
      // Copied first, because LinkPeaks zeroes the list entries when their last link goes.
      const double parent = parentMz_[static_cast<size_t>(p)], fragment = fragmentMz_[static_cast<size_t>(f)];
      if (LinkPeaks(parent, fragment) == kUnlinked) {
        SelectPeak(fragment, kDropFragment, false);
        SelectPeak(parent, kDropParent, false);
      }
    }
}

bool PeakSelectionModel::ClearLoss(double parent, double fragment) {
  // Without the IsLinked test LinkPeaks would create the missing link instead of removing one.
  if (!(parent > 0 && fragment > 0) || !IsLinked(parent, fragment)) return false;
  if (LinkPeaks(parent, fragment) != kUnlinked) return false;
  // The slot's own m/z is passed because SelectPeak matches exactly. SlotOf finds both peaks,
  // since the link's uses still hold their slots.
  SelectPeak(slots_[static_cast<size_t>(SlotOf(fragment))].mz, kDropFragment, false);
  SelectPeak(slots_[static_cast<size_t>(SlotOf(parent))].mz, kDropParent, false);
  return true;
}

std::vector<double> PeakSelectionModel::ListedPeaks() const {
  std::vector<double> out;
  for (int i = 1; i <= kSelectionSlots; ++i) {
    const SelectedPeakSlot& s = slots_[static_cast<size_t>(i)];
    if (!(s.mz > 0)) continue;
    // In mode 1 pending_ is not consulted, so a parent set outside loss mode is listed.
    const bool onlyPending = clickMode_ == 2 && SameMz(s.mz, pending_) && s.parentUses == 1 && s.fragmentUses == 0 &&
                             FindListed(parentMz_, s.mz) < 0;
    if (!onlyPending) out.push_back(s.mz);
  }
  std::sort(out.begin(), out.end());
  return out;
}

int PeakSelectionModel::DeselectListedPeak(int row) {
  const std::vector<double> listed = ListedPeaks();
  if (listed.empty()) return 0;
  if (row < 0 || row >= static_cast<int>(listed.size())) return -1;
  const double mz = listed[static_cast<size_t>(row)];
  const SelectedPeakSlot& slot = slots_[static_cast<size_t>(SlotOf(mz))];
  const int before = slot.parentUses + slot.fragmentUses;
  if (before == 0) return 0;
  int released = 0;
  // FragmentsOf and Parents return copies, so ClearLoss may change the lists during these loops.
  for (const double fragment : FragmentsOf(mz))
    if (fragment < mz && ClearLoss(mz, fragment)) ++released;
  for (const double parent : Parents())
    if (parent > mz && IsLinked(parent, mz) && ClearLoss(parent, mz)) ++released;
  if (released == 0) return 0;
  // A slot that survives is still held by another use, such as a pending parent's.
  return SlotOf(mz) < 0 ? 1 : -1;
}

// Keeps the slot colours and sends no notifications.
void PeakSelectionModel::Reset() {
  for (int i = 1; i <= kSelectionSlots; ++i) {
    SelectedPeakSlot& s = slots_[static_cast<size_t>(i)];
    s.mz = 0;
    s.parentUses = s.fragmentUses = 0;
  }
  occupied_ = 0;
  links_ = {};
  parentMz_ = {};
  parentLinks_ = {};
  fragmentMz_ = {};
  fragmentLinks_ = {};
  clickMode_ = 1;
  pending_ = 0;
}

bool PeakSelectionModel::IsLinked(double parent, double fragment) const {
  const int p = FindListed(parentMz_, parent), f = FindListed(fragmentMz_, fragment);
  return p > 0 && f > 0 && links_[static_cast<size_t>(p)][static_cast<size_t>(f)];
}

std::vector<double> PeakSelectionModel::Parents() const {
  std::vector<double> out;
  for (int i = 1; i <= kSelectionSlots; ++i)
    if (parentMz_[static_cast<size_t>(i)] > 0) out.push_back(parentMz_[static_cast<size_t>(i)]);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<double> PeakSelectionModel::FragmentsOf(double parent) const {
  std::vector<double> out;
  const int p = FindListed(parentMz_, parent);
  if (p < 0) return out;
  // A set link implies a listed fragment, as the entry is zeroed only with its last link.
  for (int f = 1; f <= kSelectionSlots; ++f)
    if (links_[static_cast<size_t>(p)][static_cast<size_t>(f)]) out.push_back(fragmentMz_[static_cast<size_t>(f)]);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace brenzik
