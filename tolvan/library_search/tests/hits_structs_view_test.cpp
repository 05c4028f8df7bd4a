// The hit list's structure grid (offscreen, real MassBank spectra): the plus and minus boxes
// that open and close a hit's replicates.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <memory>
#include <vector>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {

namespace {

constexpr QRgb kBoxFace = 0xFFF0F0F0;

class HitsStructsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MASSBANK_SPECTRA();
    GuiTestApp();
    // Hit 0 has three replicates; hit 1 is one spectrum.
    const SpectrumLocator own = services_.Place(Ei(0), FakeHitServices::kMain, 10);
    std::vector<SpectrumLocator> replicates;
    for (int i = 0; i < 3; ++i) replicates.push_back(services_.Place(Ei(0), FakeHitServices::kReplicate, 100 + i));
    services_.related[FakeHitServices::KeyOf(own)] = replicates;
    const SpectrumLocator single = services_.Place(Ei(2), FakeHitServices::kMain, 11);
    SearchResult result;
    result.searchType = kSearchLibrarySpectrum;
    result.hits = {own, single};
    hits_.SetFromSearchResult(result, services_);
    ASSERT_EQ(hits_.rows, 2);
    view_ = std::make_unique<CHitsStructsView>(hits_, services_);
    view_->resize(700, 500);
    view_->show();
    view_->ReloadList();
    // The frame's toggle: the list opens or closes the hit, the grid shows its rows again.
    view_->toggleReplicates = [this](int row) {
      toggled_.push_back(row);
      hits_.ToggleReplicates(row);
      view_->ReloadList();
    };
  }

  static bool Contains(const canvas::Rect& r, QPoint p) {
    return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom;
  }
  QRgb PixelInsideBox(int item) {
    const canvas::Rect box = view_->ReplicateBox(item);
    return view_->viewport()->grab().toImage().pixel(box.left + 2, box.top + 2);
  }
  void Click(QPoint at) { QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, at); }

  FakeHitServices services_;
  CHitsCB hits_{kSearchLibrarySpectrum};
  std::unique_ptr<CHitsStructsView> view_;  // made once the application is there
  std::vector<int> toggled_;
};

TEST_F(HitsStructsViewTest, ThePlusBoxOpensTheReplicatesAndTheMinusBoxClosesThem) {
  const canvas::Rect plus = view_->ReplicateBox(0);
  ASSERT_GT(plus.right, plus.left) << "a hit with closed replicates has a box";
  EXPECT_EQ(view_->ReplicateBox(1).right, view_->ReplicateBox(1).left) << "a hit of one spectrum has none";
  const canvas::Rect cell = view_->GetItemDrawRect(0);
  EXPECT_EQ(plus.left, cell.left + 4);
  EXPECT_EQ(plus.bottom, cell.bottom - 2);
  EXPECT_EQ(plus.right - plus.left, plus.bottom - plus.top) << "a square";
  EXPECT_EQ(PixelInsideBox(0), kBoxFace) << "the box is drawn where a click finds it";

  // A click elsewhere in the cell only selects it.
  Click(QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
  EXPECT_TRUE(toggled_.empty());
  EXPECT_EQ(view_->GetCurrentItem(), 0);

  Click(QPoint((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2));
  ASSERT_EQ(toggled_, std::vector<int>{0});
  ASSERT_EQ(hits_.rows, 5) << "the three replicates follow their hit's cell";
  const canvas::Rect minus = view_->ReplicateBox(0);
  ASSERT_GT(minus.right, minus.left) << "the first cell of open replicates has a minus box";
  EXPECT_EQ(PixelInsideBox(0), kBoxFace);
  EXPECT_EQ(view_->ReplicateBox(1).right, view_->ReplicateBox(1).left) << "a replicate's cell has none";

  // A click on a replicate's cell where the box would be toggles nothing.
  const canvas::Rect replicateCell = view_->GetItemDrawRect(1);
  Click(QPoint(replicateCell.left + 8, replicateCell.bottom - 6));
  EXPECT_EQ(toggled_.size(), 1u);

  Click(QPoint((minus.left + minus.right) / 2, (minus.top + minus.bottom) / 2));
  EXPECT_EQ(toggled_, (std::vector<int>{0, 0}));
  EXPECT_EQ(hits_.rows, 2);
}

}  // namespace

}  // namespace tolvan
