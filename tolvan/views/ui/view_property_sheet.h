#pragma once
// The view options sheet of a window's "Properties" command: one page per pane, each editing
// the property set of a copy of the window's layout in place (the layout's
// EditViewProperties assigns the copy back on OK). Every page has the colour list of its set
// (a double-click on a row opens its colour well), "Select Font" and "Set for all views", and the
// options of its kind of pane.

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "tolvan/views/view_properties.h"
#include "tolvan/views/window_layouts.h"

class QFormLayout;
class QTabWidget;

namespace tolvan {

class CColorListBoxEx;

class CAnyViewPropPage : public QWidget {
 public:
  explicit CAnyViewPropPage(CAnyViewProp& record);
  // Controls from the record, and back; Store leaves the record's colour ids and count alone.
  void Load();
  void Store();
  CAnyViewProp& Record() { return record_; }
  CColorListBoxEx* ColorList() const { return colors_; }
  void SetRowColor(int row, ColorRef color);
  void SetForAllViews();

  // Asks before "Set for all views" copies the font (the sheet's question; tests answer it).
  std::function<bool()> confirmSetForAll;

 protected:
  // The page's options, bound to fields of its set.
  void AddFlag(const QString& label, bool& field, std::function<void(bool)> onToggle = {});
  void AddNumber(const QString& label, int32_t& field, int lo, int hi, QWidget** control = nullptr);
  void AddChoice(const QString& label, int32_t& field, const QStringList& choices);
  QFormLayout* Options() const { return options_; }

  std::vector<std::function<void()>> loaders_;
  std::vector<std::function<void()>> storers_;

 private:
  CAnyViewProp& record_;
  CColorListBoxEx* colors_;
  QFormLayout* options_;
};

class CViewPropertySheet : public QDialog {
 public:
  explicit CViewPropertySheet(const QString& title);
  // Adds a page for `record` under `title`.
  CAnyViewPropPage* AddHitsPage(CHitsViewProp& record, const QString& title, bool librarySearch, bool shortList);
  CAnyViewPropPage* AddIncrPage(CIncrViewProp& record, const QString& title);
  CAnyViewPropPage* AddPlotPage(CSpectPlotViewProp& record, const QString& title);
  CAnyViewPropPage* AddTextPage(CSpectTextViewProp& record, const QString& title, bool retentionIndices);
  CAnyViewPropPage* AddCompareListPage(CCompareListProp& record, const QString& title);
  CAnyViewPropPage* AddCompareResultPage(CCompareResultViewProp& record, const QString& title);
  CAnyViewPropPage* AddHistogramPage(CHistogramViewProp& record, const QString& title);

  void ShowPage(int index);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CAnyViewPropPage* Page(int index) const { return pages_[static_cast<size_t>(index)]; }
  QTabWidget* Tabs() const { return tabs_; }
  // Copies `font` into the set of every page.
  void SetFontOfAllPages(const LogFont& font);

  void accept() override;

 private:
  CAnyViewPropPage* Add(CAnyViewPropPage* page, const QString& title);

  QTabWidget* tabs_;
  std::vector<CAnyViewPropPage*> pages_;
};

// The sheets of the six windows over a copy of their layouts; `retentionIndices` tells the
// text pages that the retention-index database is open.
void InitForLibSearch(CViewPropertySheet& sheet, LibrarySearchLayout& layout, bool retentionIndices);
void InitForNames(CViewPropertySheet& sheet, IncrementalSearchLayout& layout, bool retentionIndices);
void InitForOtherSearch(CViewPropertySheet& sheet, OtherSearchLayout& layout, bool retentionIndices);
void InitForSpecList(CViewPropertySheet& sheet, SpecListLayout& layout, bool retentionIndices);
void InitForCompare(CViewPropertySheet& sheet, CompareLayout& layout, bool retentionIndices);
void InitForMsms(CViewPropertySheet& sheet, MsmsInfoLayout& layout);

// Runs the system font dialog on `font`; true with the chosen font on OK.
bool ChooseViewFont(LogFont& font, QWidget* parent);

}  // namespace tolvan
