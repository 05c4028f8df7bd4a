// The "Lib. Search" window hands its spectra to the interpreter, as real processes: Tolvan
// (offscreen, real engine on a main library built from public SD records with their
// structures) searches a spectrum, then sends the current hit from the hit list's menu and
// the unknown from its plot's menu; Brenzik, started hidden for the window, notes each
// compound it received with its peaks and structure points, and ends when Tolvan lets go.

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "corvash/corvash_companions.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/names_window/ui/name_edit.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/tests/context_menu.h"
#include "tolvan/shell/tests/interpreter_registration.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan32/store/stored_spectrum.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first `n` records of ei.sdf with a structure and peaks, as stored spectra.
std::vector<tolvan32::StoredSpectrum> SdfSample(const fs::path& sdf, size_t n) {
  std::vector<tolvan32::StoredSpectrum> sample;
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  if (!reader) return sample;
  formats::ImportedSpectrum item;
  while (sample.size() < n && reader->Next(item)) {
    if (!item.problem.empty() || !item.structure || item.structure->pointCount < 3 || item.peaks.size() < 10) continue;
    // Plain names, so that Brenzik's log can be matched byte for byte.
    if (std::any_of(item.name.begin(), item.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      continue;
    formats::OwnedEngineRecord owned;
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
    tolvan32::StoredSpectrum s;
    std::string why;
    if (tolvan32::SpectrumFromRecord(owned.record, &s, &why)) sample.push_back(std::move(s));
  }
  return sample;
}

class InterpreterRoad : public InterpreterRoadFixture {
 protected:
  void SetUp() override {
    InterpreterRoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    // The main library holds the SD records, structures included.
    sample_ = SdfSample(*sdf, 12);
    ASSERT_EQ(sample_.size(), 12u);
    fs::remove_all(libs_ / "BASEREF");
    BuildLibrary("BASEREF", tolvan32::LibraryKind::kMain);
    // The unknowns: the first three of them as an MSP file, without structures.
    std::ofstream out(spectra_);
    for (size_t i = 0; i < 3; ++i) {
      out << "Name: " << sample_[i].name << "\nNum Peaks: " << sample_[i].peaks.size() << "\n";
      for (const auto& peak : sample_[i].peaks) out << peak.mz << " " << peak.abundance << "\n";
      out << "\n";
    }
    out.close();
    SetEnv("BRENZIK_AUTOMATION_LOG", log_.string());
    RegisterInterpreter(BRENZIK_PROGRAM);
  }

  std::string Log() const { return platform::ReadWholeFile(log_).value_or(""); }
  bool WaitForLog(const std::string& text, std::chrono::seconds limit = 60s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The number of points Brenzik noted after the first `prefix` of its log; -1 when none.
  int PointsAfter(const std::string& prefix) const {
    const std::string log = Log();
    const size_t at = log.find(prefix);
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + prefix.size());
  }

  fs::path spectra_ = dir_ / "unknowns.msp";
  fs::path log_ = dir_ / "brenzik.log";
};

TEST_F(InterpreterRoad, TheHitAndTheUnknownGoToBrenzikWithWhatTheyHold) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const LibrarySearchDocument& document = frame->Document();
  ASSERT_GT(document.hitList.rows, 1);
  const std::string name = sample_[0].name;
  ASSERT_EQ(document.hitSpectrum->Name, name) << "the library spectrum finds itself first";

  // The hit list's "Brenzik": the current hit, read with its structure from the library.
  QMenu hitMenu;
  frame->FillHitListMenu(hitMenu);
  QAction* handHit = nullptr;
  for (QAction* action : hitMenu.actions()) {
    if (action->text() == QStringLiteral("Brenzik")) handHit = action;
  }
  ASSERT_NE(handHit, nullptr);
  ASSERT_TRUE(handHit->isEnabled());
  handHit->trigger();
  ASSERT_TRUE(WaitForLog("started for a client")) << Log();
  const std::string hitReceived = "received " + name + ": " + std::to_string(sample_[0].peaks.size()) + " peaks, ";
  ASSERT_TRUE(WaitForLog(hitReceived)) << Log();
  EXPECT_GT(PointsAfter(hitReceived), 0) << "the hit's structure went along:\n" << Log();

  // The unknown's plot: the imported spectrum, which has no structure.
  QMenu plotMenu;
  FillPlotMenu(*frame->UnknownSplitter()->Plot(), plotMenu);
  QAction* handUnknown = nullptr;
  for (QAction* action : plotMenu.findChildren<QAction*>()) {
    if (action->text() == QStringLiteral("Brenzik")) handUnknown = action;
  }
  ASSERT_NE(handUnknown, nullptr);
  ASSERT_TRUE(handUnknown->isEnabled());
  const size_t before = Log().size();
  handUnknown->trigger();
  const std::string unknownReceived = "received " + name + ": " + std::to_string(sample_[0].peaks.size()) + " peaks, ";
  ASSERT_TRUE(WaitForLog(unknownReceived + "0 points")) << Log();
  EXPECT_EQ(Log().find("started for a client", before), std::string::npos) << "the same Brenzik took it";
  EXPECT_TRUE(messages_.messages.empty());

  // Tolvan lets go as its exit does: the Brenzik it started ends, and says so to the user
  // who saw its window.
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("told the user: The program that opened Brenzik has let it go")) << Log();
  EXPECT_TRUE(WaitForLog("\nended\n")) << Log();
}

// The record of a tandem MSP file that names `name` and holds every one of `lines`; empty
// when there is none.
std::string TandemRecord(const fs::path& msp, const std::string& name, const std::vector<std::string>& lines) {
  std::ifstream in(msp);
  std::string line, record;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      record += line + "\n";
      continue;
    }
    const bool wanted = record.rfind("Name: " + name + "\n", 0) == 0 &&
                        std::all_of(lines.begin(), lines.end(),
                                    [&record](const std::string& l) { return record.find("\n" + l + "\n") != std::string::npos; });
    if (wanted) return record + "\n";
    record.clear();
  }
  return {};
}

// Tandem spectra go from the window's plot to Brenzik with their precursor: the parent ion
// Brenzik takes is the measured precursor m/z, for a deprotonated and a protonated ion alike.
TEST_F(InterpreterRoad, ATandemSpectrumGoesWithItsPrecursorAsTheParentIon) {
  const auto gz = testing_support::MassbankFile("msms.msp.gz");
  if (!gz) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  const fs::path unpacked = dir_ / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(*gz, unpacked));
  const struct {
    const char* name;
    const char* precursor;
    const char* type;
  } cases[] = {{"Ibuprofen", "205.1233", "[M-H]-"}, {"Caffeine", "195.0877", "[M+H]+"}};
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type);
    const std::string record = TandemRecord(
        unpacked, c.name, {std::string("PrecursorMZ: ") + c.precursor, std::string("Precursor_type: ") + c.type});
    ASSERT_FALSE(record.empty());
    const fs::path file = dir_ / (std::string(c.name) + ".msp");
    testing_support::WriteTextFile(file, record);
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, file, 1));

    QMenu plotMenu;
    FillPlotMenu(*frame->UnknownSplitter()->Plot(), plotMenu);
    QAction* hand = nullptr;
    for (QAction* action : plotMenu.findChildren<QAction*>())
      if (action->text() == QStringLiteral("Brenzik")) hand = action;
    ASSERT_NE(hand, nullptr);
    ASSERT_TRUE(hand->isEnabled());
    const size_t before = Log().size();
    hand->trigger();
    const std::string received = std::string("received ") + c.name + ": ";
    ASSERT_TRUE(WaitForLog(received)) << Log();
    const std::string log = Log();
    const size_t line = log.find(received, before);
    ASSERT_NE(line, std::string::npos) << log;
    const std::string noted = log.substr(line, log.find('\n', line) - line);
    EXPECT_NE(noted.find(std::string(", parent ") + c.precursor), std::string::npos) << noted;
  }
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << Log();
}

// The record of an MSP file's text that holds the line `line`, blank line ended; empty when
// none.
std::string MspRecordHolding(const std::string& text, const std::string& line) {
  const size_t at = text.find("\n" + line + "\n");
  if (at == std::string::npos) return {};
  const size_t before = text.rfind("\n\n", at);
  const size_t start = before == std::string::npos ? 0 : before + 2;
  const size_t end = text.find("\n\n", at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// One compound reaches Brenzik alike by the hit list's "Brenzik" on hit 1 of a search and by
// the Spec List's "Run Brenzik" on the same record opened from its file: the same peaks,
// structure, parent ion, polarity and precursor type. A tandem library hit is read for the
// list without its tagged fields, and goes with its precursor all the same.
TEST_F(InterpreterRoad, AHitGoesToBrenzikAsTheSameRecordFromTheSpecListDoes) {
  const auto gz = testing_support::MassbankFile("msms.msp.gz");
  if (!gz) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const fs::path unpacked = dir_ / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(*gz, unpacked));
  const std::string tandem = platform::ReadWholeFile(unpacked).value_or("");
  // The tandem library: the first public records and two of ibuprofen's, one without a
  // precursor type (its ion mode alone gives the polarity) and one with it.
  const std::string withoutType = MspRecordHolding(tandem, "DB#: MSBNK-ACES_SU-AS000248");
  const std::string withType = MspRecordHolding(tandem, "DB#: MSBNK-MSSJ-MSJ01882");
  ASSERT_FALSE(withoutType.empty() || withType.empty());
  testing_support::WriteTextFile(dir_ / "tandem.msp",
                                 FirstMspRecords(unpacked, 10).text + "\n" + withoutType + withType);
  const tolvan32::testing::ChildRun built =
      RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "user", libs_ / "kesp_msms", dir_ / "tandem.msp", dir_.path());
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  // The main library: the first public EI records, as the library builder makes it.
  const RecordsHead ei = FirstMspRecords(msp, 12);
  testing_support::WriteTextFile(dir_ / "ei-head.msp", ei.text);
  fs::remove_all(libs_ / "BASEREF");
  const tolvan32::testing::ChildRun main =
      RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", libs_ / "BASEREF", dir_ / "ei-head.msp", dir_.path());
  ASSERT_EQ(main.status, 0) << main.out << main.err;
  const std::string eiRecord = FirstMspRecords(msp, 1).text;
  ASSERT_FALSE(eiRecord.empty());

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  SearchContext& context = *tolvan.app.GetSearchContext();
  const int eiSearch = context.settings.searchOptions.searchType;
  const struct {
    const char* what;
    std::string record;
    const char* file;
    const char* library;
    int searchType;
    const char* received;  // what Brenzik notes of the compound after its name
  } cases[] = {
      {"EI spectrum", eiRecord, "ei.msp", "BASEREF", eiSearch, nullptr},
      {"tandem spectrum, ion mode N", withoutType, "as000248.msp", "kesp_msms", kAlgorithmMsMs,
       "20 peaks, 0 points, parent 205.1235, ion -"},
      {"tandem spectrum, [M-H]-", withType, "msj01882.msp", "kesp_msms", kAlgorithmMsMs,
       "6 peaks, 0 points, parent 205.1234, ion -, type [M-H]-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    context.settings.searchOptions.searchType = c.searchType;
    context.libraries.SetSelectionFromNames({c.library}, kSearchLibrarySpectrum);
    const fs::path file = dir_ / c.file;
    testing_support::WriteTextFile(file, c.record);
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, file, 1));
    const LibrarySearchDocument& document = frame->Document();
    ASSERT_GT(document.hitList.rows, 0);
    frame->SelectHitRow(0);
    const std::string name = document.hitSpectrum->Name;
    ASSERT_TRUE(c.record.starts_with("Name: " + name + "\n")) << "hit 1 is " << name;
    const std::string note = "received " + name + ": ";
    const auto noted = [&](size_t from) {
      const auto end = std::chrono::steady_clock::now() + 60s;
      for (;;) {
        const std::string log = Log();
        const size_t at = log.find(note, std::min(from, log.size()));
        const size_t eol = at == std::string::npos ? at : log.find('\n', at);
        if (eol != std::string::npos) return log.substr(at + note.size(), eol - at - note.size());
        if (std::chrono::steady_clock::now() > end) return std::string("(nothing noted)\n") + log;
        std::this_thread::sleep_for(50ms);
      }
    };

    size_t before = Log().size();
    QMenu hitMenu;
    frame->FillHitListMenu(hitMenu);
    QAction* handHit = nullptr;
    for (QAction* action : hitMenu.actions())
      if (action->text() == QStringLiteral("Brenzik")) handHit = action;
    ASSERT_NE(handHit, nullptr);
    handHit->trigger();
    const std::string fromHit = noted(before);

    before = Log().size();
    CSpecListNamesView* specList = frame->SpecListNames();
    const SpecListModel& list = frame->Document().specList;
    int row = -1;
    for (int i = 0; i < list.size() && row < 0; ++i)
      if (list.GetLocator(i).InMemory() && list.entry(i).name == name) row = i;
    ASSERT_GE(row, 0);
    specList->SelectOnly(row);
    ContextMenu(specList, specList->visualRect(specList->model()->index(row, 0)).center(),
                QStringLiteral("Run Brenzik"));
    const std::string fromSpecList = noted(before);

    EXPECT_EQ(fromHit, fromSpecList);
    if (c.received != nullptr) EXPECT_EQ(fromSpecList, c.received);
    else EXPECT_NE(fromSpecList.find(" peaks, "), std::string::npos) << fromSpecList;
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << Log();
}

TEST_F(InterpreterRoad, ToolsBrenzikFindsTheInterpreterBesideTheProgramAndRegistersIt) {
  // As after a build: nobody ran "/RegServer"; Brenzik lies beside the program.
  const fs::path registration = automation::RegistrationFilePath().value();
  ASSERT_TRUE(automation::UnregisterAutomationServer(registration));
  ASSERT_FALSE(fs::exists(registration));
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  // A window without its own "Brenzik": the Tools menu's command of the application.
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::OtherSearch));
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kInterpreter));
  ASSERT_TRUE(WaitForLog("started for a client")) << Log();
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  const auto registered = automation::RegisteredServerCommand(registration);
  ASSERT_TRUE(registered) << "the program registered the interpreter it found";
  EXPECT_EQ(fs::path(registered->program), fs::weakly_canonical(BRENZIK_PROGRAM));
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << Log();
}

// As after a build, with no calculator of its own installed: Tools → Isotope Calculator
// starts Brenzik, beside the program, with its Isotope Calculator open.
TEST_F(InterpreterRoad, ToolsIsotopeCalculatorOpensBrenziksCalculator) {
  ASSERT_TRUE(automation::UnregisterAutomationServer(automation::RegistrationFilePath().value()));
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kIsotopeCalculator));
  size_t seen = 0;
  EXPECT_TRUE(EndBrenzikWithIsotopeCalculator(log_, seen));
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

// With a hit on show, Tools → Isotope Calculator opens Brenzik's calculator on the hit's
// formula.
TEST_F(InterpreterRoad, ToolsIsotopeCalculatorTakesTheCompoundOnShow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const std::string formula = frame->Document().hitSpectrum->Formula;
  ASSERT_FALSE(formula.empty());
  ASSERT_EQ(frame->Document().ShownFormula(), formula);
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kIsotopeCalculator));
  ASSERT_TRUE(WaitForLog("isotope calculator opened on " + formula + "\n")) << Log();
  size_t seen = 0;
  EXPECT_TRUE(EndBrenzikWithIsotopeCalculator(log_, seen));
  EXPECT_TRUE(messages_.messages.empty());
}

// The calculator takes the compound of the window in front: with a hit on show in Lib.
// Search, the Names window's spectrum of another compound is the one it opens on.
TEST_F(InterpreterRoad, ToolsIsotopeCalculatorTakesTheCompoundOfTheActiveWindow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const std::string hitFormula = frame->Document().ShownFormula();
  ASSERT_FALSE(hitFormula.empty());

  // The first compound of the library with another formula than the hit's, found by typing
  // its name.
  const auto other = std::find_if(sample_.begin(), sample_.end(),
                                  [&](const tolvan32::StoredSpectrum& s) { return s.formula != hitFormula; });
  ASSERT_NE(other, sample_.end());
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::Names));
  NamesFrame* names = tolvan.Names();
  ASSERT_NE(names, nullptr);
  names->SetTypingTimer(false);
  names->NameEdit()->setFocus();
  names->NameEdit()->clear();
  QTest::keyClicks(names->NameEdit(), QString::fromStdString(other->name));
  names->TypingTick();
  QCoreApplication::processEvents();
  ASSERT_EQ(names->Document().current->Name, other->name);
  const std::string formula = names->Document().current->Formula;
  ASSERT_EQ(formula, other->formula);

  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kIsotopeCalculator));
  ASSERT_TRUE(WaitForLog("isotope calculator opened on " + formula + "\n")) << Log();
  size_t seen = 0;
  EXPECT_TRUE(EndBrenzikWithIsotopeCalculator(log_, seen));
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(InterpreterRoad, NothingGoesWithoutACurrentHit) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kInterpreter).value_or(true));
  EXPECT_FALSE(frame->SendHitToInterpreter());
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Log().find("started"), std::string::npos) << "no Brenzik was started:\n" << Log();
}

}  // namespace

}  // namespace tolvan
