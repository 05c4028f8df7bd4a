// The Search page's sub-types as a table over every search type and presearch kind: which
// controls are enabled and how the precursor captions read, on opening and on choosing.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/search_subtypes.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

// The Search page's controls.
struct SearchControls {
  explicit SearchControls(QWidget* page) {
    identity = Texted<QRadioButton>(page, "&Identity");
    subtype = Named<QComboBox>(page, "subtype");
    precursor = Named<QLineEdit>(page, "precursor");
    group = qobject_cast<QGroupBox*>(precursor->parentWidget());
    parent = group->findChild<QCheckBox*>();
    penalize = Texted<QCheckBox>(page, "&Penalize rare compounds");
    for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
      if (box->title() == "Presearch") presearch = box->findChildren<QRadioButton*>();
    }
    presearchMw = Named<QLineEdit>(page, "presearchMw");
    inchiKey = Named<QLineEdit>(page, "inchiKey");
  }
  int CheckedPresearch() const {
    for (int i = 0; i < presearch.size(); ++i) {
      if (presearch[i]->isChecked()) return i;
    }
    return -1;
  }

  QRadioButton* identity;
  QComboBox* subtype;
  QLineEdit* precursor;
  QGroupBox* group;
  QCheckBox* parent;
  QCheckBox* penalize;
  QList<QRadioButton*> presearch;
  QLineEdit* presearchMw;
  QLineEdit* inchiKey;
};

// What the page must show for sub-type `type` after starting from presearch `presearch`.
void ExpectControlsOf(const SearchControls& c, int32_t type, int presearch, const QString& group, const QString& check) {
  SCOPED_TRACE("sub-type " + std::to_string(type) + ", presearch " + std::to_string(presearch));
  EXPECT_EQ(c.identity->isChecked(), IsIdentitySubtype(type));
  EXPECT_EQ(c.subtype->count(), IsIdentitySubtype(type) ? 4 : 5);
  EXPECT_EQ(c.subtype->currentData().toInt(), type);
  EXPECT_EQ(c.penalize->isEnabled(), type <= 1);
  EXPECT_EQ(c.group->isEnabled(), type >= 3);
  EXPECT_EQ(c.parent->isEnabled(), type >= 3);
  EXPECT_EQ(c.precursor->isEnabled(), type >= 3);
  EXPECT_EQ(c.precursor->text().isEmpty(), type < 3);
  EXPECT_EQ(c.group->title(), group);
  EXPECT_EQ(c.parent->text(), check);
  EXPECT_EQ(c.presearch[kPresearchByMw]->isEnabled(), type < 6);
  const int checked = presearch == kPresearchByMw && type >= 6 ? kPresearchDefault : presearch;
  EXPECT_EQ(c.CheckedPresearch(), checked);
  EXPECT_EQ(c.presearchMw->isEnabled(), checked == kPresearchByMw);
  EXPECT_EQ(c.inchiKey->isEnabled(), checked == kPresearchByInchiKey);
}

QString GroupOf(int32_t type, const QString& before) {
  return type >= 6 ? "Precursor Ion m/z" : type == 5 ? "Precursor Ion MW" : type >= 3 ? "Precursor MW" : before;
}
QString CheckOf(int32_t type, const QString& before) { return type >= 6 ? "in spectrum" : type >= 3 ? "Nom. Mass" : before; }

// Records that open the page on a sub-type and presearch, with the precursor field on.
std::function<void(SheetRecords&)> OnSubtype(int32_t type, int presearch) {
  return [type, presearch](SheetRecords& r) {
    r.options.searchType = type;
    r.options.presearch = presearch;
    r.options.precursorMwFromSpectrum = false;
    r.options.precursorFromSpectrum = false;
    r.options.precursorMw = 180;
    r.options.parentMass = 181.07;
  };
}

TEST_F(SheetTest, SubtypeStateOnOpeningEveryTypeAndPresearch) {
  for (int32_t type = 0; type <= 8; ++type) {
    for (int presearch = 0; presearch <= 4; ++presearch) {
      Open(kSearchLibrarySpectrum, OnSubtype(type, presearch));
      const SearchControls c(Page(P::Search));
      ExpectControlsOf(c, type, presearch, GroupOf(type, "Precursor MW"), CheckOf(type, "Nom. Mass"));
      if (type >= 3) {
        EXPECT_EQ(c.precursor->text(), type >= 6 ? "181.07" : "180") << type;
      }
    }
  }
}

TEST_F(SheetTest, SubtypeStateOnChoosingEverySubtype) {
  for (int32_t from = 0; from <= 8; ++from) {
    for (int presearch = 0; presearch <= 4; ++presearch) {
      Open(kSearchLibrarySpectrum, OnSubtype(from, presearch));
      const SearchControls c(Page(P::Search));
      QString group = GroupOf(from, "Precursor MW"), check = CheckOf(from, "Nom. Mass");
      int start = c.CheckedPresearch();  // the page's own choice on opening
      // Every item of the kind the page opened on, then every item of the other kind.
      for (const bool identity : {IsIdentitySubtype(from), !IsIdentitySubtype(from)}) {
        if (identity != c.identity->isChecked()) {
          Click(identity ? c.identity : Texted<QRadioButton>(Page(P::Search), "&Similarity"));
        }
        for (int i = 0; i < c.subtype->count(); ++i) {
          Choose(c.subtype, i);
          const int32_t to = c.subtype->currentData().toInt();
          group = GroupOf(to, group);
          check = CheckOf(to, check);
          ExpectControlsOf(c, to, start, group, check);
          start = c.CheckedPresearch();
        }
      }
      ClickOk();
      EXPECT_TRUE(Accepted()) << (sink.messages.empty() ? "" : sink.messages.back().text);
      sink.messages.clear();
    }
  }
}

// A kind not chosen before lists its sub-types with the first selected; going back to a kind
// brings back the sub-type chosen in it ("Normal" stays "Normal").
TEST_F(SheetTest, KindChoiceListsItsSubtypesAndBringsTheChosenOneBack) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) { r.options.searchType = kAlgorithmNeutralLoss; });
  const SearchControls c(Page(P::Search));
  QRadioButton* similarity = Texted<QRadioButton>(Page(P::Search), "&Similarity");
  EXPECT_FALSE(c.identity->isChecked());
  EXPECT_EQ(c.subtype->currentText(), "Neutral Loss");
  Click(c.identity);
  EXPECT_EQ(c.subtype->count(), 4);
  EXPECT_EQ(c.subtype->currentText(), "Quick");
  EXPECT_TRUE(c.penalize->isEnabled());
  Choose(c.subtype, 1);
  ASSERT_EQ(c.subtype->currentText(), "Normal");
  Click(similarity);
  EXPECT_EQ(c.subtype->count(), 5);
  EXPECT_EQ(c.subtype->currentText(), "Neutral Loss");
  EXPECT_EQ(c.group->title(), "Precursor MW");
  Click(c.identity);
  EXPECT_EQ(c.subtype->currentText(), "Normal");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.options.searchType, kAlgorithmIdent);

  // The same on a sheet opened on "Normal": there and back keeps it.
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) { r.options.searchType = kAlgorithmIdent; });
  const SearchControls again(Page(P::Search));
  Click(Texted<QRadioButton>(Page(P::Search), "&Similarity"));
  EXPECT_EQ(again.subtype->currentText(), "Simple");
  Click(again.identity);
  EXPECT_EQ(again.subtype->currentText(), "Normal");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.options.searchType, kAlgorithmIdent);
}

TEST_F(SheetTest, ParentCheckBoxStoresAndShowsThePrecursorValue) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.searchType = kAlgorithmHybrid;
    r.options.precursorMwFromSpectrum = false;
    r.options.precursorMw = 120;
  });
  const SearchControls c(Page(P::Search));
  TypeInto(c.precursor, "136");
  Click(c.parent);  // "Nom. Mass": the spectrum's own MW
  EXPECT_TRUE(c.precursor->text().isEmpty());
  EXPECT_FALSE(c.precursor->isEnabled());
  EXPECT_EQ(sheet->records.options.precursorMw, 136);
  Click(c.parent);
  EXPECT_EQ(c.precursor->text(), "136");
  Click(c.parent);
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_TRUE(sheet->records.options.precursorMwFromSpectrum);
  EXPECT_EQ(sheet->records.options.precursorMw, 136);
}

TEST_F(SheetTest, OpeningOnAParentMassSubtypeKeepsTheNominalMw) {
  // The field filled with the parent m/z goes back into the parent mass, not into the MW.
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.searchType = kAlgorithmMsMs;
    r.options.precursorFromSpectrum = false;
    r.options.precursorMw = 120;
    r.options.parentMass = 195.5;
  });
  const SearchControls c(Page(P::Search));
  EXPECT_EQ(c.precursor->text(), "195.5");
  Click(c.parent);
  EXPECT_EQ(sheet->records.options.precursorMw, 120);
  EXPECT_EQ(sheet->records.options.parentMass, 195.5);
  // Moving from an MW sub-type to a parent-mass one shows the parent mass, not the MW.
  Click(Texted<QRadioButton>(Page(P::Search), "&Similarity"));
  Choose(c.subtype, 1);  // Hybrid
  Click(c.parent);       // the field on again, for the MW
  EXPECT_EQ(c.precursor->text(), "120");
  Choose(c.subtype, 4);  // MS/MS Hybrid
  EXPECT_EQ(c.precursor->text(), "195.5");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.options.precursorMw, 120);
  EXPECT_EQ(sheet->records.options.parentMass, 195.5);
}

TEST_F(SheetTest, StructureOptionsFollowRingsWithoutTheExtendedOptions) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.matchRings = false;
    r.options.matchClusters = false;
    r.options.structureSortMode = 1;
    r.options.weighting = 1;
  });
  EXPECT_FALSE(Texted<QCheckBox>(Page(P::Search), "Match Number of &Clusters")->isVisible());
  Click(Texted<QCheckBox>(Page(P::Search), "Match Number of Ri&ngs"));
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_TRUE(sheet->records.options.matchClusters);
  EXPECT_EQ(sheet->records.options.structureSortMode, 0);
  EXPECT_EQ(sheet->records.options.weighting, 0);
}

}  // namespace

}  // namespace tolvan
