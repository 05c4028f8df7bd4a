// Tolvan's start-up and shutdown, headless: the steps in their order against a real engine
// and a main library the engine's writer built, the profile and win.ini written, the
// engine closed at the end; and the ways a start ends early.

#include "tolvan/shell/tolvan_app.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/testing/startup_fixture.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted before the tests compare them
// with a whole list. The sort goes by byte value: digits first, then capitals, then small letters,
// which is why "TOLVAN20.WRN" stands before "kept.hlm" in the expected lists.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // Skipping dot names also hides the leftovers of killed profile writes, so a test that cares
    // about one has to look for it by its path.
    if (!name.starts_with(".")) names.push_back(name);  // the profile's lock file
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the order in which the messages were shown, so one comparison checks both which messages
// came and their sequence.
std::vector<unsigned> MessageIds(const RecordingMessageSink& sink) {
  std::vector<unsigned> ids;
  for (const auto& m : sink.messages) ids.push_back(m.id);
  return ids;
}

// Runs the real start-up with services that add to events_ instead of touching a window. The
// members below are the answers those services give; a test sets them before it calls
// InitInstance. events_ outlives a single CTolvanApp, so a test that starts several clears it in
// between.
class TolvanAppTest : public StartupFixture {
 protected:
  // Services that write down each call, with what start-up had done by then.
  TolvanAppServices Recording(CTolvanApp*& app) {
    // `app` is a reference to the caller's pointer, because the services are made before that
    // pointer is set. The lambdas keep the reference, so the pointer must outlive the application;
    // the tests declare it first for that reason.
    TolvanAppServices s;
    auto note = [this](std::string event) { events_.push_back(std::move(event)); };
    // Reports progress at the moment of the call. " engine" means the search context exists and
    // its engine is ready, " links" that win.ini already holds WorkDir32. "restore engine"
    // followed by "unlock engine links" thus shows that win.ini was written between those two
    // steps. While the caller's pointer is null, no engine is reported.
    auto state = [this, &app] {
      const SearchContext* context = app != nullptr ? app->GetSearchContext() : nullptr;
      const bool engine = context != nullptr && context->engineReady;
      const bool links = platform::Profile(WinIni()).HasKey("TOLVAN", "WorkDir32");
      return std::string(engine ? " engine" : "") + (links ? " links" : "");
    };
    // Notes just the number of messages in the request: 2 for a plain start, 3 with "/MW=180", 4
    // with "/MOL=" and "/MW=" together. "/PAR=" adds none, as its value travels in the flags
    // message. role_ then decides whether start-up goes on.
    s.startOrHandOver = [this, note](const std::vector<platform::InstanceMessage>& request) {
      note("instance " + std::to_string(request.size()));
      return role_;
    };
    s.startHandOverDelivery = [note](HandOverTarget&) { note("delivery"); };
    s.releaseInstance = [note] { note("release instance"); };
    s.createDocumentTemplates = [note, state] { note("templates" + state()); };
    s.createMainFrame = [note, state](int32_t flags) {
      note("frame " + std::to_string(flags) + state());
      return true;
    };
    s.restoreSession = [note, state](const LibraryList&) { note("restore" + state()); };
    s.releaseUpdateLock = [note, state] { note("unlock" + state()); };
    s.showMainFrame = [note](MainWindowShow show) {
      note(show == MainWindowShow::Maximized ? "show maximized" : "show minimized");
    };
    s.closeSplash = [note] { note("close splash"); };
    // An empty optional means that the histories could not tell which hit lists are in use, which
    // differs from a list without names.
    s.hitListFilesInUse = [this, note]() {
      note("hit lists");
      return inUse_;
    };
    s.updateStructureIndexes = [note] { note("structure indexes"); };
    s.redrawAllViews = [note] { note("redraw"); };
    s.showStatusText = [note](const std::string& text) { note("status '" + text + "'"); };
    s.runAutomation = [note] { note("automation"); };
    s.loadMolFile = [note](const std::string& path) { note("mol " + path); };
    s.runMolecularWeightRequest = [note](int32_t mw) { note("mw " + std::to_string(mw)); };
    s.activateMainWindow = [note](bool insist) { note(insist ? "activate insisting" : "activate"); };
    s.showArchiveSpectrum = [note](int32_t n) { note("archive " + std::to_string(n)); };
    s.runCompareHandOver = [note] { note("compare"); };
    // The digit is the flag start-up passes in, so a test can tell a warning that is due by the
    // flag (1) from one that is due because the failed set changed (0).
    s.displayLibraryWarning = [this, note](const fs::path& log, bool flag) {
      note("warning " + log.filename().string() + (flag ? " 1" : " 0"));
      return warningAnswer_;
    };
    // Answers like a user who picks no folder, which leaves a start without libraries nothing to
    // go on with.
    s.chooseLibraryFolder = [note](std::string_view, const std::string&) {
      note("choose folder");
      return std::optional<std::string>();
    };
    s.endInterpreterLink = [note] { note("end interpreter"); };
    s.closeAllDocuments = [note, state] { note("close documents" + state()); };
    s.saveSession = [note] { note("save session"); };
    return s;
  }

  RecordingMessageSink messages_;
  // Declared after messages_, so it is destroyed before the sink it refers to.
  ScopedMessageSink installed_{messages_};
  std::vector<std::string> events_;
  InstanceRole role_ = InstanceRole::First;
  // Empty by default: unless a test fills it, stale hit lists stay in the working folder.
  std::optional<std::vector<std::string>> inUse_;
  bool warningAnswer_ = false;
};

TEST_F(TolvanAppTest, StartsInOrderAndShutsDownInOrder) {
  testing_support::WriteTextFile(work_ / "11111111.HLM", "stale");
  testing_support::WriteTextFile(work_ / "kept.hlm", "in a history");
  // What a profile write killed two minutes ago left (no process has that number).
  const fs::path leftover = work_ / ".tolvan.ini.99999999.AbCdEf";
  testing_support::WriteTextFile(leftover, "[MAIN]\r\n");
  // A file just written carries the current time, so both its access and its modification time are
  // set back by 120 seconds.
  const timespec twoMinutesAgo{::time(nullptr) - 120, 0};
  const timespec times[2] = {twoMinutesAgo, twoMinutesAgo};
  ASSERT_EQ(::utimensat(AT_FDCWD, leftover.c_str(), times, 0), 0);
  // Spelled in capitals while the file on disk is "kept.hlm": the file must survive although the
  // case differs.
  inUse_ = std::vector<std::string>{"KEPT.HLM"};
  // The application is built with empty services, then given the recording ones, and `self` is set
  // last, since its address exists only after construction. All of this has to come before
  // InitInstance, or the steps go unrecorded or without their state. The other tests repeat the
  // pattern.
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;

  // The value 4 turns up again as "frame 4" and switches the hit log on. The option is in small
  // letters here and in capitals in other tests; both are understood.
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{"/par=4"}));
  EXPECT_TRUE(messages_.messages.empty());
  // "templates" and "frame" carry no suffix, so the engine is not yet ready when the window is
  // made. "delivery" comes last: requests from later starts are let in once this start has
  // finished its own work.
  EXPECT_EQ(events_, (std::vector<std::string>{
                         "instance 2",  // the request a running instance would get: (1, flags), (3, 0)
                         "templates", "frame 4",
                         "restore engine",  // the libraries are open when the saved state comes back
                         "unlock engine links", "show maximized", "close splash", "hit lists",
                         "structure indexes", "redraw", "status ''", "delivery"}));
  EXPECT_TRUE(app.Started());
  EXPECT_TRUE(app.HitLog());
  EXPECT_EQ(app.WorkingFolder(), work_);
  EXPECT_EQ(app.ProfilePath(), work_ / "tolvan.ini");
  EXPECT_FALSE(app.OnlineService());
  ASSERT_NE(app.GetSearchContext(), nullptr);
  ASSERT_EQ(app.GetSearchContext()->libraries.size(), 1);
  EXPECT_TRUE(platform::EqualNoCase(app.GetSearchContext()->libraries.record(0).name, "BASEREF"));
  EXPECT_NE(app.GetSpecList(), nullptr);
  // "11111111.HLM" is gone because the in-use list does not name it.
  EXPECT_EQ(Entries(work_), (std::vector<std::string>{"TOLVAN20.WRN", "kept.hlm", "tolvan.ini"}));
  EXPECT_FALSE(fs::exists(leftover)) << "the start removed what a killed write left";

  // Opened after the start, to read what it wrote. Both folders are stored with a closing slash,
  // which the fixture's paths lack.
  const platform::Profile winIni(WinIni());
  EXPECT_EQ(winIni.GetString("TOLVAN", "Path32", ""), program_.string() + "/");
  EXPECT_EQ(winIni.GetString("TOLVAN", "WorkDir32", ""), work_.string() + "/");

  // Cleared ahead of SaveSettings, so the list compared after ExitInstance covers both calls
  // together.
  events_.clear();
  ASSERT_TRUE(app.SaveSettings());
  const platform::Profile ini(Ini());
  EXPECT_EQ(ini.GetString("MAIN", "Library Directory", ""), libs_.string() + "/");
  EXPECT_TRUE(platform::EqualNoCase(ini.GetString("Libraries", "Library_0", ""), "BASEREF"));
  // These two keys must be present even after a start without failed libraries; their values are
  // not checked here.
  EXPECT_TRUE(ini.HasKey("MAIN", "Wrong Libraries"));
  EXPECT_TRUE(ini.HasKey("MAIN", "Display Warning"));

  EXPECT_TRUE(EngineOpen());
  app.ExitInstance();
  // Documents are closed while the engine is still ready, as the suffix shows, and the engine is
  // closed by the time ExitInstance returns. The instance is given up at the very end.
  EXPECT_EQ(events_, (std::vector<std::string>{"save session", "end interpreter", "close documents engine links",
                                               "release instance"}));
  EXPECT_EQ(app.GetSearchContext(), nullptr);
  EXPECT_FALSE(EngineOpen());
}

TEST_F(TolvanAppTest, AutomationStartStaysHiddenAndRunsTheAutomationLast) {
  testing_support::WriteTextFile(work_ / "22222222.HLM", "nobody can say whether it is stale");
  // The file's presence makes OnlineService() true; the previous test has no such file and expects
  // false.
  testing_support::WriteTextFile(work_ / "zov_url.txt", "https://example.org\n");
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;

  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{"/PAR=2", "/MOL=/data/A.mol", "/MW=180"}));
  // Compared with a normal start there is no "show", no "structure indexes" and no "redraw". The
  // "/MOL=" and "/MW=" requests are counted in "instance 4", but "automation" runs in their place.
  EXPECT_EQ(events_, (std::vector<std::string>{"instance 4", "templates", "frame 2", "restore engine",
                                               "unlock engine links", "close splash", "hit lists",
                                               "status ''", "automation", "delivery"}));
  EXPECT_TRUE(app.OnlineService());
  EXPECT_TRUE(fs::exists(work_ / "22222222.HLM")) << "the histories could not say: nothing is deleted";
  app.ExitInstance();
}

TEST_F(TolvanAppTest, TheSearchHistoriesDecideWhichHitListsStay) {
  for (const char* name : {"10000001.HLM", "20000002.HLM", "30000003.hlm", "Notes.txt"}) {
    testing_support::WriteTextFile(work_ / name, "x");
  }
  // The two histories name 10000001 and 30000003, the latter in another case than its file.
  // 20000002 is named by neither, so it is the one hit list to go.
  testing_support::WriteTextFile(work_ / "Library.his", "10000001.HLM Benzene, 5 hits\r\n");
  testing_support::WriteTextFile(work_ / "Other.his", "30000003.HLM CAS 71-43-2\r\n");
  // ASSERT_TRUE returns from the lambda alone, so a failed start is reported but does not stop the
  // test around it.
  auto start = [this] {
    CTolvanApp* self = nullptr;
    CTolvanApp app(TolvanAppServices{}, program_);
    app.Services() = Recording(self);
    // Without this service the application reads the .his files in the working folder itself,
    // which is what this test is about.
    app.Services().hitListFilesInUse = nullptr;
    self = &app;
    ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
    app.ExitInstance();
  };
  start();
  EXPECT_EQ(Entries(work_), (std::vector<std::string>{"10000001.HLM", "30000003.hlm", "Library.his", "Notes.txt",
                                                       "Other.his", "TOLVAN20.WRN", "tolvan.ini"}));

  // A history that cannot be read could name any of them: none is deleted.
  fs::remove(work_ / "Other.his");
  // A directory under the history's name cannot be read as a file even by root, whom file
  // permissions would not stop.
  fs::create_directory(work_ / "Other.his");
  testing_support::WriteTextFile(work_ / "40000004.HLM", "x");
  start();
  // No readable history names either file now: 40000004 was never listed, and 30000003 lost its
  // mention with the old "Other.his". Both stay.
  EXPECT_TRUE(fs::exists(work_ / "40000004.HLM"));
  EXPECT_TRUE(fs::exists(work_ / "30000003.hlm"));
}

TEST_F(TolvanAppTest, TheFirstRequestOfTheCommandLineThatApplies) {
  struct Case {
    std::vector<std::string> args;
    std::string request;  // the last event before delivery starts
  } cases[] = {
      {{"/MOL=/data/A.mol", "/MW=180"}, "mol /data/A.mol"},
      {{"/MW=180"}, "mw 180"},
      {{"/MW=abc"}, "mw 0"},  // asks for nothing, but the caller waits for its answer
      {{}, "status ''"},
  };
  // A fresh application for each case, since the command line is taken once per start.
  for (const Case& c : cases) {
    events_.clear();
    CTolvanApp* self = nullptr;
    CTolvanApp app(TolvanAppServices{}, program_);
    app.Services() = Recording(self);
    self = &app;
    ASSERT_TRUE(app.InitInstance(c.args));
    // Stops the test before the unsigned subtraction below could wrap around on a short list. The
    // last event is "delivery", so the request is the one before it.
    ASSERT_GE(events_.size(), 2u);
    EXPECT_EQ(events_[events_.size() - 2], c.request) << testing::PrintToString(c.args);
    app.ExitInstance();
  }
}

TEST_F(TolvanAppTest, ALaterStartHandsOverAndTouchesNothing) {
  // Whether the running instance took the request or could not be reached, the later start ends in
  // the same way: InitInstance returns false, without a message.
  for (InstanceRole role : {InstanceRole::HandedOver, InstanceRole::HandOverFailed}) {
    events_.clear();
    role_ = role;
    CTolvanApp* self = nullptr;
    CTolvanApp app(TolvanAppServices{}, program_);
    app.Services() = Recording(self);
    self = &app;
    EXPECT_FALSE(app.InitInstance(std::vector<std::string>{"/MW=180"}));
    app.ExitInstance();
    EXPECT_EQ(events_, (std::vector<std::string>{"instance 3"}));  // no instance lock to give up
    EXPECT_TRUE(messages_.messages.empty());
    // No win.ini and no TOLVAN20.WRN: the start ended before it wrote anything.
    EXPECT_FALSE(fs::exists(WinIni()));
    EXPECT_EQ(Entries(work_), (std::vector<std::string>{"tolvan.ini"}));
  }
}

TEST_F(TolvanAppTest, ReadOnlyWorkingFolderIsFatal) {
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(work_.c_str(), 0555);
  // In a child that the folder's permissions apply to (tests may run as root).
  const int result = testing_support::RunInChildProcess(
      [this] {
        // What the child records stays in the child, so it has its own sink and reports through
        // its result: 0 when all holds, otherwise the number of the check that failed.
        RecordingMessageSink sink;
        ScopedMessageSink installed(sink);
        CTolvanApp* self = nullptr;
        CTolvanApp app(TolvanAppServices{}, program_);
        app.Services() = Recording(self);
        self = &app;
        const bool started = app.InitInstance(std::vector<std::string>{});
        app.ExitInstance();
        if (started || sink.messages.size() != 1) return 1;
        const MessageBoxRequest& m = sink.messages[0];
        if (m.id != 4305 || m.kind != MessageKind::Fatal || m.exitCode != 5) return 2;
        if (m.text.find(work_.string()) == std::string::npos) return 3;
        // The start ends before the templates are made, yet the instance was already claimed and
        // has to be released.
        if (events_ != std::vector<std::string>{"instance 2", "release instance"}) return 4;
        return 0;
      },
      /*unprivileged=*/true);
  ::chmod(work_.c_str(), 0755);
  EXPECT_EQ(result, 0);
}

TEST_F(TolvanAppTest, NoLibraryFolderAndNoChoiceIsFatal) {
  platform::Profile(Ini()).WriteString("MAIN", "Library Directory", (dir_ / "nothing-here").string());
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;
  EXPECT_FALSE(app.InitInstance(std::vector<std::string>{}));
  // The first message tells what is wrong with the folder. The second, fatal one follows because
  // no other folder was chosen.
  EXPECT_EQ(MessageIds(messages_), (std::vector<unsigned>{4213, 4302}));
  EXPECT_NE(messages_.messages[0].text.find("The folder " + (dir_ / "nothing-here/").string() + " does not exist."),
            std::string::npos)
      << messages_.messages[0].text;
  // Exit code 2 here, against 5 for a working folder that cannot be written.
  EXPECT_EQ(PendingFatalExit(), 2);
  app.ExitInstance();
  // The folder is asked for after the main frame exists. As the start failed before a session was
  // restored, shutdown saves no session and closes no documents; it just releases the instance.
  EXPECT_EQ(events_, (std::vector<std::string>{"instance 2", "templates", "frame 0", "choose folder",
                                               "release instance"}));
  EXPECT_FALSE(EngineOpen());
}

// A main library built into a folder of another name is no library to Tolvan: the message
// names the folder it looked in.
TEST_F(TolvanAppTest, AMainLibraryOutsideBaserefIsRefusedNamingTheFolderExpected) {
  // The library's files stay intact; the folder's name is all that changes.
  fs::rename(libs_ / "BASEREF", libs_ / "MAINLIB");
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;
  EXPECT_FALSE(app.InitInstance(std::vector<std::string>{}));
  // An assertion rather than an expectation, because the first message's text is read next.
  ASSERT_EQ(MessageIds(messages_), (std::vector<unsigned>{4213, 4302}));
  const std::string& text = messages_.messages[0].text;
  EXPECT_NE(text.find("Tolvan database directory invalid."), std::string::npos) << text;
  EXPECT_NE(text.find("No library was found in " + libs_.string() + "/"), std::string::npos) << text;
  EXPECT_NE(text.find("its subfolder " + (libs_ / "BASEREF").string()), std::string::npos) << text;
  EXPECT_NE(text.find((work_ / "TOLVAN20.WRN").string()), std::string::npos) << text;
  app.ExitInstance();
}

TEST_F(TolvanAppTest, FailedLibrariesAreReportedOnceUntilTheSetChanges) {
  // A user library with some of its files only fails the library test.
  const fs::path broken = libs_ / "broken";
  fs::create_directories(broken);
  for (const char* file : {"FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU"}) {
    testing_support::WriteTextFile(broken / file, "");
  }
  // One whole run of the program, returning how often the user was asked. events_ is cleared at
  // the beginning, not at the end, so the caller can still look through the last run's events.
  // Nothing but the files on disk carries over from one run to the next.
  auto start = [this](std::vector<std::string> args = {}) {
    events_.clear();
    CTolvanApp* self = nullptr;
    CTolvanApp app(TolvanAppServices{}, program_);
    app.Services() = Recording(self);
    self = &app;
    EXPECT_TRUE(app.InitInstance(args));
    // Failed libraries are stored as names that each end in a bar, the form LibraryWarningDue
    // compares with.
    EXPECT_EQ(app.Settings().wrongLibraries, "broken|");
    // Puts the failed set and the warning flag into the profile, where the next run finds them.
    app.SaveSettings();
    app.ExitInstance();
    return std::count_if(events_.begin(), events_.end(), [](const std::string& e) { return e.starts_with("warning"); });
  };
  // A start whose caller waits for an answer never asks: the warning goes to the log.
  for (const char* request : {"/PAR=2", "/MW=180"}) {
    messages_.messages.clear();
    EXPECT_EQ(start({request}), 0) << request;
    // The text must name both the failed library and the log file, so that someone reading it
    // later can follow it up.
    const bool logged = std::any_of(messages_.messages.begin(), messages_.messages.end(), [](const MessageBoxRequest& m) {
      return m.text.find("broken|") != std::string::npos && m.text.find("TOLVAN20.WRN") != std::string::npos;
    });
    EXPECT_TRUE(logged) << request;
  }
  EXPECT_NE(std::find(events_.begin(), events_.end(), "mw 180"), events_.end()) << "and the request is run";
  warningAnswer_ = false;  // "Do not repeat this warning"
  // The earlier runs already stored "broken|", so the set is unchanged; the warning is due because
  // the flag is still set, hence the 1 in the event below. The answer false clears the flag for
  // the next run.
  EXPECT_EQ(start(), 1);
  const auto asked = std::find(events_.begin(), events_.end(), "warning TOLVAN20.WRN 1");
  EXPECT_NE(asked, events_.end());
  // Asked once later starts' requests are taken, so none waits for the answer.
  EXPECT_LT(std::find(events_.begin(), events_.end(), "delivery"), asked);
  EXPECT_EQ(start(), 0) << "the same failed library again";

  // A second broken library makes the failed set differ from the stored "broken|".
  const fs::path other = libs_ / "other";
  fs::create_directories(other);
  for (const char* file : {"FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU"}) {
    testing_support::WriteTextFile(other / file, "");
  }
  // Written out because `start` expects "broken|" as the whole failed set, which no longer holds.
  events_.clear();
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
  // The 0 shows that the flag is still off: the changed set alone brought the warning back.
  EXPECT_NE(std::find(events_.begin(), events_.end(), "warning TOLVAN20.WRN 0"), events_.end()) << "a new set";
  app.ExitInstance();
}

TEST_F(TolvanAppTest, HandOversActOnTheRunningProgram) {
  CTolvanApp* self = nullptr;
  CTolvanApp app(TolvanAppServices{}, program_);
  app.Services() = Recording(self);
  self = &app;
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
  SearchOptions& options = app.GetSearchContext()->settings.searchOptions;
  // Moves the options away from the values a reset gives them, so that a reset can be told from
  // options left alone.
  auto disturb = [&options] {
    options.structureSortMode = 1;
    options.matchRings = false;
    options.matchClusters = true;
    options.weighting = 1;
  };
  // 0x20 resets the search options unless 0x10 is set too, so 0x30 leaves them. 0x04 switches the
  // hit log on and 0x08 off. 0x01 makes the activation insist, and 0x02 runs the automation
  // instead of activating.
  struct Case {
    int32_t flags;
    bool reset;
    bool hitLog;
    const char* activation;  // what request 3 does
  } cases[] = {
      {0x20, true, false, "activate"},
      {0x30, false, false, "activate"},
      {0x04, false, true, "activate"},
      {0x0C, false, false, "activate"},  // log off wins
      {0x01, false, false, "activate insisting"},
      {0x02, false, false, "automation"},
  };
  for (const Case& c : cases) {
    // Needed before each case, as a reset in an earlier one would otherwise look like a reset in
    // this one.
    disturb();
    events_.clear();
    // The flags message records no event itself; it changes what the activation message after it
    // does.
    ASSERT_TRUE(DispatchHandOver(platform::InstanceMessage{std::string(kHandOverMessage), kHandOverStartFlags, c.flags, {}},
                                 app));
    ASSERT_TRUE(DispatchHandOver(platform::InstanceMessage{std::string(kHandOverMessage), kHandOverActivate, 0, {}}, app));
    // New flags replace the old ones instead of being added: the hit log that 0x04 switched on is
    // not carried into later cases.
    EXPECT_EQ(app.StartFlags(), c.flags);
    EXPECT_EQ(app.HitLog(), c.hitLog) << c.flags;
    EXPECT_EQ(options.structureSortMode == 0 && !options.matchClusters && options.weighting == 0, c.reset) << c.flags;
    EXPECT_EQ(events_, (std::vector<std::string>{c.activation})) << c.flags;
  }
  events_.clear();
  ASSERT_TRUE(DispatchHandOver(MakeArchiveMessage(4711), app));
  ASSERT_TRUE(DispatchHandOver(MakeRegistryNumbersMessage("12 34 x 56"), app));
  EXPECT_EQ(events_, (std::vector<std::string>{"archive 4711", "activate", "compare"}));
  // Reading stops at the first item that is not a number, so the 56 after "x" is not taken.
  EXPECT_EQ(app.RegistryNumbers(), (std::vector<int32_t>{12, 34}));
  app.ExitInstance();
}

// Calls the static function directly, without an application or files.
TEST(LibraryWarning, DueWhenTheFlagIsSetOrTheSetDiffers) {
  // `stored` is the profile's form, with a bar after each name. The names are matched as whole
  // items and the counts must agree: "mine" and "other" against "mine|mine|" are two against two,
  // but "other" is missing, so the warning is due.
  struct Case {
    std::vector<std::string> failed;
    std::string stored;
    bool flag;
    bool due;
  } cases[] = {
      {{"mine"}, "mine|", true, true},
      {{"mine"}, "mine|", false, false},
      {{"Mine"}, "MINE|", false, false},           // without regard to case
      {{"b", "a"}, "a|b|", false, false},          // in any order
      {{"mine"}, "", false, true},
      {{"mine"}, "mine|old|", false, true},        // one fewer than before
      {{"ine"}, "mine|", false, true},             // a name must start an item
      {{"mine", "other"}, "mine|mine|", false, true},
      {{}, "", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CTolvanApp::LibraryWarningDue(c.failed, c.stored, c.flag), c.due)
        << testing::PrintToString(c.failed) << " vs " << c.stored;
  }
}

}  // namespace

}  // namespace tolvan
