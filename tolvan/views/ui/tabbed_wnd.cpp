/*
 * Puts a caption label into the corner of a QTabWidget and turns Qt's index-based tab signal into
 * calls that name the windows. The overloads that take a string id look the text up and pass it to
 * their QString twins. A change of tab reaches TabSelected, which resolves the old and the new
 * index to widgets, calls the virtual OnTabChanged and only then remembers the new index.
 */
#include "tolvan/views/ui/tabbed_wnd.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tolvan/base/string_table.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

namespace {

QString StringText(unsigned id) {
  const auto text = FindAppString(id);
  return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

// The pixel height of 10 points on this screen.
int TabStripHeight() { return (10 * ViewScreen().pixelsPerInchY + 36) / 72; }

}  // namespace

CTabbedWnd::CTabbedWnd(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)), caption_(new QLabel(tabs_)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  tabs_->setDocumentMode(true);
  // The added 36 rounds to the nearest pixel: at 96 pixels per inch (960 + 36) / 72 gives 13, so
  // the tabs below are 14 pixels high.
  const int h = TabStripHeight();
  QFont font("Liberation Sans");
  font.setPixelSize(h);
  tabs_->tabBar()->setFont(font);
  tabs_->tabBar()->setStyleSheet(QString("QTabBar::tab { height: %1px; } QTabBar::tab:selected { font-weight: bold; }")
                                     .arg(h + 1));
  // The tab bar already holds its own copy of the font, so bold from here on affects the caption
  // alone.
  font.setBold(true);
  caption_->setFont(font);
  caption_->setContentsMargins(10, 0, 10, 0);
  caption_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  tabs_->setCornerWidget(caption_, Qt::TopRightCorner);
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { TabSelected(index); });
}

void CTabbedWnd::AddTabWindow(QWidget* window, unsigned stringId) { AddTabWindow(window, StringText(stringId)); }
void CTabbedWnd::AddTabWindow(QWidget* window, const QString& label) { tabs_->addTab(window, label); }

void CTabbedWnd::SetTabLabel(QWidget* window, unsigned stringId) { SetTabLabel(window, StringText(stringId)); }
void CTabbedWnd::SetTabLabel(QWidget* window, const QString& label) {
  const int index = tabs_->indexOf(window);
  if (index >= 0) tabs_->setTabText(index, label);
}

void CTabbedWnd::SetCaption(const QString& text) {
  caption_->setText(text);
  caption_->setVisible(!text.isEmpty());
  caption_->update();
}
QString CTabbedWnd::Caption() const { return caption_->text(); }

int CTabbedWnd::CurrentTab() const { return tabs_->currentIndex(); }
void CTabbedWnd::SelectTab(int index) { tabs_->setCurrentIndex(index); }
int CTabbedWnd::TabCount() const { return tabs_->count(); }
QString CTabbedWnd::TabLabel(int index) const { return tabs_->tabText(index); }

void CTabbedWnd::OnTabChanged(QWidget*, QWidget*) {}

void CTabbedWnd::TabSelected(int index) {
  // The remembered index is -1 before the first tab and may lie past the end after a removal,
  // hence the range check; the first tab added arrives as index 0 with a null previous window.
  QWidget* previous = previousTab_ >= 0 && previousTab_ < tabs_->count() ? tabs_->widget(previousTab_) : nullptr;
  QWidget* next = index >= 0 && index < tabs_->count() ? tabs_->widget(index) : nullptr;
  OnTabChanged(next, previous);
  previousTab_ = index;
}

}  // namespace tolvan
