#pragma once
// The tab container of a pane: several views or windows as tabs, a bold caption to the right
// of the tabs, and OnTabChanged for derived containers on every change of tab.

#include <QString>
#include <QWidget>

class QLabel;
class QTabWidget;

namespace tolvan {

class CTabbedWnd : public QWidget {
 public:
  explicit CTabbedWnd(QWidget* parent = nullptr);

  // Adds `window` as a new tab labelled with the text of string `stringId` (empty when
  // there is no such string) or with `label`.
  void AddTabWindow(QWidget* window, unsigned stringId);
  void AddTabWindow(QWidget* window, const QString& label);
  // Renames the tab of `window`; nothing when it is not a tab.
  void SetTabLabel(QWidget* window, unsigned stringId);
  void SetTabLabel(QWidget* window, const QString& label);
  void SetCaption(const QString& text);
  QString Caption() const;

  int CurrentTab() const;
  void SelectTab(int index);
  int TabCount() const;
  QString TabLabel(int index) const;
  QTabWidget* Tabs() const { return tabs_; }

 protected:
  // `newTab` or `previousTab` may be null.
  virtual void OnTabChanged(QWidget* newTab, QWidget* previousTab);

 private:
  void TabSelected(int index);

  QTabWidget* tabs_;
  QLabel* caption_;
  int previousTab_ = -1;
};

}  // namespace tolvan
