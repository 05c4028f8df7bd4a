// Tolvan in a laptop-sized main window (1066x800), offscreen, with the real engine on a main
// library of public SD records with their structures: after a search the hit list still
// shows the hits' names whole, and the hit's structure stands in the free space of its plot,
// off every stick and label.

#include <QHeaderView>
#include <QImage>

#include <algorithm>

#include "common/name_codec.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/shell/tests/road_fixture.h"

namespace tolvan {

namespace {

// The list column of the hits' names; -1 when the list shows none.
int NameColumn(const CHitsNamesView& list) {
  const std::vector<int32_t>& ids = list.Columns().columnIds;
  const auto name = std::find(ids.begin(), ids.end(), 3);
  return name == ids.end() ? -1 : static_cast<int>(name - ids.begin());
}

class LaptopWindowRoad : public StructureLibraryRoad {
 protected:
  // Tolvan after a search of the unknown, its main window 1066x800.
  void SearchInSmallWindow(RunningTolvan& tolvan) {
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    tolvan.Main()->showNormal();
    tolvan.Main()->resize(1066, 800);
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
    // The panes take their new sizes through posted layout requests, one level at a time.
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    ASSERT_EQ(tolvan.Main()->size(), QSize(1066, 800));
    ASSERT_GT(tolvan.Search()->Document().hitList.rows, 3);
  }
};

TEST_F(LaptopWindowRoad, HitNamesReadWhole) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_NO_FATAL_FAILURE(SearchInSmallWindow(tolvan));
  CHitsNamesView* list = tolvan.Search()->HitNames();
  ASSERT_TRUE(list->isVisible());
  const int name = NameColumn(*list);
  ASSERT_GE(name, 0) << "the hit list has a Name column";
  const QHeaderView* header = list->horizontalHeader();
  // The column lies inside the pane, and each of the library's names of up to twenty
  // characters fits into it.
  EXPECT_LE(header->sectionViewportPosition(name) + header->sectionSize(name), list->viewport()->width());
  int checked = 0;
  for (int row = 0; row < std::min(list->RowCount(), 10); ++row) {
    const QString text = QString::fromStdString(list->GetCellText(row, name));
    if (text.size() > 20) continue;
    ++checked;
    EXPECT_LE(list->fontMetrics().horizontalAdvance(text), header->sectionSize(name)) << text.toStdString();
  }
  EXPECT_GE(checked, 3);
  tolvan.Close();
}

TEST_F(LaptopWindowRoad, HitStructuresKeepOffPeaksAndLabels) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_NO_FATAL_FAILURE(SearchInSmallWindow(tolvan));
  LibrarySearchFrame* frame = tolvan.Search();
  CSpectPlotView* plot = frame->HitSplitter()->Plot();
  ASSERT_TRUE(plot->Prop().showStructure);
  CSpectPlotViewProp bare = plot->Prop();
  bare.showStructure = false;
  const CSpectPlotViewProp shown = plot->Prop();
  // Each of the first hits drawn with its structure and without: every pixel the structure
  // changes was background before, so no stick, label or axis lies under it.
  int drawn = 0;
  for (int row = 0; row < std::min(frame->HitNames()->RowCount(), 8); ++row) {
    frame->HitNames()->SelectOnly(row);
    QCoreApplication::processEvents();
    ASSERT_EQ(DecodeNameCodes(plot->Spectrum()->Name),
              frame->HitNames()->GetCellText(row, NameColumn(*frame->HitNames())))
        << "the hit pane shows the hit chosen";
    if (plot->Spectrum()->Structure.empty()) continue;
    plot->ApplyViewProp(shown);
    const QImage with = plot->RenderBitmapCopy(QRect(), true);
    plot->ApplyViewProp(bare);
    const QImage without = plot->RenderBitmapCopy(QRect(), true);
    ASSERT_EQ(with.size(), without.size());
    const QRgb background = without.pixel(without.width() - 1, 0);
    int changed = 0, covered = 0;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        ++changed;
        if (without.pixel(x, y) != background) ++covered;
      }
    }
    EXPECT_EQ(covered, 0) << plot->Spectrum()->Name << " in " << with.width() << "x" << with.height();
    if (changed > 100) ++drawn;
  }
  EXPECT_GT(drawn, 0) << "some hit has room for its structure";
  plot->ApplyViewProp(shown);
  tolvan.Close();
}

}  // namespace

}  // namespace tolvan
