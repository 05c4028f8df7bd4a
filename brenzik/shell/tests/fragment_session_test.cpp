// The document's fragments with the real fragmentation library: 2-hexanone from the public
// EI spectra is fragmented against its own spectrum, the listed fragments explain its
// peaks above the detection limit, stepping wraps and tells the panes, a part of the
// structure becomes a fragment of its own, and without the library nothing is fragmented.
#include <gtest/gtest.h>

#include <set>

#include "brenzik/input/msp_archive.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/testing/doc_test_support.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

struct PositionView : DocView {
  std::vector<double> changed;
  void OnUpdate(DocView*, int hint, const HintPayload& payload) override {
    if (hint == kHintFragmentChanged) changed.push_back(payload.value.value_or(-1));
  }
};

struct Hexanone {
  DormikLibrary library;
  std::unique_ptr<brenzik_test::DocFixture> f;
  bool ready = false;

  Hexanone(bool withLibrary = true) {
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) return;
    std::string message;
    if (withLibrary && !library.Load(DORMIK_LIBRARY_PATH, &message)) {
      ADD_FAILURE() << message;
      return;
    }
    f = std::make_unique<brenzik_test::DocFixture>(GetQualEntry{}, library.entries());
    const auto file = f->dir / "hexanone.sdf";
    if (!brenzik_test::WriteSdRecordNamed(*sdf, "2-HEXANONE", file) || !f->doc->OnOpenDocument(file)) return;
    f->doc->TakeIncomingSpectrum();  // what the spectrum pane does on the new compound
    f->doc->tolerance.lowResolution = true;
    ready = true;
  }
  BrenzikDoc& doc() { return *f->doc; }
  FragmentSession& s() { return f->doc->fragments(); }
};

TEST(FragmentSession, HexanoneFragmentsExplainItsPeaks) {
  Hexanone h;
  if (!h.ready) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  ASSERT_TRUE(h.s().RunFragmentation());
  EXPECT_EQ(h.s().StructureCaption().rfind("Structure, Maximum Dissociation = ", 0), 0u);
  const FragmentList& list = h.s().list();
  ASSERT_GT(list.GetCount(), 3);
  std::set<int> listed;
  for (int p = 0; p < list.GetCount(); ++p) {
    listed.insert(list.GetIonMassAt(p));
    EXPECT_TRUE(h.s().HasDetectablePeak(list.GetIonMassAt(p))) << list.GetIonMassAt(p);
  }
  for (int mass : {43, 58, 100}) EXPECT_TRUE(listed.count(mass)) << mass;  // alpha cleavage, McLafferty, parent

  // A detection limit of 60 % keeps only the fragments at the base peak (58 is at 54 %).
  h.doc().values.detectionLimit = 60;
  h.s().RefreshFragmentList();
  for (int p = 0; p < list.GetCount(); ++p) EXPECT_EQ(list.GetIonMassAt(p), 43);
  double mz = 0;
  ASSERT_TRUE(h.s().MostAbundantExplainedPeak(&mz));
  EXPECT_EQ(mz, 43);
  EXPECT_EQ(h.s().FindFragmentAtMz(43), 1);
  EXPECT_EQ(h.s().FindFragmentAtMz(58), 0);
}

TEST(FragmentSession, StepsOnlyWhileShownAndTellsThePanes) {
  Hexanone h;
  if (!h.ready) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  PositionView view;
  h.doc().AddView(&view);
  ASSERT_TRUE(h.s().RunFragmentation());
  h.s().ShowNextFragment();
  EXPECT_TRUE(view.changed.empty()) << "fragments are off by default";
  EXPECT_EQ(h.s().ShownPosition(), 0);

  h.doc().values.options.showFragments = true;
  const int count = h.s().list().GetCount();
  h.s().ShowPreviousFragment();
  EXPECT_EQ(h.s().list().current(), count - 1);  // wraps from the first to the last
  h.s().ShowNextFragment();
  h.s().RewindFragment();
  EXPECT_EQ(h.s().list().current(), count - 2);
  EXPECT_EQ(view.changed, (std::vector<double>{double(count), 1, double(count - 1)}));
  EXPECT_TRUE(h.s().infoBox().filled());
  EXPECT_TRUE(h.s().highlight().Active());

  h.s().SelectFragment(0);
  EXPECT_EQ(h.s().infoBox().Cell(0).rfind(std::to_string(h.s().list().GetIonMassAt(0)), 0), 0u);
  h.doc().RemoveView(&view);
}

TEST(FragmentSession, APartOfTheStructureIsFragmentedOnItsOwn) {
  Hexanone h;
  if (!h.ready) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  h.doc().values.options.showFragments = true;
  ASSERT_TRUE(h.s().RunFragmentation());
  ASSERT_GT(h.s().FragmentStructure(h.doc().structure, 0), 0);
  // Without filling, only the texts: the part's own formula, which the pane takes as the
  // loss of the other part (not a parent that lost water on the way).
  h.s().PickFragmentAtPoint("", false);
  EXPECT_STREQ(h.s().partList().formulaText(), "C6H12O");
  h.s().PickFragmentAtPoint("CH3", true);
  EXPECT_EQ(h.s().infoBox().Cell(4), "Highlighted");
  EXPECT_EQ(h.s().infoBox().Cell(3), "CH3");
  EXPECT_EQ(h.s().infoBox().Cell(2), "C6H12O");  // the part is the whole molecule here
  EXPECT_EQ(h.s().partList().GetCurrentIonMass(), 100);
}

TEST(FragmentSession, WithoutTheLibraryNothingIsFragmented) {
  Hexanone h(false);
  if (!h.ready) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  h.doc().values.options.showFragments = true;
  EXPECT_FALSE(h.s().LibraryBound());
  EXPECT_FALSE(h.s().RunFragmentation());
  EXPECT_FALSE(h.s().CanShow());
  EXPECT_EQ(h.s().StructureCaption(), "Structure");
  EXPECT_TRUE(h.f->warnings.empty());  // the missing library was reported when it was loaded
}

}  // namespace
}  // namespace brenzik
