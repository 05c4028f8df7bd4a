// The rules of the "Spectrum Information" dialog: peak rows in m/z order, the synonym box
// with its tagged fields, the retention-index field and summary, and the store of the typed
// fields in their order of checks (the formula masses come from the real engine).

#include <gtest/gtest.h>

#include <tuple>

#include "common/packed_mass.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/spectrum_dialogs/spectrum_edit_rules.h"

namespace tolvan {
namespace {

// Flattens the rows to one string, each as m/z, abundance and annotation with a space behind it,
// so a single comparison covers order, count and texts. An empty annotation leaves its slash:
// "91/100/ ".
std::string Texts(const std::vector<PeakRow>& rows) {
  std::string out;
  for (const PeakRow& r : rows) out += r.mz + "/" + r.abundance + "/" + r.annotation + " ";
  return out;
}

// The steps build on each other, so each expected string includes the rows before it. Rows are
// matched by number and not by text: "91.0" finds the row "91", replaces its abundance and
// annotation and keeps the m/z as first typed. The last step shows that 2000 itself is accepted,
// blanks around it are trimmed and a tab in the annotation becomes a space.
TEST(PeakRows, AcceptKeepsMzOrderAndOneRowPerMz) {
  const struct {
    const char* mz;
    const char* abundance;
    const char* annotation;
    // Index at which the entry now stands, whether it was inserted or replaced a row.
    int row;
    const char* after;
  } steps[] = {
      {"91", "100", "", 0, "91/100/ "},
      {"51", "20", "", 0, "51/20/ 91/100/ "},
      {"120", "5", "M+", 2, "51/20/ 91/100/ 120/5/M+ "},
      {"91.0", "40", "tropylium", 1, "51/20/ 91/40/tropylium 120/5/M+ "},  // same m/z: its text stays
      {"65", "7", "", 1, "51/20/ 65/7/ 91/40/tropylium 120/5/M+ "},
      {" 2000 ", "1", "a\tb", 4, "51/20/ 65/7/ 91/40/tropylium 120/5/M+ 2000/1/a b "},
  };
  std::vector<PeakRow> rows;
  for (const auto& s : steps) {
    const PeakAcceptance a = AcceptPeakRow(rows, s.mz, s.abundance, s.annotation);
    ASSERT_FALSE(a.refusal) << s.mz;
    EXPECT_EQ(a.row, s.row) << s.mz;
    EXPECT_EQ(Texts(rows), s.after) << s.mz;
  }
}

// An m/z must be a number from 1 to 2000 and an abundance must be above zero. Each case starts
// from one existing row, which must still be the only one afterwards.
TEST(PeakRows, RefusedEntriesChangeNothing) {
  const struct {
    const char* mz;
    const char* abundance;
    unsigned id;
    // Tells the caller which of the two edits caused the refusal.
    bool mzAtFault;
  } cases[] = {
      {"2001", "10", kMsgMzRange, true}, {"0.5", "10", kMsgMzRange, true}, {"abc", "10", kMsgMzRange, true},
      {"", "10", kMsgMzRange, true},     {"91", "0", kMsgAbundancePositive, false},
      {"91", "-3", kMsgAbundancePositive, false}, {"91", "x", kMsgAbundancePositive, false},
  };
  for (const auto& c : cases) {
    std::vector<PeakRow> rows = {{"41", "10", ""}};
    const PeakAcceptance a = AcceptPeakRow(rows, c.mz, c.abundance, "");
    ASSERT_TRUE(a.refusal) << c.mz << " " << c.abundance;
    EXPECT_EQ(a.refusal->id, c.id) << c.mz;
    EXPECT_EQ(a.mzAtFault, c.mzAtFault) << c.mz;
    if (c.id == kMsgMzRange) {
      ASSERT_EQ(a.refusal->args.size(), 2u);
      // The range message carries its limits as arguments, so they are checked here along with the
      // id.
      EXPECT_EQ(std::get<int64_t>(a.refusal->args[0].value()), 1);
      EXPECT_EQ(std::get<int64_t>(a.refusal->args[1].value()), 2000);
    }
    EXPECT_EQ(rows.size(), 1u);
  }
}

// A peak holds the nominal m/z, and "Tr" counts as abundance 0, yet the typed texts are not lost:
// reading the rows back gives "41.039" and "Tr" again. Annotations run parallel to the peaks, so
// index 1 belongs to m/z 91.
TEST(PeakRows, TakenRowsBecomePeaksAndTexts) {
  Spectrum s;
  TakePeakRows(s, {{"41.039", "Tr", ""}, {"91", "999", "C7H7+"}});
  ASSERT_EQ(s.Peaks.size(), 2u);
  EXPECT_EQ(s.Peaks[0].mz, 41);
  EXPECT_EQ(s.Peaks[0].abundance, 0);
  EXPECT_EQ(s.Peaks[1].abundance, 999);
  EXPECT_EQ(s.Annotations[1].text, "C7H7+");
  EXPECT_EQ(PeakRowsOf(NewSpectrumCopy(s)), (std::vector<PeakRow>{{"41.039", "Tr", ""}, {"91", "999", "C7H7+"}}));
}

// The box lists the plain synonyms and then the tagged fields, except "$:29", which is edited
// elsewhere. Rebuilding sorts the lines back by their "$:" start. The "$:28" field disappears
// because its line is no longer in the box, whereas the unlisted "$:29" must be carried over.
TEST(SynonymBox, TaggedFieldsShownAndRebuiltWithTheRiFieldKept) {
  Spectrum s;
  s.Synonyms = {"benzol"};
  s.ExtraFields = {"$:28UHOVQNZJYSORNB-UHFFFAOYSA-N", "$:29s=650 n=640", "$:00ms1"};
  EXPECT_EQ(SynonymBoxLines(s),
            (std::vector<std::string>{"benzol", "$:28UHOVQNZJYSORNB-UHFFFAOYSA-N", "$:00ms1"}));

  // A typed "$:29" line is dropped; the field the spectrum held stays, last.
  RebuildSynonymsAndTags(s, {"cyclohexatriene", "$:29u=1", "$:00ms1", "benzene, pure"});
  EXPECT_EQ(s.Synonyms, (std::vector<std::string>{"cyclohexatriene", "benzene, pure"}));
  EXPECT_EQ(s.ExtraFields, (std::vector<std::string>{"$:00ms1", "$:29s=650 n=640"}));

  // With no "$:29" field held beforehand there is nothing to carry over, and the typed one is
  // still dropped.
  Spectrum none;
  RebuildSynonymsAndTags(none, {"$:29u=5"});
  EXPECT_TRUE(none.ExtraFields.empty());
}

// The tag may stand anywhere in the text, but without it nothing is read. A value ends at the
// slash, so "1500/12" gives 1500; unknown keys are skipped, and of a repeated key the last one
// counts. In the summary a "u" above zero replaces the rest, as 1600 does in the last row, while
// "u=0" is split out but not shown.
TEST(RiField, SplitAndSummary) {
  const struct {
    const char* field;
    const char* s;
    const char* n;
    const char* a;
    const char* u;
    const char* summary;
  } cases[] = {
      {"$:29s=1500/12 n=1480", "1500", "1480", "", "", "1500; 1480"},
      {"abc $:29 x=5  a=1200", "", "", "1200", "", "1200"},
      {"$:29u=0", "", "", "", "0", ""},
      {"$:29s=1 s=2 p", "2", "", "", "", "2"},
      {"no field s=5", "", "", "", "", ""},
      {"$:29s=1523 n=1490 p=2011 u=1600", "1523", "1490", "", "1600", "1600"},
  };
  for (const auto& c : cases) {
    RiParts parts;
    SplitRIField(c.field, parts);
    EXPECT_EQ(parts.s, c.s) << c.field;
    EXPECT_EQ(parts.n, c.n) << c.field;
    EXPECT_EQ(parts.a, c.a) << c.field;
    EXPECT_EQ(parts.u, c.u) << c.field;
    EXPECT_EQ(RiSummary(c.field), c.summary) << c.field;
  }

  Spectrum stored;
  // With no "$:29" field the text is made from the packed values; once a field is present, as two
  // lines further down, its own text wins over them.
  stored.RiValues = {{kRiSemiStandardNonPolar, 1523, 0, 1}, {kRiPolar, 2011, 0, 1}};
  EXPECT_EQ(RiFieldText(stored), "$:29s=1523 p=2011");
  stored.ExtraFields = {"$:29a=1500"};
  EXPECT_EQ(RiFieldText(stored), "$:29a=1500");
}

// What a field packs: rounded indices on their columns, "a" and "u" on none stated, what the
// record cannot hold left out, measured deviations and counts kept for an unchanged index.
TEST(RiField, PackedValuesFollowTheField) {
  using V = std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  // Each entry is column, index, deviation and count. The last one sits on a column that none of
  // the fields below names, so it has to come through every case unchanged.
  const std::vector<SpectrumRiValue> before = {
      {kRiSemiStandardNonPolar, 1523, 7, 23}, {kRiPolar, 2011, 4, 3}, {kRiDefined, 900, 0, 0}};
  const struct {
    const char* field;
    V packed;
  } cases[] = {
      {"$:29s=1523 n=1490.6", {{'M', 1523, 7, 23}, {'N', 1491, 0, 0}, {'S', 900, 0, 0}}},
      {"$:29s=1530 n=1490 p=2011", {{'M', 1530, 0, 0}, {'N', 1490, 0, 0}, {'P', 2011, 4, 3}}},
      {"$:29a=1500", {{'U', 1500, 0, 0}, {'S', 900, 0, 0}}},
      {"$:29u=0", {{'S', 900, 0, 0}}},
      {"$:29s=20000 p=0.2 n=12x", {{'S', 900, 0, 0}}},
  };
  for (const auto& c : cases) {
    V packed;
    // For "s=1523" the index is the same as before, so deviation 7 and count 23 stay with it;
    // "s=1530" is a new index and starts at 0 and 0. An index whose key is missing from the field
    // is removed, as the polar 2011 is in the first row.
    for (const SpectrumRiValue& v : RiValuesOfField(c.field, before)) packed.emplace_back(v.column, v.index, v.deviation, v.count);
    EXPECT_EQ(packed, c.packed) << c.field;
  }
  Spectrum spectrum;
  spectrum.ExtraFields = {"$:99x", "$:29s=1"};
  // Replaces just the "$:29" field, leaves "$:99x" in place and packs the values anew, so text and
  // values agree.
  SetRiFieldText(spectrum, "$:29p=1712");
  EXPECT_EQ(spectrum.ExtraFields, (std::vector<std::string>{"$:99x", "$:29p=1712"}));
  ASSERT_EQ(spectrum.RiValues.size(), 1u);
  EXPECT_EQ(spectrum.RiValues[0].column, kRiPolar);
  EXPECT_EQ(spectrum.RiValues[0].index, 1712);
}

// The formula masses come from the engine, opened for each test.
class StoreEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text has to be in the request before the open call that reads it. If opening fails, the
    // fatal check here keeps the test body from running.
    SetRequestText(*request_, "8192");
    ASSERT_EQ(CallEngine(*request_, ENGINE_OPEN), 0);
  }
  void TearDown() override {
    // The request still holds what the open call used, so it is emptied before it serves again for
    // closing.
    ClearEngineRequest(*request_);
    CallEngine(*request_, ENGINE_CLOSE);
  }
  EngineRequestPtr request_ = MakeEngineRequest();
};

// Texts that agree with each other, so that storing them raises no question: C6H6 weighs 78, and
// the CAS check digit is right, 3*1 + 4*2 + 1*3 + 7*4 = 42, which ends in 2. Tests change just the
// fields they are about.
SpectrumEditTexts Typed() { return {"Benzene", "C6H6", "78", "71-43-2", "EI, 70 eV", "benzol\n"}; }

// Shows the clean-up of each field on its way in. The formula is trimmed and put in proper case,
// also in the caller's texts; line breaks in the comment become single spaces; blank synonym lines
// go, and the typed "$:29u=9" gives way to the held "$:29n=650".
TEST_F(StoreEdits, EveryFieldAsTyped) {
  Spectrum s;
  s.Locator.id = 12;  // a library spectrum: its name is kept in the library form
  s.Contributor = "old first comment";
  s.ExtraFields = {"$:29n=650"};
  SpectrumEditTexts texts = Typed();
  texts.name = "  \xCE\xB2-Carotene ";  // a Greek letter the library codes
  texts.formula = " c6h6 ";
  texts.comment = "line one\r\nline two\n";
  texts.synonyms = "  benzol \n\n$:28UHOVQNZJYSORNB-UHFFFAOYSA-N\n$:29u=9\n";
  std::vector<std::string> asked;
  const EditStoreResult r = StoreSpectrumEdits(texts, s, [&](const std::string& q) {
    asked.push_back(q);
    return true;
  });
  ASSERT_TRUE(r.ok());
  // Weight and formula agree and the check digit fits, so nothing may be asked.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(LoadSpectrumEditTexts(s).name, "\xCE\xB2-Carotene");
  EXPECT_NE(s.Name, "\xCE\xB2-Carotene");  // stored in the library's codes
  EXPECT_EQ(s.Formula, "C6H6");
  EXPECT_EQ(texts.formula, "C6H6");
  EXPECT_EQ(s.NominalMW, 78);
  EXPECT_EQ(s.CasNumber, 71432);
  EXPECT_EQ(LoadSpectrumEditTexts(s).cas, "71-43-2");  // shown again with its hyphens
  EXPECT_EQ(s.Comment, "line one line two");
  // The typed comment replaces the old one, which takes the contributor text with it.
  EXPECT_TRUE(s.Contributor.empty());
  EXPECT_EQ(s.Synonyms, std::vector<std::string>{"benzol"});
  EXPECT_EQ(s.ExtraFields, (std::vector<std::string>{"$:28UHOVQNZJYSORNB-UHFFFAOYSA-N", "$:29n=650"}));
  // Six carbons at 12 and six hydrogens at 1.007825 make 78.04695. The mass is stored packed,
  // hence the tolerance.
  EXPECT_NEAR(UnpackMass(s.ExactMass), 78.04695, 1e-4);

  // A spectrum held in memory keeps the name as typed: no library code stands in for a
  // letter, and a letter that is a code ("\u00fc") stays itself.
  for (const std::string name : {"\xCE\xB2-Carotene", "Unknown 2 \u00fcmlaut"}) {
    Spectrum own;
    own.Locator.library = kLocatorImported;
    own.Locator.id = 3;
    SpectrumEditTexts typed = Typed();
    typed.name = name;
    ASSERT_TRUE(StoreSpectrumEdits(typed, own, [](const std::string&) { return true; }).ok()) << name;
    EXPECT_EQ(own.Name, name);
    EXPECT_EQ(LoadSpectrumEditTexts(own).name, name);
  }
}

// The comment and tagged fields are held as typed, and shown so, in either form; the name and
// synonyms of a spectrum in memory too, while a library spectrum's go into the library's codes
// and are shown decoded. A stored comment "über" is shown "über", a typed "η" stays "η".
TEST_F(StoreEdits, TypedTextsKeepTheirLettersInTheSpectrumsForm) {
  const std::string letters = "\u00fcber fa\u00e7ade se\u00f1or \u03b7 \u03b3 \u00b1 \u03b1-\u03b2";
  const struct Case {
    const char* what;
    SpectrumLocator locator;
    std::string name, synonym;  // as held
  } cases[] = {
      {"in memory", {3, 0, kLocatorImported}, letters, letters},
      {"library",
       {12, 0, 1},
       "\u00fcber fa\u00e7ade se\u00f1or \u00fc \u00e7 \u00f1 \u00e0-\u00e1",
       "\u00fcber fa\u00e7ade se\u00f1or \u00fc \u00e7 \u00f1 \u00e0-\u00e1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spectrum s;
    s.Locator = c.locator;
    SpectrumEditTexts texts = Typed();
    texts.name = letters;
    texts.comment = letters;
    texts.synonyms = letters + "\n$:99 " + std::string("\u00fcber fa\u00e7ade") + "\n";
    ASSERT_TRUE(StoreSpectrumEdits(texts, s, [](const std::string&) { return true; }).ok());
    EXPECT_EQ(s.Name, c.name);
    EXPECT_EQ(s.Synonyms, std::vector<std::string>{c.synonym});
    EXPECT_EQ(s.Comment, letters);
    // A tagged field is not put into library codes, unlike the synonym typed one line above it.
    EXPECT_EQ(s.ExtraFields, std::vector<std::string>{"$:99 " + std::string("\u00fcber fa\u00e7ade")});
    const SpectrumEditTexts shown = LoadSpectrumEditTexts(s);
    EXPECT_EQ(shown.comment, letters);
    EXPECT_EQ(shown.synonyms,
              DisplayName(s.Locator, c.synonym) + "\n$:99 " + std::string("\u00fcber fa\u00e7ade") + "\n");
    EXPECT_EQ(shown.name, DisplayName(s.Locator, c.name));
    // What the question before a library store is given: the texts as typed.
    const SpectrumTextsForLibrary typed = TypedTextsForLibrary(texts);
    // These come from the typed texts and not from the spectrum, so they are the same in both
    // cases. The "$:99" line is not among the synonyms.
    EXPECT_EQ(typed.name, letters);
    EXPECT_EQ(typed.synonyms, std::vector<std::string>{letters});
    EXPECT_EQ(typed.comment, letters);
  }
}

// Each row has one fault and names the field that must be reported. The texts stand in the order
// name, formula, MW, CAS, comment, synonyms. Answering No to the MW question reports the field
// without a message, whereas No to the CAS question also gives the invalid CAS message.
TEST_F(StoreEdits, RefusalsStopAtTheFirstFieldAndKeepTheRest) {
  const struct {
    const char* what;
    SpectrumEditTexts texts;
    bool answer;
    EditField field;
    unsigned id;  // 0: no message of its own
  } cases[] = {
      {"empty name", {" ", "C6H6", "78", "", "", ""}, true, EditField::Name, kMsgNameRequired},
      {"name beyond the code page", {"\xE4\xB8\xAD", "C6H6", "78", "", "", ""}, true, EditField::Name,
       kMsgUnsupportedCharacters},
      {"bad formula", {"x", "C6Qq", "78", "", "", ""}, true, EditField::Formula, 4015},
      {"comment beyond the code page", {"x", "C6H6", "78", "", "\xE4\xB8\xAD", ""}, true, EditField::Comment,
       kMsgUnsupportedCharacters},
      {"MW not a number", {"x", "C6H6", "7a", "", "", ""}, true, EditField::Mw, 61712},
      {"MW too large", {"x", "", "2001", "", "", ""}, true, EditField::Mw, kMsgMzRange},
      {"MW negative", {"x", "", "-1", "", "", ""}, true, EditField::Mw, kMsgMzRange},
      {"MW against formula, No", {"x", "C6H6", "0", "", "", ""}, false, EditField::Mw, 0},
      {"CAS unreadable", {"x", "C6H6", "78", "71-4x-2", "", ""}, true, EditField::Cas, kMsgInvalidCas},
      {"CAS check digit, No", {"x", "C6H6", "78", "71-43-3", "", ""}, false, EditField::Cas, kMsgInvalidCas},
      {"CAS file form", {"x", "C6H6", "78", "F=list.txt", "", ""}, true, EditField::Cas, kMsgInvalidCas},
      {"synonym beyond the code page", {"x", "C6H6", "78", "", "", "ok\n\xE4\xB8\xAD"}, true, EditField::Synonyms,
       kMsgUnsupportedCharacters},
  };
  for (const auto& c : cases) {
    Spectrum s;
    s.Synonyms = {"kept"};
    SpectrumEditTexts texts = c.texts;
    const EditStoreResult r = StoreSpectrumEdits(texts, s, [&](const std::string&) { return c.answer; });
    EXPECT_EQ(r.field, c.field) << c.what;
    EXPECT_EQ(r.refusal ? r.refusal->id : 0u, c.id) << c.what;
    // Holds for the synonym row too: its first line "ok" could be stored, but the second is
    // refused and the old list stays whole.
    EXPECT_EQ(s.Synonyms, std::vector<std::string>{"kept"}) << c.what;
  }
}

// Yes to both questions stores the values as typed, the weight question coming first. An empty MW
// counts as 0 and so disagrees with the 78 of C6H6; the CAS number ends in 3 where its digits call
// for 2, and is kept as 71433.
TEST_F(StoreEdits, QuestionsAskedWithTheirValues) {
  Spectrum s;
  SpectrumEditTexts texts = Typed();
  texts.mw = "";
  texts.cas = "71-43-3";
  std::vector<std::string> asked;
  const EditStoreResult r = StoreSpectrumEdits(texts, s, [&](const std::string& q) {
    asked.push_back(q);
    return true;
  });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "MW = 0 is inconsistent with MW = 78 from formula specified C6H6. \nContinue?");
  EXPECT_EQ(asked[1], AppString(kAskInvalidCas));
  EXPECT_EQ(s.NominalMW, 0);
  EXPECT_EQ(s.CasNumber, 71433);
}

}  // namespace
}  // namespace tolvan
