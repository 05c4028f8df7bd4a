// Searches that answer rightly and honestly, on the user's road (offscreen, the real program
// and engine on a library of public EI spectra): the InChIKey presearch of the spectrum's own
// key, an opened spectrum's comment shown as its comment, a cancelled search that says so,
// the engine's status texts gone with the work, tandem spectra met by an EI search, a Neutral
// Loss title naming the precursor the search used, and the sequential listing's progress
// window, which closes and answers Escape.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_readable_path.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/search_options_sheet.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/testing/first_records.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The visible top-level window titled `title`, or null.
QWidget* VisibleWindow(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->windowTitle() == title) return top;
  }
  return nullptr;
}

// Presses the Cancel button of the visible window titled `title`; false when there is none.
bool PressCancel(const QString& title) {
  QWidget* window = VisibleWindow(title);
  if (window == nullptr) return false;
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Cancel")) {
      button->click();
      return true;
    }
  }
  return false;
}

// The library search command, as the user presses Cancel in its progress window while the
// engine works: the engine hears the cancel and stops.
bool gCancelPressed = false;
int32_t CancelledSearchEngine(EngineRequest* request, int32_t code) {
  if (code != ENGINE_SEARCH_SPECTRUM) return EngineCall(request, code);
  gCancelPressed = PressCancel(QStringLiteral("MS library search"));
  return kEngineStoppedByCancel;
}

// The sequential listing, as the user presses Escape in its progress window while the
// engine reads the library.
bool gEscapePressed = false;
int32_t EscapedListingEngine(EngineRequest* request, int32_t code) {
  if (code == ENGINE_LIST_SEQUENTIAL && !gEscapePressed) {
    if (QWidget* window = VisibleWindow(QStringLiteral("Sequential search"))) {
      QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      gEscapePressed = true;
    }
  }
  return EngineCall(request, code);
}

class SearchAnswersRoad : public ThreeSpectraRoad {
 protected:
  std::string UnknownText(const RunningTolvan& tolvan) const {
    return tolvan.Search()->UnknownSplitter()->Text()->toPlainText().toStdString();
  }
};

// Library Search Options: presearch "InChIKey" with the key left blank ("blank = match
// search spectrum InChIKey"): the hits are the library's spectra of the spectrum's compound.
TEST_F(SearchAnswersRoad, AnInChIKeyPresearchWithABlankKeyFindsTheSpectrumsCompound) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchOptions& options = tolvan.app.GetSearchContext()->settings.searchOptions;
  options.presearch = kPresearchByInchiKey;
  options.inchiKey.clear();
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const LibrarySearchDocument& document = tolvan.Search()->Document();
  const std::string key = GetInChIKey(document.hitList.query);
  ASSERT_GE(key.size(), 14u);
  ASSERT_GT(document.hitList.rows, 0) << "the spectrum's own compound is in the library";
  size_t expected = 0;
  for (const auto& s : sample_) expected += s.InchiKey().substr(0, 14) == key.substr(0, 14) ? 1 : 0;
  EXPECT_EQ(static_cast<size_t>(document.hitList.visibleHits), expected);
  for (int32_t row = 0; row < document.hitList.rows; ++row) {
    SpectrumRef hit;
    ASSERT_TRUE(ReadSpectrum(*tolvan.app.GetSearchContext(), document.hitList.GetHitLocator(row), hit, {true, false}));
    EXPECT_EQ(GetInChIKey(hit).substr(0, 14), key.substr(0, 14)) << "row " << row;
  }
  EXPECT_TRUE(messages_.messages.empty());
}

// The "Comments" line of an opened spectrum is shown as its comment, never as a contributor.
TEST_F(SearchAnswersRoad, AnOpenedSpectrumsCommentIsShownAsItsComment) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const std::string text = UnknownText(tolvan);
  EXPECT_NE(text.find("Comment:"), std::string::npos) << text;
  EXPECT_NE(text.find("SMILES="), std::string::npos) << text;
  EXPECT_EQ(text.find("Contributor:"), std::string::npos) << text;
}

// A file of the user's own, in a folder whose name Windows-1252 cannot write, with names
// holding a letter of that code page that the libraries' name code uses ("ü") and letters
// outside it ("α", "µ" and "–" are inside): it is opened, and each name is shown, listed,
// searched and answered as written, in the Spec List, the text pane and the history box
// alike.
TEST_F(SearchAnswersRoad, NamesAndPathsOfTheUsersOwnFileKeepTheirLetters) {
  const std::vector<std::string> written = {"Unknown \u03b1-1 (\u00b5g/mL \u2013 test)", "Unknown 2 \u00fcmlaut",
                                            "Unknown 3 \u00e0 la carte"};
  const std::string text = WithNames(*platform::ReadWholeFile(spectra_), written);
  const std::filesystem::path folder = dir_ / "\u65e5\u672c";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "\u03a9 unknowns.msp";
  testing_support::WriteTextFile(file, text);

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, file, 3));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  const SpecListModel& list = *tolvan.app.GetSpecList();
  ASSERT_EQ(list.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(written[static_cast<size_t>(i)]);
    EXPECT_EQ(list.GetDisplayName(i), written[static_cast<size_t>(i)]);
    tolvan.Search()->SearchList({list.GetLocator(i)}, kSearchLibrarySpectrum);
    EXPECT_NE(UnknownText(tolvan).find(written[static_cast<size_t>(i)]), std::string::npos) << UnknownText(tolvan);
    EXPECT_NE(tolvan.Search()->HistoryBox()->currentText().toStdString().find(written[static_cast<size_t>(i)]),
              std::string::npos)
        << tolvan.Search()->HistoryBox()->currentText().toStdString();
    const CHitsCB& hits = tolvan.Search()->Document().hitList;
    ASSERT_GT(hits.rows, 0);
    std::string answer;
    ASSERT_TRUE(hits.WriteResult(answer, false, tolvan.Search()->Document().services));
    // The answer is in Windows-1252: "\u00fc", "\u00b5" and "\u2013" as they are, "\u03b1" as "?".
    EXPECT_EQ(answer.rfind(platform::Utf8ToCp1252Lossy("Unknown: " + written[static_cast<size_t>(i)]), 0), 0u)
        << answer;
    const HitCompound* best = GetRowCompound(0, hits.hits);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->name, names_[static_cast<size_t>(i)]) << "the right compound first";
  }

  // Where no link can be made, the refusal names the cause.
  messages_.messages.clear();
  EXPECT_FALSE(EngineReadablePath(file.string(), dir_ / "no such folder"));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_NE(messages_.messages[0].text.find("Windows-1252"), std::string::npos) << messages_.messages[0].text;
  EXPECT_NE(messages_.messages[0].text.find(file.string()), std::string::npos) << messages_.messages[0].text;

  // The link the engine read the file through lasts the run: the next start removes it.
  const auto links = [this] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
      n += entry.is_symlink() && entry.path().filename().string().starts_with("ImportLink-") ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(links(), 1);
  tolvan.Close();
  RunningTolvan again(program_, instances_, messages_);
  ASSERT_TRUE(again.app.InitInstance(std::vector<std::string>{}));
  EXPECT_EQ(links(), 0);
}

// Options → Comment fields: a tag typed there becomes a line of its own in the text pane at
// once, and leaves the "Comment:" line.
TEST_F(SearchAnswersRoad, CommentFieldsChosenAreLinesOfTheTextPane) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const std::string before = UnknownText(tolvan);
  ASSERT_NE(before.find("License=\"CC BY-NC-SA\""), std::string::npos) << before;
  ASSERT_EQ(before.find("License:"), std::string::npos) << before;

  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgCommentFields*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->TagsEdit()->setPlainText(QStringLiteral("License"));
    dialog->accept();
  });
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kCommentFields));
  const std::string text = UnknownText(tolvan);
  const size_t line = text.find("License:");
  ASSERT_NE(line, std::string::npos) << text;
  EXPECT_EQ(text.substr(line, text.find('\n', line) - line).find("CC BY-NC-SA"), std::string("License:").size() + 1)
      << text;
  const size_t comment = text.find("Comment:");
  ASSERT_NE(comment, std::string::npos) << text;
  const std::string commentLine = text.substr(comment, text.find('\n', comment) - comment);
  EXPECT_NE(commentLine.find("SMILES="), std::string::npos) << commentLine;
  EXPECT_EQ(commentLine.find("License"), std::string::npos) << commentLine;
}

// Options → Library Search Options: Identity "Normal", then at the next opening a similarity
// search accepted and searched with; at the opening after, choosing Identity brings "Normal"
// back, not the list's first item.
TEST_F(SearchAnswersRoad, TheIdentitySubtypeSurvivesAnotherSearchTypeBetweenOpenings) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  const SearchOptions& options = tolvan.app.GetSearchContext()->settings.searchOptions;
  // Opens the sheet, chooses a kind and, when `subtype` is given, that sub-type; OK. Gives
  // the sub-type shown after the kind was chosen.
  const auto choose = [&](const QString& kind, const QString& subtype) {
    QString shown;
    WhenModal([&](QWidget* modal) {
      auto* sheet = dynamic_cast<CSpectSrchPropertySheet*>(modal);
      ASSERT_NE(sheet, nullptr);
      OptionPage* page = sheet->PageOf(OptionPageId::Search);
      ASSERT_NE(page, nullptr);
      for (QRadioButton* radio : page->findChildren<QRadioButton*>()) {
        if (radio->text() == kind) radio->click();
      }
      auto* list = page->findChild<QComboBox*>(QStringLiteral("subtype"));
      ASSERT_NE(list, nullptr);
      shown = list->currentText();
      if (!subtype.isEmpty()) {
        const int item = list->findText(subtype);
        ASSERT_GE(item, 0);
        list->setCurrentIndex(item);
        emit list->activated(item);
      }
      sheet->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_TRUE(tolvan.Main()->RunCommand(command::kLibrarySearchOptions));
    return shown.toStdString();
  };
  choose(QStringLiteral("&Identity"), QStringLiteral("Normal"));
  ASSERT_EQ(options.searchType, kAlgorithmIdent);
  EXPECT_EQ(choose(QStringLiteral("&Similarity"), {}), "Simple");
  ASSERT_EQ(options.searchType, kAlgorithmSimple);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  EXPECT_EQ(tolvan.Search()->Document().hitList.libraryOptions.searchType, kAlgorithmSimple);
  EXPECT_EQ(choose(QStringLiteral("&Identity"), {}), "Normal");
  EXPECT_EQ(options.searchType, kAlgorithmIdent);
}

// A Neutral Loss search of an opened EI spectrum without an MW searches at the engine's
// estimate: the window's title, the hit list's caption and the status bar name that
// precursor (not 0, nor the last peak), also when the list comes back from the history.
TEST_F(SearchAnswersRoad, ANeutralLossTitleNamesThePrecursorTheSearchUsed) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchOptions& options = tolvan.app.GetSearchContext()->settings.searchOptions;
  options.searchType = kAlgorithmNeutralLoss;
  options.precursorMwFromSpectrum = true;
  // The first public spectrum with its name and peaks alone: no MW, formula or mass to go by.
  std::istringstream record(FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1).text);
  std::string text, line;
  while (std::getline(record, line)) {
    if (line.starts_with("Name: ") || line.starts_with("Num Peaks: ") || (!line.empty() && std::isdigit(line[0]))) {
      text += line + "\n";
    }
  }
  testing_support::WriteTextFile(dir_ / "no_mw.msp", text + "\n");
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, dir_ / "no_mw.msp", 1));
  LibrarySearchFrame* frame = tolvan.Search();
  const LibrarySearchDocument& document = frame->Document();
  ASSERT_GT(document.hitList.rows, 0);
  ASSERT_EQ(document.unknown->NominalMW, 0);
  const int32_t estimate = document.services.EstimateNominalMW(document.unknown);
  ASSERT_GT(estimate, 0);
  const std::string named = "Neutral Loss precursor = " + std::to_string(estimate) + ",";
  EXPECT_NE(document.title.find(named), std::string::npos) << document.title;
  EXPECT_NE(frame->HitListTabs()->Caption().toStdString().find(named), std::string::npos)
      << frame->HitListTabs()->Caption().toStdString();
  tolvan.Main()->UpdateIndicators();
  EXPECT_EQ(tolvan.Main()->IndicatorText(32933).toStdString(), std::to_string(estimate)) << "the status bar's MW";
  frame->ChooseHistoryEntry(0);
  EXPECT_NE(document.title.find(named), std::string::npos) << "read back: " << document.title;
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// Cancel while the engine searches: the window says the search was cancelled (no engine
// error), the status bar is clean, and the window searches again afterwards.
TEST_F(SearchAnswersRoad, ACancelledSearchSaysSo) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  EXPECT_EQ(main->StatusText().toStdString().find("Opening library"), std::string::npos)
      << "the text of opening the libraries goes when they are open";
  LibrarySearchFrame* frame = tolvan.Search();
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
  frame->SpecListNames()->SelectAllRows();
  messages_.messages.clear();
  gCancelPressed = false;
  {
    ScopedEngineEntry cancelling(CancelledSearchEngine);
    ASSERT_TRUE(main->RunCommand(libsearch::kLibrarySearch));
  }
  EXPECT_TRUE(gCancelPressed);
  ASSERT_EQ(messages_.messages.size(), 1u) << messages_.messages.front().text;
  EXPECT_EQ(messages_.messages[0].id, 4440u);
  EXPECT_EQ(messages_.messages[0].text, "The search was cancelled: 0 of 3 spectra were searched.");
  EXPECT_EQ(VisibleWindow(QStringLiteral("MS library search")), nullptr);
  EXPECT_TRUE(main->isEnabled());
  EXPECT_TRUE(main->StatusText().isEmpty());
  EXPECT_EQ(frame->HistoryBox()->count(), 0);

  messages_.messages.clear();
  frame->SpecListNames()->SelectOnly(0);
  ASSERT_TRUE(main->RunCommand(libsearch::kLibrarySearch));
  EXPECT_GT(frame->Document().hitList.rows, 0);
  EXPECT_TRUE(messages_.messages.empty());
}

// Tandem spectra opened into a search set to "Normal" (an EI search): the window asks once,
// and "MS/MS Search" searches them in the library of tandem spectra, where each finds itself;
// the Spec List highlights the one on show.
TEST_F(SearchAnswersRoad, TandemSpectraInAnEiSearchAreOfferedTheMsMsSearch) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const fs::path msms = dir_ / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(gz, msms, 300000));
  const RecordsHead tandem = FirstMspRecords(msms, 2);
  ASSERT_EQ(tandem.names.size(), 2u);
  const fs::path tandemFile = dir_ / "tandem.msp";
  testing_support::WriteTextFile(tandemFile, tandem.text);
  {
    std::unique_ptr<tolvan32::LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(tolvan32::LibraryWriter::Create(libs_ / "tandem", tolvan32::LibraryKind::kUser, &writer, &error), 0);
    for (auto& s : tolvan32::testing::ReadMspSample(msms, 20)) ASSERT_EQ(writer->Add(s), 0);
    ASSERT_EQ(writer->Finish(nullptr, &error), 0) << error;
  }
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_EQ(tolvan.app.GetSearchContext()->settings.searchOptions.searchType, kAlgorithmIdent);
  const int tandemLibrary = tolvan.app.GetSearchContext()->libraries.FindByName("tandem");
  ASSERT_GE(tandemLibrary, 0);
  LibrarySearchFrame* frame = tolvan.Search();
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(tandemFile.string()), 2);
  frame->SpecListNames()->SelectAllRows();

  int asked = 0;
  std::string question;
  const auto answer = [&](const QString& button) {
    WhenModal([&, button](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      ++asked;
      question = box->text().toStdString();
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == button) b->click();
      }
    });
  };
  answer(QStringLiteral("&MS/MS Search"));
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
  EXPECT_EQ(asked, 1) << "one question for the two spectra";
  EXPECT_NE(question.find("tandem spectrum"), std::string::npos) << question;
  const LibrarySearchDocument& document = frame->Document();
  EXPECT_EQ(document.hitList.libraryOptions.searchType, kAlgorithmMsMs);
  ASSERT_GT(document.hitList.rows, 0);
  const SpectrumLocator best = document.hitList.GetHitLocator(0);
  EXPECT_EQ(best.library, tandemLibrary);
  EXPECT_EQ(frame->HistoryBox()->count(), 2);
  // The second spectrum is on show, and its row is the one highlighted.
  EXPECT_EQ(document.specList.Find(document.unknown->Locator), 1);
  EXPECT_EQ(frame->SpecListNames()->SelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(messages_.messages.empty());

  // Cancel in the question: nothing is searched, and nothing is said.
  answer(QStringLiteral("Cancel"));
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(frame->HistoryBox()->count(), 2);
  EXPECT_TRUE(messages_.messages.empty());
}

// Other Search → Sequential Method, constrained by a name fragment: the progress window
// closes, the main window is usable, and the title counts the spectra that met the
// constraint. Escape in the progress window while the engine reads stops the listing there.
TEST_F(SearchAnswersRoad, TheSequentialListingClosesItsProgressWindowAndCountsWhatMetItsConstraints) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SearchContext& context = *tolvan.app.GetSearchContext();
  SearchConstraints& constraints = context.settings.constraints;
  constraints.useInSequentialSearch = true;
  constraints.nameActive = true;
  constraints.nameFragment = "NITRO";
  size_t meeting = 0;
  for (const auto& s : sample_) meeting += s.name.find("NITRO") != std::string::npos ? 1 : 0;
  ASSERT_GT(meeting, 0u);
  ASSERT_LT(meeting, sample_.size());
  OtherSearchFrame* other = tolvan.Other();
  ASSERT_NE(other, nullptr);
  const auto acceptTheSheet = [] {
    WhenModal([](QWidget* modal) {
      auto* sheet = dynamic_cast<CSpectSrchPropertySheet*>(modal);
      ASSERT_NE(sheet, nullptr);
      sheet->Buttons()->button(QDialogButtonBox::Ok)->click();
    });
  };
  acceptTheSheet();
  ASSERT_TRUE(other->OnCommand(32776));  // Search → Sequential Method
  EXPECT_EQ(VisibleWindow(QStringLiteral("Sequential search")), nullptr) << "the progress window is closed";
  EXPECT_TRUE(tolvan.Main()->isEnabled());
  const OtherSearchDocument& document = other->Document();
  ASSERT_EQ(document.hitList.searchType, kSearchSequential);
  EXPECT_EQ(static_cast<size_t>(document.hitList.visibleHits), meeting);
  const std::string tail = ",  " + std::to_string(meeting) + " hits found";
  ASSERT_GE(document.title.size(), tail.size());
  EXPECT_EQ(document.title.substr(document.title.size() - tail.size()), tail) << document.title;
  EXPECT_EQ(document.title.rfind("Constrained Sequential Search", 0), 0u) << document.title;

  // Escape while the engine reads: the listing stops, its window closes all the same.
  constraints.useInSequentialSearch = false;
  gEscapePressed = false;
  acceptTheSheet();
  {
    ScopedEngineEntry escaping(EscapedListingEngine);
    other->OnCommand(32776);
  }
  EXPECT_TRUE(gEscapePressed);
  EXPECT_EQ(VisibleWindow(QStringLiteral("Sequential search")), nullptr);
  EXPECT_TRUE(tolvan.Main()->isEnabled());
  EXPECT_TRUE(tolvan.Main()->StatusText().isEmpty());
}

}  // namespace

}  // namespace tolvan
