/*
 * Shows the hits of a shared CHitsCB as a table of names, a grid of structures and a histogram of
 * scores. The views read it through a reference, but columns, grid items, cached structures and
 * bars are built from it once, so ReloadList or Rebuild has to follow a change of the hits.
 * Sorting goes the other way: the names list reorders the hits and then calls hitsSorted. Clicks
 * on replicate marks and bars leave through callbacks, and FollowHitRow keeps both lists on one
 * row.
 */
#include "tolvan/library_search/ui/hits_views.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/search_windows/hit_list_columns.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/views/edge_drawing.h"
#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/struct_cell_painters.h"

namespace tolvan {

namespace {

// Colour elements of the hit-list set.
constexpr int32_t kHitBondColor = 679;
constexpr int32_t kHitAtomColor = 680;
constexpr int32_t kCaptionColor = 681;
// Of the histogram set.
constexpr int32_t kHistogramScaleColor = 668;
constexpr int32_t kBarColor = 687;
constexpr int32_t kHighlightColor = 688;

constexpr canvas::Color kButtonFace = 0xF0F0F0;

// A square of the caption font's height + 2, 4 pixels from the left and 2 from the bottom
// of the cell's drawing rectangle.
canvas::Rect ReplicateBoxIn(const canvas::Rect& cell, int textHeight) {
  // With a text height of 13 the side is 15; in a cell with left 10 and bottom 100 the box then
  // spans 14 to 29 across and 83 to 98 down.
  const int side = textHeight + 2;
  const int left = cell.left + 4;
  const int bottom = cell.bottom - 2;
  return {left, bottom - side, left + side, bottom};
}

// Plus (closed replicates) in a raised box, minus (open) in a sunken one; the bars are sunken
// grooves 4 pixels thick, 4 pixels short of the box's sides.
void DrawReplicateBox(canvas::Canvas& c, const canvas::Rect& box, bool open) {
  c.FillRect(box, kButtonFace);
  if (open) {
    DrawSunkenEdge(c, box);
  } else {
    DrawRaisedEdge(c, box);
  }
  // Whole-number halves: a box from 14 to 29 has its middle at 21, so the upright groove runs from
  // 19 to 23.
  const int middleY = (box.top + box.bottom) / 2;
  const int middleX = (box.left + box.right) / 2;
  DrawSunkenEdge(c, {box.left + 4, middleY - 2, box.right - 4, middleY + 2});
  if (!open) DrawSunkenEdge(c, {middleX - 2, box.top + 4, middleX + 2, box.bottom - 4});
}

}  // namespace

// Puts the wrapped library names on top and the bars below, one pixel apart. In an area from 0 to
// 200, three lines of 14 pixels take 0 to 42 and the bars 43 to 200. Drawing and click handling
// both call this, so they agree on where the bars are as long as they measure with the same font.
HistogramAreas SplitHistogramRect(canvas::Canvas& c, const canvas::Rect& area, const std::string& libraries) {
  HistogramAreas areas;
  areas.bars = area;
  if (libraries.empty()) return areas;
  areas.libraryLines = WrapText(c, libraries, area.right - area.left);
  const int height = static_cast<int>(areas.libraryLines.size()) * c.Metrics().height;
  areas.libraries = area;
  if (area.top + height < area.bottom) {
    areas.libraries.bottom = area.top + height;
    areas.bars.top = areas.libraries.bottom + 1;
  } else {
    // The names fill the area or more, so the bars get a rectangle of no height, which Draw and
    // mousePressEvent test for before using it.
    areas.bars = canvas::Rect{area.left, area.bottom, area.right, area.bottom};
  }
  return areas;
}

// ---- names list

CHitsNamesView::CHitsNamesView(CHitsCB& hits, HitListServices& services, QWidget* parent)
    : CRowListView(parent), hits_(hits), services_(services) {
  BuildColumns();
  // The room the columns need changes with them.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { updateGeometry(); });
  connect(horizontalHeader(), &QHeaderView::sectionCountChanged, this, [this] { updateGeometry(); });
}

void CHitsNamesView::SetKeepNamesReadable(bool keep) {
  keepNamesReadable_ = keep;
  updateGeometry();
}

// While names are to stay readable, the width is the frame, the scroll bar, the columns before the
// last and room for kReadableNameChars letters in the last one.
QSize CHitsNamesView::minimumSizeHint() const {
  if (!keepNamesReadable_) return CRowListView::minimumSizeHint();
  const QHeaderView* header = horizontalHeader();
  int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  // Every column but the last, which stretches, at its own width; a column the user widened
  // counts as fitted to its caption, so that it never holds the window wider than the screen.
  for (int visual = 0; visual + 1 < header->count(); ++visual) {
    // The loop goes by position on screen, since the column that stretches is the last one shown,
    // not the last one inserted. A column 200 wide whose caption needs 60 counts 60, one narrowed
    // to 40 counts 40.
    const int column = header->logicalIndex(visual);
    width += std::min(header->sectionSize(column), CaptionFittedWidth(column));
  }
  width += fontMetrics().horizontalAdvance(QString(kReadableNameChars, QLatin1Char('n')));
  return QSize(width, CRowListView::minimumSizeHint().height());
}

void CHitsNamesView::ApplyViewProp(const CHitsViewProp& prop) {
  if (prop == prop_) return;
  // The layout is taken from the header while the old columns are still there.
  ReadColumnLayout();
  prop_ = prop;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ToQColor(LookupColor(prop_.colors, 690)));
  palette.setColor(QPalette::Text, ToQColor(LookupColor(prop_.colors, 691)));
  setPalette(palette);
  // Forgetting the built list makes BuildColumns differ from it and rebuild even when the same
  // columns are chosen, as captions depend on the set too.
  builtColumns_.clear();
  BuildColumns();
}

// Leaves the header alone when the visible columns have not changed, so a plain reload does not
// disturb it. Otherwise the layout is read before the columns are deleted, and the order applied
// once the new ones are all in.
void CHitsNamesView::BuildColumns() {
  const std::vector<int32_t> columns = hits_.GetVisibleColumns(prop_.selectedColumns);
  if (columns == builtColumns_ && !Columns().columnIds.empty()) return;
  if (!Columns().columnIds.empty()) ReadColumnLayout();
  DeleteAllColumns();
  for (int32_t id : columns) InsertColumn(id);
  ApplyColumnOrder();
  builtColumns_ = columns;
}

void CHitsNamesView::ReloadList() {
  // Columns come first: which of them are visible depends on the hits as well as on the set, and
  // the rows are then reset against the new columns.
  BuildColumns();
  RowsReset();
}

int CHitsNamesView::RowCount() const { return std::max(hits_.rows, 0); }

std::string CHitsNamesView::GetCellText(int row, int listColumn) const {
  const int32_t id = Columns().columnIds[static_cast<size_t>(listColumn)];
  // A negative row asks for the column's caption.
  if (row < 0) {
    std::string caption;
    GetHitColumnCaption(caption, hits_, id, prop_.shortLibraryNames);
    return caption;
  }
  return hits_.GetCellText(row, id, false, true, services_.Libraries());
}

// Sorts the shared hits themselves, so other views of them are out of date until they reload. When
// the sort is refused, neither the outputs nor the stored sort state is touched.
bool CHitsNamesView::SortByColumn(int columnId, bool* descending, int* focusedRow) {
  bool desc = false;
  // Goes in as the focused row and is handed back as the sort leaves it, so that the focus can
  // stay with its hit.
  int32_t row = *focusedRow;
  if (!hits_.SortByColumn(columnId, desc, row, services_.Libraries())) return false;
  hits_.sortColumn = columnId;
  hits_.sortDescending = desc;
  *descending = desc;
  *focusedRow = row;
  // Called after the sort column and direction are stored, so a listener sees the finished state.
  if (hitsSorted) hitsSorted();
  return true;
}

void CHitsNamesView::mousePressEvent(QMouseEvent* event) {
  // Taken before the base class handles the press, so the toggle goes by the cell that was
  // actually hit.
  const QModelIndex index = indexAt(event->position().toPoint());
  CRowListView::mousePressEvent(event);
  if (!index.isValid() || event->button() != Qt::LeftButton || !toggleReplicates) return;
  const auto column = static_cast<size_t>(index.column());
  if (column < Columns().columnIds.size() && Columns().columnIds[column] == kColumnNumber) {
    const int32_t kind = hits_.GetRowKind(index.row());
    // Last step on purpose: the handler may change the rows, after which the index no longer
    // counts.
    if (kind == kRowOpenFirst || kind == kRowClosed) toggleReplicates(index.row());
  }
}

// ---- both views on one row

bool FollowHitRow(CHitsNamesView& names, CHitsStructsView& structs, int row, int rows, bool& following) {
  // Selecting a row in either view can report back and lead here again; the flag stops that inner
  // call, which returns false.
  if (following) return false;
  following = true;
  // A row out of range moves nothing, yet the call still returns true, as it was not a nested one.
  if (row >= 0 && row < rows) {
    // A view already on the row is not selected anew, which would reduce a selection of several
    // rows to one.
    if (names.FocusedRow() != row) names.SelectOnly(row);
    names.scrollTo(names.model()->index(row, 0));
    if (structs.GetCurrentItem() != row) structs.SelectAndNotify(row);
    structs.EnsureVisible(row);
  }
  following = false;
  return true;
}

// ---- structure grid

CHitsStructsView::CHitsStructsView(const CHitsCB& hits, HitListServices& services, QWidget* parent)
    : CHitsSpecListStructsView(parent), hits_(hits), services_(services) {
  ResetItems(0);
}

void CHitsStructsView::ReloadList() {
  // The cache goes by row number, so after a sort or a toggled replicate group its entries would
  // belong to other hits.
  structures_.clear();
  ResetItems(std::max(hits_.rows, 0));
}

// Reads a structure the first time its row is asked for and keeps it until ReloadList. An empty
// result is kept too, so a hit without a structure is not read again at each repaint.
const MoleculeRef& CHitsStructsView::RowStructure(int row) const {
  const auto found = structures_.find(row);
  if (found != structures_.end()) return found->second;
  MoleculeRef first;
  MoleculeRef second;
  std::string formula;
  hits_.ReadRowStructure(row, services_, first, second, formula);
  return structures_.emplace(row, first).first->second;
}

std::string CHitsStructsView::CellCaption(int item) const {
  const LibraryList& libraries = services_.Libraries();
  std::string caption = hits_.GetCellText(item, kColumnNumber, true, false, libraries) + ". " +
                        hits_.GetCellText(item, kColumnName, true, false, libraries);
  const std::string scores = hits_.GetScoreLabel(item, prop_.selectedColumns);
  // The scores go on a second line, which GetItemTooltip later finds by this line break.
  if (!scores.empty()) caption += "\r\n" + scores;
  return caption;
}

void CHitsStructsView::DrawItem(canvas::Canvas& c, int item, const canvas::Rect& cell, bool useViewColors) {
  if (item < 0 || item >= hits_.rows) return;
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop_.colors, id) : canvas::kBlack; };
  // Without a read, the cell shows its caption and says nothing of a structure.
  const bool readable = StructuresReadableNow();
  const MoleculeRef none;
  // RowStructure is not called while structures cannot be read; it would store the empty result
  // and the cell would stay without its structure later on.
  const MoleculeRef& structure = readable ? RowStructure(item) : none;
  // Takes the place of the formula, and only after a read that found nothing.
  const std::string formula = readable && structure.IsEmptyNode() ? std::string("no structure") : std::string();
  DrawStructureCell(cell, c, formula, structure, CellCaption(item), color(kHitBondColor), color(kHitAtomColor),
                    color(kCaptionColor));
  if (c.IsPrinter() || !HasReplicateBox(item)) return;
  // Measured with the screen font and not on the canvas being drawn to, so that the box painted
  // here is the one ReplicateBox gives for clicks.
  MeasuringCanvas measure(screenFont);
  DrawReplicateBox(c, ReplicateBoxIn(cell, measure.Canvas().Metrics().height), hits_.GetRowKind(item) == kRowOpenFirst);
}

bool CHitsStructsView::HasReplicateBox(int item) const {
  if (item < 0 || item >= hits_.rows) return false;
  const int32_t kind = hits_.GetRowKind(item);
  // The further rows of an open group have no box; it is closed from its first row.
  return kind == kRowClosed || kind == kRowOpenFirst;
}

canvas::Rect CHitsStructsView::ReplicateBox(int item) const {
  const canvas::Rect cell = GetItemDrawRect(item);
  // The empty rectangle contains no point, so a click on an item without a box toggles nothing.
  if (!HasReplicateBox(item) || cell.right <= cell.left) return {};
  MeasuringCanvas measure(screenFont);
  return ReplicateBoxIn(cell, measure.Canvas().Metrics().height);
}

void CHitsStructsView::mousePressEvent(QMouseEvent* event) {
  // The click selects the cell first, as any click does.
  CHitsSpecListStructsView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton || !toggleReplicates) return;
  const QPoint at = event->position().toPoint();
  const int item = HitTest(at);
  const canvas::Rect box = ReplicateBox(item);
  // Left and top edges belong to the box, right and bottom do not.
  if (at.x() >= box.left && at.x() < box.right && at.y() >= box.top && at.y() < box.bottom) toggleReplicates(item);
}

QString CHitsStructsView::GetItemTooltip(int item) const {
  if (item < 0 || item >= hits_.rows) return {};
  std::string text = CellCaption(item);
  // The search resumes at the replaced spot, and the text gets one character shorter with each
  // replacement.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.replace(at, 2, "\n");
  return QString::fromStdString(text);
}

// ---- score histogram

CHistogramView::CHistogramView(const CHitsCB& hits, QWidget* parent) : CTolvanView(parent), hits_(hits) {
  screenFont = ToFontSpec(prop_.font);
}

void CHistogramView::ApplyViewProp(const CHistogramViewProp& prop) {
  if (prop == prop_) return;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  // The bars depend on the range and bar width in the set, so they are counted anew and not just
  // repainted.
  Rebuild();
}

// Counts the scores of the visible hits into bars; has to be called when the hits change, as Draw
// uses only the stored data.
void CHistogramView::Rebuild() {
  std::vector<int32_t> scores;
  const int32_t visible = CountVisibleHits(hits_.hits);
  for (int32_t n = 0; n < visible; ++n) scores.push_back(hits_.GetHitScore(n));
  data_ = HistogramData();
  // With an automatic axis the upper end passed is 1000 instead of the set's own. hasData_ then
  // decides whether anything is drawn, clicked or printed.
  hasData_ = BuildScoreHistogram(prop_.automaticX, prop_.xMin, hits_.searchType, scores, data_, prop_.barWidth,
                                 prop_.automaticX ? 1000 : prop_.xMax);
  viewport()->update();
}

void CHistogramView::SetSelectedScore(int32_t score) {
  if (score == selectedScore_) return;
  selectedScore_ = score;
  viewport()->update();
}

// An empty line leaves the whole area to the bars.
std::string CHistogramView::LibrariesLine() const {
  return prop_.showLibraries ? hits_.DescribeSearchedLibraries() : std::string();
}

void CHistogramView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop_.colors, id) : canvas::kBlack; };
  const HistogramAreas areas = SplitHistogramRect(c, area, LibrariesLine());
  const canvas::Color previous = c.SetTextColor(color(kHistogramScaleColor));
  int y = areas.libraries.top;
  for (const std::string& line : areas.libraryLines) {
    // A line is drawn if it starts inside the area: with a height of 30 and lines of 14, those at
    // 0, 14 and 28 appear and one at 42 does not.
    if (y >= areas.libraries.bottom) break;
    c.DrawText(areas.libraries.left, y, line);
    y += c.Metrics().height;
  }
  // The canvas belongs to the caller, so its text colour is put back, also when no bars follow.
  c.SetTextColor(previous);
  if (!hasData_ || areas.bars.bottom <= areas.bars.top) return;
  DrawScoreHistogram(areas.bars, data_, c, selectedScore_, color(kHistogramScaleColor), color(kBarColor),
                     color(kHighlightColor), prop_.logarithmicY);
}

PrintResult CHistogramView::Print() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  return PrintAskedFrom(*job, this, printers ? printers() : nullptr);
}

void CHistogramView::PrintPreview() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  PreviewAskedFrom(*job, this);
}

void CHistogramView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("&Print..."), this, [this] { Print(); })->setEnabled(hasData_);
  menu.addAction(QStringLiteral("Print Pre&view"), this, [this] { PrintPreview(); })->setEnabled(hasData_);
  menu.addSeparator();
  menu.addAction(QStringLiteral("&Properties"), this, [this] { showProperties(); })
      ->setEnabled(static_cast<bool>(showProperties));
  menu.exec(event->globalPos());
}

void CHistogramView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !hasData_ || !scoreClicked) return;
  MeasuringCanvas measure(screenFont);
  const QPoint p = event->position().toPoint();
  // Splits the viewport as Draw does, with the same font and libraries line; otherwise a click
  // would be matched against bars lying elsewhere.
  const HistogramAreas areas = SplitHistogramRect(measure.Canvas(), ToCanvasRect(viewport()->rect()), LibrariesLine());
  if (areas.bars.bottom <= areas.bars.top) return;
  const int32_t score = HistogramScoreAtPoint(measure.Canvas(), data_, areas.bars, prop_.logarithmicY, {p.x(), p.y()});
  // Zero or less is not reported as a score.
  if (score > 0) scoreClicked(score);
}

}  // namespace tolvan
