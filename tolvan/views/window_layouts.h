#pragma once
// The layout record of each of the six kinds of document window: its frame placement,
// splitter fractions, selected tabs, list columns and the property sets of its panes, kept
// in one profile section per window kind (each property set in a section of its own). Each
// record's keys are listed once, in its field table (tolvan/base/record_fields.h).
//
// Checked keys take a fixed fallback when the stored value lies outside their range; the
// Names and MSMS windows keep their values unchecked, so their owners accept any value.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/view_properties.h"
#include "tolvan/views/window_placement.h"

namespace tolvan {

// A list's 27 column widths in pixels, by column id - 1 (0: fitted to the caption).
using ColumnWidths = std::array<int32_t, 27>;

struct LibrarySearchLayout {
  static constexpr const char* kSection = "Library Search";
  LibrarySearchLayout();
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;
  // Every property set back to its default colours ("Default Layout").
  void ResetColors();

  WindowPlacement placement;
  double splitter = 0;
  int32_t arrangement = 1;
  std::pair<double, double> listSplitter{0, 0};
  double unknownSplitter = 0;
  bool unknownSplitterVertical = true;
  std::pair<double, double> compareSplitter{0, 0};
  double hitSplitter = 0;
  bool hitSplitterVertical = true;
  double specListSplitter = 0;
  bool specListSplitterVertical = true;
  int32_t listTab = 0;
  int32_t compareTab = 0;
  int32_t hitTab = 0;
  int32_t unknownTab = 0;
  int32_t specListTab = 0;
  bool replicates = false;
  bool exactMatch = false;
  ColumnWidths hitsColumns{};
  ColumnWidths specListColumns{};
  std::vector<int32_t> hitsColumnOrder;
  std::vector<int32_t> specListColumnOrder;
  CHitsViewProp hits;
  CHitsViewProp specList;
  CSpectPlotViewProp unknownPlot;
  CSpectPlotViewProp hitPlot;
  CSpectPlotViewProp specListPlot;
  CSpectTextViewProp unknownText;
  CSpectTextViewProp hitText;
  CSpectTextViewProp specListText;
  CCompareResultViewProp compare;
  CHistogramViewProp histogram;
  PlotRangeSettings display;
};

struct IncrementalSearchLayout {
  static constexpr const char* kSection = "Incremental Search";
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;

  WindowPlacement placement;
  std::string key;
  double splitter = 0;
  int32_t arrangement = 1;
  double plotSplitter = 0;
  bool plotSplitterVertical = false;
  int32_t listTab = 0;
  int32_t spectrumTab = 0;
  bool alpha = false;
  CIncrViewProp names;
  CSpectPlotViewProp plot;
  CSpectTextViewProp text;
};

struct MsmsInfoLayout {
  static constexpr const char* kSection = "MSMS INFO";
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;

  WindowPlacement placement;
  double splitter = 0;
  int32_t arrangement = 1;
  double plotSplitter = 0;
  bool plotSplitterVertical = false;
  int32_t spectrumTab = 0;
  int32_t lastSelected = 0;
  CSpectPlotViewProp plot;
  CSpectTextViewProp text;
};

// What the "Other Search" and "Librarian" windows share: a list and a spectrum pane, each
// with its tabs, a plot splitter, and the list's columns and property sets.
struct ListWindowLayout {
  WindowPlacement placement;
  double splitter = 0;
  int32_t arrangement = 1;
  double plotSplitter = 0;
  bool plotSplitterVertical = false;
  int32_t listTab = 0;
  int32_t spectrumTab = 0;
  ColumnWidths columns{};
  std::vector<int32_t> columnOrder;
  CHitsViewProp hits;
  CSpectPlotViewProp plot;
  CSpectTextViewProp text;

 protected:
  ListWindowLayout();
};

struct OtherSearchLayout : ListWindowLayout {
  static constexpr const char* kSection = "Other Search";
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;

  bool replicates = false;
  int32_t searchMode = 2;  // a search-type number of the search results
};

struct SpecListLayout : ListWindowLayout {
  static constexpr const char* kSection = "SpecList";
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;
};

struct CompareLayout {
  static constexpr const char* kSection = "Compare";
  void Load(const platform::Profile& profile);
  bool Save(platform::Profile& profile) const;

  WindowPlacement placement;
  std::pair<double, double> splitter{0, 0};
  int32_t tab = 0;
  CSpectPlotViewProp plot;
  CCompareResultViewProp result;
  CCompareListProp list;
  PlotRangeSettings display;
};

// "Properties" of a window: the options sheet edits a copy of the layout; OK assigns the
// copy back and saves the whole record, Cancel leaves record and profile untouched.
template <class Layout>
bool EditViewProperties(Layout& layout, platform::Profile& profile, const std::function<bool(Layout& copy)>& runSheet) {
  Layout copy = layout;
  if (!runSheet(copy)) return false;
  layout = copy;
  layout.Save(profile);
  return true;
}

}  // namespace tolvan
