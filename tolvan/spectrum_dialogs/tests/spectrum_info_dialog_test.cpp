// "Spectrum Information" offscreen on a library built from the public EI spectra: a main
// library spectrum edited field by field and peak by peak, added to a user library and read
// back as typed; refused entries keep the dialog open with their message; "Replace" only
// for a writable source, and a replaced spectrum keeps its number; a typed name the library
// form would change is stored only after the user's Yes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/name_codec.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/spectrum_dialogs/ui/attach_structure_dialog.h"
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

// Fixture: SetUp gives each test its own work and library directories, a main library built from
// ei.msp and an empty user library "mine", opened in one search context. The message sink and the
// prompts from Answering record what the dialog says and asks, so a test can check the exact texts
// without a user.
class SpectrumInfoDialogTest : public ::testing::Test {
 protected:
  // The application object comes first, since no widget can be built without it. opened_ turns
  // true only after every step has succeeded, because each ASSERT and the skip leave SetUp early.
  void SetUp() override {
    GuiTestApp();
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    fs::create_directories(work_);
    fs::create_directories(libs_);
    ASSERT_TRUE(WriteTestLibrary(libs_ / "BASEREF", tolvan32::LibraryKind::kMain,
                                 tolvan32::testing::ReadMspSample(*msp, 40)));
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
    ASSERT_TRUE(CreateLibrary(context_, "mine"));
    opened_ = true;
  }
  // GoogleTest runs this after a skipped or failed SetUp too, so opened_ decides whether there is
  // a context to close.
  void TearDown() override {
    if (opened_) CloseSearchContext(context_);
    ClearPendingFatalExit();
  }

  // Finds the record by number and reads it. The checks are EXPECT because a function with a
  // return value cannot use ASSERT; after a failure the caller goes on with whatever the reference
  // holds.
  SpectrumRef LibrarySpectrum(const std::string& library, int32_t id) {
    SpectrumLocator locator;
    SpectrumRef spectrum;
    EXPECT_TRUE(FindSpectrumById(library, context_, id, locator)) << library << " " << id;
    EXPECT_TRUE(ReadSpectrum(context_, locator, spectrum, {true}));
    return spectrum;
  }

  // Prompts that answer as the test says and record what was asked.
  SpectrumEditPrompts Answering(bool yes, std::optional<std::string> library = "mine") {
    // The lambdas keep a pointer to the fixture and write into questions_ and offered_, so the
    // prompts must not be used after the test. They append to questions_, so a test that looks at
    // one dialog's questions clears the list first.
    SpectrumEditPrompts prompts;
    prompts.yesNo = [this, yes](const std::string& q) {
      questions_.push_back(q);
      return yes;
    };
    // 3 is the third button, which in AttachStructure keeps the structure already attached.
    prompts.threeButtons = [](const std::string&, unsigned, unsigned, unsigned) { return 3; };
    // Records which libraries the dialog offers, then gives the answer fixed by the test;
    // std::nullopt plays a cancelled choice. The answer is captured by value because the lambda
    // outlives this function's argument.
    prompts.pickLibrary = [this, library](const std::vector<std::string>& writable) {
      offered_ = writable;
      return library;
    };
    return prompts;
  }

  // Selecting everything first makes the first key replace the old text. Real key events are sent
  // because QLineEdit emits textEdited for them but not for setText.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  // A spectrum of the main library stored unchanged in the user library "mine", as read back.
  SpectrumRef UserSpectrum(int32_t mainId) {
    // Goes through the dialog itself, so the result carries whatever the library form does to the
    // texts. Finish has to succeed before the locator is used, since it then points to the stored
    // copy and no longer to the main library.
    CDlgSpectEdit dialog(context_);
    dialog.SetPrompts(Answering(true));
    dialog.SetSpectrum(LibrarySpectrum("baseref", mainId));
    EXPECT_TRUE(dialog.Finish(kSpectEditAddToLibrary));
    SpectrumRef stored;
    EXPECT_TRUE(ReadSpectrum(context_, dialog.Spectrum()->Locator, stored, {.synonyms = true, .structure = true}));
    return stored;
  }

  // The first `count` records of MassBank's SD file, as a file of their own.
  fs::path SdRecords(size_t count, const char* name) {
    // The file is opened without a check, so a caller must first make sure that ei.sdf is there.
    std::ifstream in(*testing_support::MassbankFile("ei.sdf"));
    std::ostringstream out;
    std::string line;
    size_t records = 0;
    // The count is tested before the next line is read, so copying ends right after the "$$$$"
    // line that closes the last wanted record. A source with fewer records is copied whole.
    while (records < count && std::getline(in, line)) {
      out << line << "\n";
      if (line == "$$$$") ++records;
    }
    const fs::path file = tmp_.path() / name;
    testing_support::WriteTextFile(file, out.str());
    return file;
  }

  // Pictures are written only when TOLVAN_DIALOG_SHOTS names a directory, which must already
  // exist. The result of save is ignored, so a picture that cannot be written fails no test.
  void MaybeSaveShot(QWidget& dialog, const char* name) {
    if (const char* dir = std::getenv("TOLVAN_DIALOG_SHOTS")) dialog.grab().save(QString(dir) + "/" + name + ".png");
  }

  // Members are built in this order: work_ and libs_ take their paths from tmp_, so tmp_ has to
  // stand before them. It is also destroyed after them and after context_.
  testing_support::TempDir tmp_;
  fs::path work_ = tmp_.path() / "work";
  fs::path libs_ = tmp_.path() / "libs";
  SearchContext context_;
  bool opened_ = false;
  RecordingMessageSink messages_;
  // Holds a reference to messages_, so it is declared after it and goes away before it.
  ScopedMessageSink scoped_{messages_};
  std::vector<std::string> questions_;
  std::vector<std::string> offered_;
};

// Full round trip: edit every text field and two peaks, store in "mine", compare the record read
// back, then replace it in place. The main library's own record is read again in between to show
// that the edit went to the copy.
TEST_F(SpectrumInfoDialogTest, EditedLibrarySpectrumStoredInAUserLibraryReadsBackAsTyped) {
  // The assertions below pin down what the later comparisons need: there are peaks, the first is
  // not the base peak and may be changed, and 777 lies beyond the last m/z, so the new peak must
  // come out last.
  const SpectrumRef original = LibrarySpectrum("baseref", 3);
  ASSERT_FALSE(original->Peaks.empty());
  ASSERT_LT(original->Peaks.front().abundance, 999);  // its base peak stays, so no peak is scaled again
  ASSERT_LT(original->Peaks.back().mz, 777);
  CDlgSpectEdit dialog(context_);
  dialog.SetPrompts(Answering(true));
  dialog.SetSpectrum(original);
  dialog.show();
  EXPECT_EQ(dialog.NameEdit()->text().toStdString(), DecodeNameCodes(original->Name));
  EXPECT_EQ(dialog.PeakList()->topLevelItemCount(), static_cast<int>(original->Peaks.size()));
  EXPECT_EQ(dialog.PeaksCountLabel()->text().toInt(), static_cast<int>(original->Peaks.size()));
  EXPECT_FALSE(dialog.ReplaceButton()->isEnabled());  // a main-library spectrum is never replaced

  Type(dialog.NameEdit(), QStringLiteral("Benzene, edited "));
  dialog.NameEdit()->setText(dialog.NameEdit()->text() + QChar(0x03B2));  // typed through an input method
  Type(dialog.FormulaEdit(), QStringLiteral("C6H6"));
  Type(dialog.MwEdit(), QStringLiteral("78"));
  Type(dialog.CasEdit(), QStringLiteral("71-43-2"));
  // A library comment is one line: the line break typed here is expected back as a blank. In the
  // synonyms box each line is one synonym, and the last line break must not make an empty one.
  dialog.CommentEdit()->setPlainText(QStringLiteral("typed comment\nsecond line"));
  dialog.SynonymsEdit()->setPlainText(QStringLiteral("benzol\ncyclohexatriene\n"));
  // Still disabled after all these edits, because the source and not the lack of changes forbids
  // it.
  EXPECT_FALSE(dialog.ReplaceButton()->isEnabled());
  // A new peak by Enter in the abundance field, and a listed one given a new abundance.
  const int rowsBefore = dialog.PeakList()->topLevelItemCount();
  // Taken as text now, since this row's m/z is typed back below to reach the same peak again.
  const QString firstMz = dialog.PeakList()->topLevelItem(0)->text(0);
  QTest::keyClicks(dialog.PeakMzEdit(), QStringLiteral("777"));
  // Enter here, with no abundance typed yet, must not add a row: the count after both Enter keys
  // is only one higher.
  QTest::keyClick(dialog.PeakMzEdit(), Qt::Key_Return);
  QTest::keyClicks(dialog.PeakAbundanceEdit(), QStringLiteral("321"));
  QTest::keyClicks(dialog.PeakAnnotationEdit(), QStringLiteral("added"));
  QTest::keyClick(dialog.PeakAbundanceEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.PeakList()->topLevelItemCount(), rowsBefore + 1);
  EXPECT_TRUE(dialog.PeakMzEdit()->text().isEmpty());
  // An m/z that is already listed changes its row instead of adding a second one, so the count
  // stays at rowsBefore + 1.
  dialog.PeakMzEdit()->setText(firstMz);
  dialog.PeakAbundanceEdit()->setText(QStringLiteral("123"));
  ASSERT_TRUE(dialog.AcceptPeak());
  EXPECT_EQ(dialog.PeakList()->topLevelItemCount(), rowsBefore + 1);
  MaybeSaveShot(dialog, "spectrum_information");

  ASSERT_TRUE(dialog.Finish(kSpectEditAddToLibrary)) << (messages_.messages.empty() ? "" : messages_.messages[0].text);
  EXPECT_EQ(dialog.result(), kSpectEditAddToLibrary);
  // Every letter typed, the beta included, has a place in the library form, so nothing had to be
  // asked.
  EXPECT_TRUE(questions_.empty());
  // Only the user library is offered as a target; "baseref" must not appear in the choice.
  EXPECT_EQ(offered_, std::vector<std::string>{"mine"});

  // After a successful Finish the dialog's spectrum carries the locator of the stored copy, which
  // is how the test finds it without knowing its number.
  const SpectrumLocator stored = dialog.Spectrum()->Locator;
  ASSERT_EQ(stored.library, context_.libraries.FindByName("mine"));
  SpectrumRef back;
  ASSERT_TRUE(ReadSpectrum(context_, stored, back, {true}));
  // The name is held in the library's letter codes and has to be decoded before comparing; CE B2
  // is the UTF-8 form of the typed beta, U+03B2.
  EXPECT_EQ(DecodeNameCodes(back->Name), "Benzene, edited \xCE\xB2");
  EXPECT_EQ(back->Formula, "C6H6");
  EXPECT_EQ(back->NominalMW, 78);
  // The number is kept without its dashes: 71-43-2 becomes 71432.
  EXPECT_EQ(back->CasNumber, 71432);
  // The typed text may come back in either field, so the check takes Contributor when it is filled
  // and Comment otherwise.
  EXPECT_EQ(back->Contributor.empty() ? back->Comment : back->Contributor, "typed comment second line");
  EXPECT_EQ(back->Synonyms, (std::vector<std::string>{"benzol", "cyclohexatriene"}));
  // One peak more than before: 777 was added, while the changed first peak kept its place.
  ASSERT_EQ(back->Peaks.size(), original->Peaks.size() + 1);
  EXPECT_EQ(back->Peaks.back().mz, 777);
  EXPECT_EQ(back->Peaks.back().abundance, 321);
  EXPECT_EQ(back->Peaks.front().mz, firstMz.toInt());
  EXPECT_EQ(back->Peaks.front().abundance, 123);
  // The first and the last peak were edited or added and are checked above, so the loop covers
  // only those between. Their abundances can be compared exactly because the base peak was left
  // alone and nothing was rescaled.
  for (size_t i = 1; i + 1 < back->Peaks.size(); ++i) {
    EXPECT_EQ(back->Peaks[i].mz, original->Peaks[i].mz);
    EXPECT_EQ(back->Peaks[i].abundance, original->Peaks[i].abundance);
  }
  // The main library keeps its spectrum.
  EXPECT_EQ(LibrarySpectrum("baseref", 3)->Name, original->Name);

  // Opened again on the stored spectrum, Replace writes over it under the same number.
  CDlgSpectEdit again(context_);
  again.SetPrompts(Answering(true));
  again.SetSpectrum(back);
  EXPECT_FALSE(again.ReplaceButton()->isEnabled());
  // Finish checks for itself whether Replace is allowed, so calling it past the disabled button is
  // refused as well.
  EXPECT_FALSE(again.Finish(kSpectEditReplace));  // nothing changed yet
  Type(again.NameEdit(), QStringLiteral("Benzene, replaced"));
  EXPECT_TRUE(again.ReplaceButton()->isEnabled());
  ASSERT_TRUE(again.Finish(kSpectEditReplace));
  // A count of 1 proves that the record was written over; storing it as a second spectrum would
  // give 2.
  int32_t count = 0, first = 0, last = 0;
  ASSERT_TRUE(GetLibraryStatistics("mine", context_, count, first, last));
  EXPECT_EQ(count, 1);
  SpectrumRef replaced;
  ASSERT_TRUE(ReadSpectrum(context_, again.Spectrum()->Locator, replaced));
  EXPECT_EQ(replaced->Name, "Benzene, replaced");
  EXPECT_EQ(replaced->IdNumber, back->IdNumber);
}

// A typed name that would read back from a library with other letters goes in only after
// the user's Yes: "Add to Library" asks before the new library it names is made, "Replace"
// before its spectrum is written over; a name with Greek letters goes in unasked.
TEST_F(SpectrumInfoDialogTest, ATypedNameTheLibraryFormWouldChangeIsStoredOnlyAfterYes) {
  // Stored through the dialog before the table runs, so "mine" holds the one record that both
  // Replace cases work on.
  const SpectrumRef user = UserSpectrum(5);
  const std::string userName = user->Name;
  // Builds the whole expected question, so that any change in its wording, the library name or the
  // list of changed letters shows up.
  const auto question = [](const std::string& name, const std::string& library, const std::string& readBack,
                           const std::string& letters) {
    return "The library form cannot hold every letter of the name \"" + name + "\": stored in the library \"" +
           library + "\", it would read \"" + readBack + "\" (" + letters + ").\n\nStore it so?";
  };
  const std::string umlaut = "Benzene \u00fcmlaut";
  struct Case {
    const char* what;
    int button;
    std::string typed;
    bool yes;
    std::string question;  // empty: none
    std::string readBack;  // empty: nothing stored
  };
  // The order matters. The first No must find no library "fresh", which the following Yes then
  // makes; the refused Replace must still find the old name, which the last case writes over.
  const Case cases[] = {
      {"Add to Library, No", kSpectEditAddToLibrary, umlaut, false,
       question(umlaut, "fresh", "Benzene \u03b7mlaut", "\u00fc becomes \u03b7"), ""},
      {"Add to Library, Yes", kSpectEditAddToLibrary, umlaut, true,
       question(umlaut, "fresh", "Benzene \u03b7mlaut", "\u00fc becomes \u03b7"), "Benzene \u03b7mlaut"},
      {"Replace, No", kSpectEditReplace, "Fa\u00e7ade", false,
       question("Fa\u00e7ade", "mine", "Fa\u03b3ade", "\u00e7 becomes \u03b3"), ""},
      {"Replace, Greek", kSpectEditReplace, "\u03b1-Pinene \u03b2", false, "", "\u03b1-Pinene \u03b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Storing the user spectrum and the earlier cases used the same list, so it is emptied for
    // each case.
    questions_.clear();
    const bool replace = c.button == kSpectEditReplace;
    CDlgSpectEdit dialog(context_);
    dialog.SetPrompts(Answering(c.yes, "fresh"));
    // Replace needs the spectrum that already lies in "mine"; Add to Library starts from the main
    // library's record with the same number.
    dialog.SetSpectrum(replace ? user : LibrarySpectrum("baseref", 5));
    // A key typed, then the letters as an input method gives them.
    Type(dialog.NameEdit(), QStringLiteral("x"));
    // Sets letters that keyClicks is not used for here; the key typed just before has already
    // marked the name as edited.
    dialog.NameEdit()->setText(QString::fromStdString(c.typed));
    const bool stored = dialog.Finish(c.button);
    // One flag covers both ways to succeed, a Yes and no question at all: the Greek case is
    // answered No and still stores, because nobody asks.
    EXPECT_EQ(stored, !c.readBack.empty());
    EXPECT_EQ(questions_, c.question.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.question});
    if (!stored) {
      // A QDialog that has not been finished still has the result 0.
      EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
      if (replace) {
        EXPECT_EQ(LibrarySpectrum("mine", user->IdNumber)->Name, userName) << "the library keeps its spectrum";
      } else {
        EXPECT_LT(context_.libraries.FindByName("fresh"), 0) << "no library made";
      }
      continue;
    }
    SpectrumRef back;
    ASSERT_TRUE(ReadSpectrum(context_, dialog.Spectrum()->Locator, back));
    EXPECT_EQ(DecodeNameCodes(back->Name), c.readBack);
  }
  // The loss of letters is put as a question and must not show up as a message too.
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// The dialog shows a library spectrum's comment with its own letters and its synonyms
// decoded; "Add to List" takes it into memory with the texts as typed. "Add to Library" of a
// spectrum in memory asks once, naming each synonym and comment the library would change.
TEST_F(SpectrumInfoDialogTest, TypedTextsKeepTheirLettersAndALibraryStoreNamesThemAll) {
  // Follows one spectrum from a library into memory and then into another library, to show where
  // its texts are held in plain letters and where in library codes.
  SpectrumRef hit = LibrarySpectrum("baseref", 5);
  const std::string name = DecodeNameCodes(hit->Name);
  // Only the reference held here is changed, while its locator still names the library. The dialog
  // therefore decodes the synonym as library text, but shows the comment's letters as they are.
  hit.Mutable().Comment = "\u00fcber fa\u00e7ade se\u00f1or";
  hit.Mutable().Contributor.clear();
  hit.Mutable().Synonyms = {"\u00e1-Pinene"};  // the library's code of beta
  CDlgSpectEdit dialog(context_);
  dialog.SetPrompts(Answering(true));
  dialog.SetSpectrum(hit);
  EXPECT_EQ(dialog.CommentEdit()->toPlainText().toStdString(), "\u00fcber fa\u00e7ade se\u00f1or");
  // The synonym, then the tagged fields.
  const std::string box = dialog.SynonymsEdit()->toPlainText().toStdString();
  // The box holds the synonym lines first and then the tagged fields, which begin with "$:".
  ASSERT_TRUE(box.starts_with("\u03b2-Pinene\n$:")) << box;
  Type(dialog.NameEdit(), QStringLiteral("x"));
  dialog.NameEdit()->setText(QString::fromStdString(name + " W\u00fcrze"));
  // Everything after the first line break of the box is kept, so the tagged fields survive while
  // the one synonym line is exchanged for two.
  dialog.SynonymsEdit()->setPlainText(
      QString::fromStdString("\u03b2-Pinene\nsyn M\u00fcller \u00e7 \u00f1\n" + box.substr(box.find('\n') + 1)));
  dialog.CommentEdit()->setPlainText(QString::fromStdString("\u00fcber fa\u00e7ade se\u00f1or \u03b7"));
  ASSERT_TRUE(dialog.Finish(kSpectEditAddToList));
  // Memory holds every letter as typed, so Add to List has nothing to ask even though the name now
  // has a letter the library cannot keep.
  EXPECT_TRUE(questions_.empty());
  const SpectrumRef listed = dialog.Spectrum();
  EXPECT_TRUE(listed->Locator.InMemory());
  // Compared without DecodeNameCodes: in memory the name is plain text. Decoding it would turn its
  // umlaut into eta.
  EXPECT_EQ(listed->Name, name + " W\u00fcrze");
  EXPECT_EQ(listed->Synonyms, (std::vector<std::string>{"\u03b2-Pinene", "syn M\u00fcller \u00e7 \u00f1"}));
  EXPECT_EQ(listed->Comment, "\u00fcber fa\u00e7ade se\u00f1or \u03b7");

  // The spectrum in memory shown again as it is held, then added to a library.
  CDlgSpectEdit again(context_);
  again.SetPrompts(Answering(true, "fresh"));
  // The locator now says "in memory", so the dialog must show these texts undecoded; decoding them
  // here would change the letters before anything is stored.
  again.SetSpectrum(listed);
  EXPECT_EQ(again.NameEdit()->text().toStdString(), name + " W\u00fcrze");
  EXPECT_EQ(again.CommentEdit()->toPlainText().toStdString(), "\u00fcber fa\u00e7ade se\u00f1or \u03b7");
  ASSERT_TRUE(again.Finish(kSpectEditAddToLibrary));
  const std::string of = " of \"" + name + " W\u00fcrze\"";
  // One question covers the name, one synonym and the comment. The synonym with beta is missing
  // from it because the library can hold beta. The comment keeps its umlaut, cedilla and tilde but
  // loses eta, just the other way round from the name, since comments are not stored in the name
  // codes.
  EXPECT_EQ(questions_,
            std::vector<std::string>{
                "The library form cannot hold every letter of 3 texts: stored in the library \"fresh\", they would "
                "read\n\nthe name \"" +
                name + " W\u00fcrze\" as \"" + name +
                " W\u03b7rze\" (\u00fc becomes \u03b7)\nthe synonym \"syn M\u00fcller \u00e7 \u00f1\"" + of +
                " as \"syn M\u03b7ller \u03b3 \u00b1\" (\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes "
                "\u00b1)\n"
                "the comment \"\u00fcber fa\u00e7ade se\u00f1or \u03b7\"" +
                of + " as \"\u00fcber fa\u00e7ade se\u00f1or ?\" (\u03b7 becomes ?)\n\nStore them so?"});
  SpectrumRef back;
  ASSERT_TRUE(ReadSpectrum(context_, again.Spectrum()->Locator, back, {.synonyms = true}));
  EXPECT_EQ(back->Synonyms, (std::vector<std::string>{"\u00e1-Pinene", "syn M\u00fcller \u00e7 \u00f1"}));
  EXPECT_EQ(back->Comment, "\u00fcber fa\u00e7ade se\u00f1or ?");
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// Each case spoils one thing in a good spectrum and expects the same outcome: Finish returns
// false, the dialog stays visible with result 0, the one message has the given number, and the
// focus sits in the field to correct.
TEST_F(SpectrumInfoDialogTest, RefusedEntriesKeepTheDialogOpenWithTheirMessage) {
  const SpectrumRef original = LibrarySpectrum("baseref", 5);
  // The CAS case turns on the check digit: for 71-43-? the sum 3*1 + 4*2 + 1*3 + 7*4 is 42, so the
  // last digit must be 2 and 71-43-3 fails.
  const struct {
    const char* what;
    std::function<void(CDlgSpectEdit&)> edit;
    int button;
    unsigned message;  // 0: a question answered No
    QWidget* (*focus)(CDlgSpectEdit&);
  } cases[] = {
      {"empty name", [](CDlgSpectEdit& d) { d.NameEdit()->clear(); }, kSpectEditAddToLibrary, kMsgNameRequired,
       [](CDlgSpectEdit& d) -> QWidget* { return d.NameEdit(); }},
      {"bad formula", [](CDlgSpectEdit& d) { d.FormulaEdit()->setText("C6Xy"); }, kSpectEditAddToList, 4015,
       [](CDlgSpectEdit& d) -> QWidget* { return d.FormulaEdit(); }},
      {"MW out of range", [](CDlgSpectEdit& d) { d.MwEdit()->setText("2500"); }, kSpectEditAddToList, kMsgMzRange,
       [](CDlgSpectEdit& d) -> QWidget* { return d.MwEdit(); }},
      {"MW against the formula, No",
       [](CDlgSpectEdit& d) {
         // C6H6 has the nominal weight 78, so 0 contradicts it. This leads to a question and not a
         // message, and the No from Answering(false) is what refuses the entry.
         d.FormulaEdit()->setText("C6H6");
         d.MwEdit()->setText("0");
       },
       kSpectEditAddToList, 0, [](CDlgSpectEdit& d) -> QWidget* { return d.MwEdit(); }},
      {"CAS check digit, No", [](CDlgSpectEdit& d) { d.CasEdit()->setText("71-43-3"); }, kSpectEditAddToList,
       kMsgInvalidCas, [](CDlgSpectEdit& d) -> QWidget* { return d.CasEdit(); }},
      {"no peaks for a library", [](CDlgSpectEdit& d) { d.PeakList()->clear(); }, kSpectEditAddToLibrary,
       kMsgPeakRequired, [](CDlgSpectEdit& d) -> QWidget* { return d.PeakMzEdit(); }},
  };
  for (const auto& c : cases) {
    // Cleared for each case, because the check below wants exactly one message.
    messages_.messages.clear();
    CDlgSpectEdit dialog(context_);
    dialog.SetPrompts(Answering(false));
    dialog.SetSpectrum(original);
    dialog.show();
    // QApplication::focusWidget reports a widget only in the active window, so the focus check at
    // the end of the loop depends on this line.
    QApplication::setActiveWindow(&dialog);
    c.edit(dialog);
    EXPECT_FALSE(dialog.Finish(c.button)) << c.what;
    EXPECT_TRUE(dialog.isVisible()) << c.what;
    EXPECT_EQ(dialog.result(), 0) << c.what;
    // Message 0 marks the case that is refused by an answer alone; there the sink must stay empty.
    if (c.message == 0) {
      EXPECT_TRUE(messages_.messages.empty()) << c.what;
    } else {
      ASSERT_EQ(messages_.messages.size(), 1u) << c.what;
      EXPECT_EQ(messages_.messages[0].id, c.message) << c.what;
    }
    EXPECT_EQ(QApplication::focusWidget(), c.focus(dialog)) << c.what;
  }
  // The refused Add to Library cases must not have left a record behind, so "mine" is still as
  // empty as SetUp made it.
  int32_t count = 0, first = 0, last = 0;
  ASSERT_TRUE(GetLibraryStatistics("mine", context_, count, first, last));
  EXPECT_EQ(count, 0);

  // The peak editor refuses an m/z beyond 2000 and empties the field.
  messages_.messages.clear();
  CDlgSpectEdit dialog(context_);
  dialog.SetSpectrum(original);
  // 2001 is the first value past the upper limit; the abundance is valid, so only the m/z can be
  // the reason for the refusal.
  dialog.PeakMzEdit()->setText("2001");
  dialog.PeakAbundanceEdit()->setText("5");
  EXPECT_FALSE(dialog.AcceptPeak());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, kMsgMzRange);
  EXPECT_NE(messages_.messages[0].text.find("1 - 2000"), std::string::npos) << messages_.messages[0].text;
  EXPECT_TRUE(dialog.PeakMzEdit()->text().isEmpty());
}

// Takes the two refusals of Add to Library one after the other, first the missing peaks and then
// the cancelled choice, and ends with Add to List, which needs neither peaks nor a library.
TEST_F(SpectrumInfoDialogTest, AddToListWithoutPeaksAndCancelledLibraryChoice) {
  CDlgSpectEdit dialog(context_);
  dialog.SetPrompts(Answering(true, std::nullopt));
  dialog.SetSpectrum(LibrarySpectrum("baseref", 7));
  dialog.PeakList()->clear();
  dialog.show();
  // Cancelling the library choice keeps the dialog open; the Spec List takes a spectrum without peaks.
  EXPECT_FALSE(dialog.Finish(kSpectEditAddToLibrary));
  // The missing peaks are reported by a message.
  ASSERT_FALSE(messages_.messages.empty());
  EXPECT_EQ(messages_.messages.back().id, kMsgPeakRequired);
  // One peak gets past that check, so the next refusal can only come from the library choice,
  // which answers std::nullopt.
  Type(dialog.PeakMzEdit(), "50");
  Type(dialog.PeakAbundanceEdit(), "10");
  ASSERT_TRUE(dialog.AcceptPeak());
  EXPECT_FALSE(dialog.Finish(kSpectEditAddToLibrary));
  EXPECT_TRUE(dialog.isVisible());
  // Emptied again to show that the same spectrum which a library refused is taken into memory
  // without peaks.
  dialog.PeakList()->clear();
  ASSERT_TRUE(dialog.Finish(kSpectEditAddToList));
  EXPECT_EQ(dialog.result(), kSpectEditAddToList);
  EXPECT_TRUE(dialog.Spectrum()->Locator.InMemory());
  SpectrumRef listed;
  ASSERT_TRUE(ReadSpectrum(context_, dialog.Spectrum()->Locator, listed));
  EXPECT_TRUE(listed->Peaks.empty());
}

// Attaches a structure from a file, stores it with Replace and reads it back, then goes through
// the question asked when a structure is already there. Both dialogs are driven by code and
// neither runs a modal loop.
TEST_F(SpectrumInfoDialogTest, AStructureFromAMolFileAttachedToAUserSpectrumReadsBackThroughTheEngine) {
  // Must come before SdRecords, which opens the file unchecked.
  if (!testing_support::MassbankFile("ei.sdf")) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  const SpectrumRef user = UserSpectrum(4);
  ASSERT_TRUE(user->Structure.empty()) << "the sample library has no structures";
  const fs::path mol = SdRecords(1, "first.mol");

  CDlgSpectEdit dialog(context_);
  dialog.SetPrompts(Answering(true));
  dialog.SetSpectrum(user);
  dialog.show();
  MoleculeRef shown;
  int runs = 0;
  // Takes the place of running the dialog modally: the lambda acts as the user and its return
  // value as the dialog's result. runs counts the calls, so a test can tell whether the dialog was
  // opened at all.
  dialog.runDialog = [&](QDialog& opened) {
    ++runs;
    // A cast to a reference throws when another dialog is opened, so a wrong dialog cannot pass
    // unnoticed.
    auto& attach = dynamic_cast<CDlgUsrStructure&>(opened);
    // The spectrum's own user library comes first; the structure file is the last source.
    EXPECT_EQ(attach.sourceNames, (std::vector<std::string>{"mine", "<user file>"}));
    attach.chooseFile = [&](CImpExp&, QWidget*) { return mol.string(); };
    // The dialog is never shown here, so the Start that showEvent would schedule has to be called
    // directly.
    attach.Start();
    EXPECT_EQ(attach.Sources()->currentRow(), 0);
    // Row 1 is the last row and so the structure file; OpenSource then asks chooseFile for its
    // path.
    attach.Sources()->setCurrentRow(1);
    attach.OpenSource();
    EXPECT_EQ(attach.Found()->count(), 1);
    EXPECT_EQ(attach.BlockText()->text().toStdString(), "1 Structures out of blocks #1 - #1");
    // One structure is less than a full block, so there is nothing to go on to.
    EXPECT_FALSE(attach.NextButton()->isEnabled());
    // Accept without a row says so and stays open.
    attach.Found()->setCurrentRow(-1);
    attach.accept();
    EXPECT_EQ(attach.result(), 0);
    EXPECT_EQ(messages_.messages.empty() ? 0u : messages_.messages.back().id, 4046u);
    // Choosing the row again reads the structure again, after the row -1 had emptied it.
    attach.Found()->setCurrentRow(0);
    EXPECT_FALSE(attach.structure.empty());
    MaybeSaveShot(attach, "attach_structure");
    // Kept outside the lambda to compare it later with what the library gives back.
    shown = attach.structure;
    attach.accept();
    return attach.result();
  };
  dialog.AttachStructure();
  ASSERT_EQ(runs, 1) << "without a structure in the main library the dialog opens at once";
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(dialog.StructureSourceEdit()->text().isEmpty());
  EXPECT_NE(dialog.StructureSourceEdit()->text(), QStringLiteral("No structure"));
  EXPECT_TRUE(dialog.ReplaceButton()->isEnabled()) << "a new structure is a change";
  MaybeSaveShot(dialog, "attached_structure");
  ASSERT_TRUE(dialog.Finish(kSpectEditReplace)) << (messages_.messages.empty() ? "" : messages_.messages[0].text);

  SpectrumRef back;
  ASSERT_TRUE(ReadSpectrum(context_, dialog.Spectrum()->Locator, back, {.synonyms = true, .structure = true}));
  EXPECT_EQ(back->IdNumber, user->IdNumber);
  ASSERT_FALSE(back->Structure.empty()) << "the engine keeps the attached structure with the spectrum";
  // Bond codes are compared one by one but labels only by their number.
  EXPECT_EQ(back->Structure->bondCodes, shown->bondCodes);
  EXPECT_EQ(back->Structure->labels.size(), shown->labels.size());

  // With that user structure attached, "Keep old" changes nothing and "Another" opens the dialog.
  CDlgSpectEdit again(context_);
  SpectrumEditPrompts prompts = Answering(true);
  // Captured by reference below, so the test can change the answer between two calls of
  // AttachStructure.
  int answer = 3;
  prompts.threeButtons = [&](const std::string& text, unsigned, unsigned another, unsigned) {
    questions_.push_back(text);
    EXPECT_EQ(another, 549u);
    return answer;
  };
  again.SetPrompts(prompts);
  again.SetSpectrum(back);
  // The new lambda shares this counter with the first dialog's, which left it at 1.
  runs = 0;
  again.runDialog = [&](QDialog&) {
    ++runs;
    return static_cast<int>(QDialog::Rejected);
  };
  again.AttachStructure();
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_NE(questions_[0].find("already been attached"), std::string::npos) << questions_[0];
  // The second button asks for another structure, so this time the dialog must open; it answers
  // Rejected, and the spectrum has to stay unchanged.
  answer = 2;
  again.AttachStructure();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(again.ReplaceButton()->isEnabled()) << "a cancelled attach changes nothing";
}

// 150 records make one full block and a half one, which shows the three states of Next: more to
// come, last block, and back to the start.
TEST_F(SpectrumInfoDialogTest, AttachListsAFileInBlocksOfAHundredAndNextWrapsToTheFirst) {
  if (!testing_support::MassbankFile("ei.sdf")) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  const fs::path sd = SdRecords(150, "first150.sdf");
  CImpExp files;
  CDlgUsrStructure attach(files);
  // The only source is also the last one, and the last row counts as the structure file, so Start
  // asks chooseFile at once.
  attach.sourceNames = {"<user file>"};
  attach.sourceValues = {-102};
  attach.chooseFile = [&](CImpExp&, QWidget*) { return sd.string(); };
  attach.Start();
  ASSERT_EQ(attach.Found()->count(), 100);
  EXPECT_EQ(attach.BlockText()->text().toStdString(), "100 Structures out of blocks #1 - #100");
  EXPECT_TRUE(attach.NextButton()->isEnabled());
  const QString first = attach.Found()->item(0)->text();
  attach.Next();
  // 150 - 100 leaves 50 structures, numbered on from the first block; less than a full block turns
  // Next off.
  ASSERT_EQ(attach.Found()->count(), 50);
  EXPECT_EQ(attach.BlockText()->text().toStdString(), "50 Structures out of blocks #101 - #150");
  EXPECT_FALSE(attach.NextButton()->isEnabled());
  EXPECT_EQ(attach.Found()->currentRow(), 0);
  // Called directly, since the button is disabled by now.
  attach.Next();  // past the last block: back to the first
  ASSERT_EQ(attach.Found()->count(), 100);
  EXPECT_EQ(attach.Found()->item(0)->text(), first);

  // A substring search lists only the names that hold it, from the start.
  const std::string name = first.toStdString();
  // The search text is cut from the first name, up to six characters, so at least that structure
  // must be found.
  attach.SearchText()->setText(QString::fromStdString(name.substr(0, std::min<size_t>(name.size(), 6))));
  attach.SubstringSearch();
  ASSERT_GE(attach.Found()->count(), 1);
  for (int i = 0; i < attach.Found()->count(); ++i)
    EXPECT_TRUE(attach.Found()->item(i)->text().contains(attach.SearchText()->text(), Qt::CaseInsensitive))
        << attach.Found()->item(i)->text().toStdString();

  // A file that cannot be opened is refused with 4045 and lists nothing.
  CDlgUsrStructure other(files);
  other.sourceNames = {"<user file>"};
  other.sourceValues = {-102};
  // Nothing has written this file, so opening it must fail.
  other.chooseFile = [&](CImpExp&, QWidget*) { return (tmp_.path() / "gone.mol").string(); };
  messages_.messages.clear();
  other.Start();
  EXPECT_EQ(other.Found()->count(), 0);
  EXPECT_TRUE(other.BlockText()->text().isEmpty());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4045u);
}

// Edits the retention index field of a user spectrum, from the label through the dialog into the
// library, and checks both forms in which the record keeps it: the tagged text and the packed
// values.
TEST_F(SpectrumInfoDialogTest, EditRiRewritesTheRetentionIndexFieldAndItIsStored) {
  SpectrumRef user = UserSpectrum(6);
  // Put only into the copy held here, because the sample spectrum may have no such field. The
  // "/12" shows neither in the label nor in the edit field and is gone from the text once the
  // dialog has rewritten it.
  user.Mutable().ExtraFields.push_back("$:29s=1500/12 n=1480");
  CDlgSpectEdit dialog(context_);
  dialog.SetPrompts(Answering(true));
  dialog.SetSpectrum(user);
  EXPECT_EQ(dialog.RiLabel()->text().toStdString(), "1500; 1480");
  ASSERT_TRUE(dialog.EditRiButton()->isEnabled());
  int refusals = 0;
  dialog.runDialog = [&](QDialog& opened) {
    auto& ri = dynamic_cast<CDlgEditRI&>(opened);
    EXPECT_EQ(ri.ColumnType()->currentIndex(), kRiSpecifiedColumns);
    EXPECT_EQ(ri.Edit('s')->text(), QStringLiteral("1500"));
    EXPECT_EQ(ri.Edit('n')->text(), QStringLiteral("1480"));
    ri.Edit('p')->setText(QStringLiteral("12a"));
    // Cleared just before accept, so that the count of 1 below can only mean the message for
    // "12a".
    messages_.messages.clear();
    ri.accept();
    // A refusal counts only if the dialog is still open and the single message is 738; the total
    // is checked after the dialog has returned.
    if (ri.result() == 0 && messages_.messages.size() == 1 && messages_.messages[0].id == 738u) ++refusals;
    ri.Edit('p')->setText(QStringLiteral("2011"));
    MaybeSaveShot(ri, "edit_ri");
    ri.accept();
    return ri.result();
  };
  dialog.EditRi();
  EXPECT_EQ(refusals, 1) << "12a is refused with 738 and the dialog stays";
  EXPECT_EQ(dialog.RiLabel()->text().toStdString(), "1500; 1480; 2011");
  EXPECT_TRUE(dialog.ReplaceButton()->isEnabled());
  ASSERT_TRUE(dialog.Finish(kSpectEditReplace));
  SpectrumRef back;
  ASSERT_TRUE(ReadSpectrum(context_, dialog.Spectrum()->Locator, back, {.synonyms = true, .structure = true}));
  // The new value joins the others in the same field: s, n, then p, each as a bare number.
  EXPECT_EQ(RiFieldText(back.get()), "$:29s=1500 n=1480 p=2011");
  // The engine's record holds them as packed values too, each on its column.
  const std::vector<std::pair<int32_t, int32_t>> packed = {
      {kRiSemiStandardNonPolar, 1500}, {kRiStandardNonPolar, 1480}, {kRiPolar, 2011}};
  // Column and index are copied into pairs so that one comparison checks number, order and content
  // of the packed values.
  std::vector<std::pair<int32_t, int32_t>> stored;
  for (const SpectrumRiValue& v : back->RiValues) stored.emplace_back(v.column, v.index);
  EXPECT_EQ(stored, packed);

  // Cancel leaves the field as it was.
  CDlgSpectEdit again(context_);
  again.SetSpectrum(back);
  // Cancels without touching anything; the field text and the disabled Replace button then prove
  // that opening the dialog alone is no change.
  again.runDialog = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
  again.EditRi();
  EXPECT_FALSE(again.ReplaceButton()->isEnabled());
  EXPECT_EQ(RiFieldText(again.Spectrum().get()), "$:29s=1500 n=1480 p=2011");
}

}  // namespace
}  // namespace tolvan
