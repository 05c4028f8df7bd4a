/*
 * Checks how a spectrum's structure leaves the program as a file: written to disk, handed to a
 * program of the send-to list, opened by the desktop or put on the clipboard. A test fills a
 * DocumentEnvironment with its own folders, list reader, engine and starters, calls a service
 * function, then looks at the engine's noted calls, the files on disk and the recorded messages.
 * The structure comes from the engine if the locator's source is one it holds, and from the
 * spectrum's drawing if that fails. The environment keeps the send-to list after its first use, so
 * a new reader takes effect only with a fresh table.
 */
#include "tolvan/engine_client/tolvan_document_services.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/testing/sd_test_structures.h"

namespace tolvan {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

namespace {

// Gives the bytes as they are. A file that cannot be opened gives an empty string, so a missing
// file shows up as a failed comparison with the expected text, not as an exception.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the engine is asked to write; it writes a small file the way the engine would.
class RecordingStructureFileEngine : public StructureFileEngine {
 public:
  // Set to false, the locator call is still noted but writes no file, which drives
  // WriteStructureFile to its fallback on the drawing.
  bool byLocatorSucceeds = true;
  std::vector<std::string> calls;
  // Stays -1 until a record is written, so a test can tell "no record call" from a record without
  // bonds.
  int recordBonds = -1;
  // Holds the answer for the latest call only; after a failed locator call it is the record call
  // that counts.
  bool fileExistedAtCall = false;

  bool WriteStructureByLocator(const fs::path& path, const std::string& name, const std::string& comment,
                               StructureLocator& locator) override {
    calls.push_back("locator " + std::to_string(locator.id) + " " + name + "|" + comment);
    fileExistedAtCall = fs::exists(path);
    if (!byLocatorSucceeds) return false;
    WriteTextFile(path, "from engine\n");
    return true;
  }
  bool WriteStructureRecord(const fs::path& path, const StructureRecord& record, const std::string& name,
                            const std::string& comment) override {
    calls.push_back("record " + name + "|" + comment);
    fileExistedAtCall = fs::exists(path);
    recordBonds = CheckedStructureCounts(record).bonds;
    WriteTextFile(path, "from record\n");
    return true;
  }
};

// The first structure of the public EI set, as the spectrum's own drawing.
std::optional<Molecule> FirstPublicMolecule() {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) return std::nullopt;
  // Reads a single structure, as the tests need just one real drawing. A missing file, an empty
  // list or a structure without a record gives nullopt, and the caller then skips or fails for
  // want of data.
  const std::vector<SdTestStructure> structures = ReadSdTestStructures(*sdf, nullptr, 1);
  if (structures.empty() || !structures[0].record) return std::nullopt;
  const std::optional<StructureRecord>& record = structures[0].record;
  return MoleculeFromStructureRecord(*record);
}

// The hand-over folder as the program finds it, here always `folder`.
std::function<std::optional<fs::path>(std::string*)> HandOverFolder(const fs::path& folder) {
  // Keeps its own copy of the folder, so it can outlive the argument. The string for the reason is
  // left untouched because this finder never fails.
  return [folder](std::string*) { return std::optional<fs::path>(folder); };
}

// Builds a locator from the two fields the tests vary: the id, which shows up in the noted call,
// and the source, which decides whether the engine is asked at all. The other fields are zero.
StructureLocator StructureLocatorOf(int32_t id, uint8_t source) {
  StructureLocator locator{};
  locator.id = id;
  locator.source = source;
  return locator;
}

TEST(WriteStructureFile, EngineStructureFirstThenTheDrawingThenNothing) {
  const auto molecule = FirstPublicMolecule();
  if (!molecule) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  TempDir dir;
  const fs::path path = dir / "tolvan.mol";

  RecordingStructureFileEngine engine;
  // Both origins are present here, a source the engine holds (28) and a drawing. The single
  // locator call below shows that the drawing is not touched while the engine succeeds.
  StructureFileSource source{"1-NITROPYRENE", "", StructureLocatorOf(7, 28), &*molecule};
  ASSERT_TRUE(WriteStructureFile(path, source, engine));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"locator 7 1-NITROPYRENE|"}));
  EXPECT_EQ(ReadFile(path), "from engine\n");

  // The engine fails: the spectrum's drawing goes as a structure record instead.
  engine.calls.clear();
  engine.byLocatorSucceeds = false;
  ASSERT_TRUE(WriteStructureFile(path, source, engine));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"locator 7 1-NITROPYRENE|", "record 1-NITROPYRENE|"}));
  // 1-Nitropyrene drawn without hydrogens has 19 atoms in 4 rings, so 19 + 4 - 1 = 22 bonds: the
  // whole drawing got into the record.
  EXPECT_EQ(engine.recordBonds, 22);
  EXPECT_FALSE(engine.fileExistedAtCall) << "the old file goes before anything is written";

  // An imported spectrum: a drawing but no engine source.
  engine.calls.clear();
  // Source 0 is none the engine holds, so the locator call is not even tried, although
  // byLocatorSucceeds is false anyway; the call list must start with the record.
  source.locator = StructureLocatorOf(0, 0);
  source.comment = "imported";
  ASSERT_TRUE(WriteStructureFile(path, source, engine));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"record 1-NITROPYRENE|imported"}));

  // Neither: false, and the old file is gone all the same.
  engine.calls.clear();
  // A molecule without atoms counts as no drawing, just as a null pointer would leave none. The
  // file written by the step before is still there at this point, which gives the last check
  // something to find gone.
  const Molecule empty;
  source.molecule = &empty;
  EXPECT_FALSE(WriteStructureFile(path, source, engine));
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_FALSE(fs::exists(path));
}

TEST(WriteStructureFile, EngineSourceKinds) {
  for (uint8_t kind : {27, 28, 63, 64}) EXPECT_TRUE(EngineHoldsStructure(StructureLocatorOf(1, kind))) << int(kind);
  // The rejected kinds are 0 and the direct neighbours of the accepted pairs 27, 28 and 63, 64, so
  // a range test that is off by one fails here.
  for (uint8_t kind : {0, 26, 29, 62, 65}) EXPECT_FALSE(EngineHoldsStructure(StructureLocatorOf(1, kind))) << int(kind);
}

// A file that cannot be deleted is left alone and nothing is written or started.
TEST(WriteStructureFile, UndeletableOldFileGivesFalse) {
  TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  WriteTextFile(folder / "tolvan.mol", "old\n");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  // Deleting a file needs write permission on its folder, not on the file, so the folder is what
  // gets locked. The parent is opened for reading and passing through, since the child process
  // runs as another, unprivileged user.
  fs::permissions(dir.path(), readOnly, fs::perm_options::add);
  fs::permissions(folder, readOnly);
  // Root may delete from a read-only folder, so the check runs in a child without privileges. The
  // child reports through its exit code, which tells the cases apart: 1 the send succeeded, 2
  // something was written or started, 3 a message appeared.
  const int result = testing_support::RunInChildProcess(
      [&folder] {
        RecordingMessageSink messages;
        ScopedMessageSink installed(messages);
        RecordingStructureFileEngine engine;
        DocumentEnvironment environment;
        environment.workFolder = folder;
        environment.handOverFolder = HandOverFolder(folder);
        environment.engine = &engine;
        environment.readSendToList = [](const fs::path&) {
          return std::vector<SendToEntry>{{"Draw", "/bin/true", "%1"}};
        };
        int started = 0;
        environment.startProgram = [&started](const SendToLaunch&) { return ++started > 0; };
        const StructureFileSource source{"x", "", StructureLocatorOf(1, 28), nullptr};
        if (SendStructureToProgram(environment, source, 0)) return 1;
        if (started != 0 || !engine.calls.empty()) return 2;
        if (!messages.messages.empty()) return 3;  // the folder itself is the user's own
        return 0;
      },
      /*unprivileged=*/true);
  // The folder must be writable again before the temporary folder can be removed.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile(folder / "tolvan.mol"), "old\n");
}

TEST(SendToLaunch, TemplateBecomesAnArgumentListWithThePathInPlace) {
  struct Case {
    std::string program, arguments;
    std::vector<std::string> expected;
    std::string trimmedProgram, folder;
  };
  // Blanks and quotes in the path show the order of work: the template is split into arguments
  // first and "%1" is filled in afterwards. Done the other way round, this path would fall apart
  // at its blanks and lose its quotes.
  const std::string path = "/data/my \"work\" dir/tolvan.mol";
  const Case cases[] = {
      {"  /opt/draw/bin/draw  ", "  %1  ", {path}, "/opt/draw/bin/draw", "/opt/draw/bin"},
      {"/opt/draw", "-f %1", {"-f", path}, "/opt/draw", "/opt"},
      {"draw", "\"%1\" -x", {path, "-x"}, "draw", ""},
      {"draw", "--in=%1 --copy=%1", {"--in=" + path, "--copy=" + path}, "draw", ""},
      {"draw", "-t \"two words\" \"\" %1", {"-t", "two words", "", path}, "draw", ""},
      {"draw", "say \\\"hi\\\" %1", {"say", "\"hi\"", path}, "draw", ""},
  };
  for (const Case& c : cases) {
    // Blanks around the program and the template are cut off, quotes group words, a quoted empty
    // string stays an argument, and a backslash keeps a quote as text. "%1" is replaced wherever
    // it stands, also inside a word: "--in=%1 --copy=%1" gives two arguments with the path in
    // both.
    const SendToLaunch launch = BuildSendToLaunch({"menu", c.program, c.arguments}, path);
    EXPECT_EQ(launch.program, c.trimmedProgram);
    EXPECT_EQ(launch.arguments, c.expected) << c.arguments;
    // The working folder is the parent of the trimmed program path, so "/opt/draw" gives "/opt",
    // and a bare name such as "draw" gives an empty path.
    EXPECT_EQ(launch.workingFolder, fs::path(c.folder)) << c.program;
  }
}

// A real program gets the structure file as one argument, however many blanks and quotes
// its path holds, and runs in its own folder.
TEST(SendStructureToProgram, StartsTheProgramWithThePathAsOneArgument) {
  TempDir dir;
  const fs::path work = dir / "work";
  const fs::path own = dir / "hand over \"quoted\" it's";
  const fs::path tools = dir / "tools";
  for (const fs::path& folder : {work, own, tools}) fs::create_directories(folder);
  const fs::path script = tools / "show-args";
  // The script prints its folder and then its arguments in brackets, one to a line, so a split
  // path would show as extra lines. It writes to args.tmp and renames it when done, so the waiting
  // test cannot read half a file. The names are relative: args.txt lands in tools only if the
  // program was started there.
  WriteTextFile(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > args.tmp\n"
                        "mv args.tmp args.txt\n");
  fs::permissions(script, fs::perms::owner_all);

  RecordingStructureFileEngine engine;
  DocumentEnvironment environment;
  environment.workFolder = work;
  environment.handOverFolder = HandOverFolder(own);
  environment.engine = &engine;
  int reads = 0;
  environment.readSendToList = [&](const fs::path& folder) {
    ++reads;
    EXPECT_EQ(folder, work);
    return std::vector<SendToEntry>{{"Viewer", "/bin/false", "%1"},
                                    {"Show", " " + script.string() + " ", " -f  %1 \"two words\" %1 "}};
  };
  const StructureFileSource source{"Benzene", "", StructureLocatorOf(3, 63), nullptr};

  const fs::path before = fs::current_path();
  // Entry 2 lies past the end of a list of two. This call already reads the list, and the next one
  // uses the kept copy, which is why reads ends at 1.
  EXPECT_FALSE(SendStructureToProgram(environment, source, 2)) << "only two entries";
  ASSERT_TRUE(SendStructureToProgram(environment, source, 1));
  ASSERT_TRUE(testing_support::WaitForFile(tools / "args.txt", std::chrono::seconds(5)));
  const std::string mol = (own / "tolvan.mol").string();
  // The template " -f  %1 \"two words\" %1 " gives four arguments: -f, the path, "two words" as
  // one, and the path again. The first line is the folder the script ran in.
  EXPECT_EQ(ReadFile(tools / "args.txt"),
            tools.string() + "\n[-f]\n[" + mol + "]\n[two words]\n[" + mol + "]\n");
  EXPECT_EQ(ReadFile(own / "tolvan.mol"), "from engine\n");
  EXPECT_FALSE(fs::exists(work / "tolvan.mol")) << "nothing handed over lies in the working folder";
  EXPECT_EQ(fs::current_path(), before) << "the program's folder is its own, not this process's";
  EXPECT_EQ(reads, 1);
}

TEST(SendStructureToProgram, MissingProgramOrStructureGivesFalse) {
  TempDir dir;
  RecordingStructureFileEngine engine;
  DocumentEnvironment environment;
  environment.workFolder = dir.path();
  environment.handOverFolder = HandOverFolder(dir.path());
  environment.engine = &engine;
  environment.readSendToList = [&dir](const fs::path&) {
    return std::vector<SendToEntry>{{"Nothing", (dir / "no such program").string(), "%1"}};
  };
  // The structure is written before the program is started, so the missing program still costs one
  // engine call. That is the single call counted at the end; the second attempt, with source 0 and
  // no drawing, adds none.
  EXPECT_FALSE(SendStructureToProgram(environment, {"x", "", StructureLocatorOf(1, 27), nullptr}, 0));
  const StructureFileSource noStructure{"x", "", StructureLocatorOf(1, 0), nullptr};
  EXPECT_FALSE(SendStructureToProgram(environment, noStructure, 0));
  EXPECT_EQ(engine.calls.size(), 1u) << "no engine call for a spectrum without a structure";
}

// The send-to list lies in the working folder, which the users' group may write: a program
// another user could have changed (its file or its folder writable by others) is not
// started, and the warning says why.
TEST(SendStructureToProgram, AProgramOthersCouldChangeIsNotStarted) {
  TempDir dir;
  const fs::path shared = dir / "shared";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 02775);
  const fs::path inShared = shared / "draw";
  const fs::path writable = dir / "draw-open";
  for (const fs::path& script : {inShared, writable}) {
    // A script that runs leaves a file named after itself with ".ran" added, which the test looks
    // for afterwards.
    WriteTextFile(script, "#!/bin/sh\ntouch \"$0.ran\"\n");
  }
  ::chmod(inShared.c_str(), 0755);
  ::chmod(writable.c_str(), 0777);
  // A script handed to an interpreter is held to the same rule, also one that is not there
  // (a group member could put theirs there before it is read); the user's own runs, handed
  // over as the file that was judged ("/proc/self/fd/N", which leads to its real path).
  const fs::path own = dir / "own-draw";
  // The script may be started under a "/proc/self/fd/N" name, so it resolves $0 first; otherwise
  // the mark would be put beside that name and not beside own-draw.
  WriteTextFile(own, "#!/bin/sh\ntouch \"$(readlink -f \"$0\").ran\"\n");
  ::chmod(own.c_str(), 0755);
  RecordingStructureFileEngine engine;
  DocumentEnvironment environment;
  environment.workFolder = dir.path();
  environment.handOverFolder = HandOverFolder(dir.path());
  environment.engine = &engine;
  environment.readSendToList = [&](const fs::path&) {
    // The entries are refused on different grounds: the first program is itself closed to others
    // (0755) but lies in a group-writable folder (02775), the second is writable by others itself
    // (0777), and the third names /bin/sh with the first script as its argument.
    return std::vector<SendToEntry>{{"Shared", inShared.string(), "%1"},
                                    {"Open", writable.string(), "%1"},
                                    {"Script", "/bin/sh", "\"" + inShared.string() + "\" %1"}};
  };
  const StructureFileSource source{"Benzene", "", StructureLocatorOf(3, 63), nullptr};
  RecordingMessageSink messages;
  ScopedMessageSink installed(messages);
  for (const std::size_t entry : {0u, 1u, 2u}) {
    EXPECT_FALSE(SendStructureToProgram(environment, source, entry)) << entry;
  }
  ASSERT_EQ(messages.messages.size(), 3u);
  for (const MessageBoxRequest& m : messages.messages) {
    EXPECT_NE(m.text.find("may be written by other users"), std::string::npos) << m.text;
  }
  // For the interpreter entry the warning names the argument, since /bin/sh is not the file others
  // could change.
  EXPECT_NE(messages.messages[2].text.find("the argument " + inShared.string() + " is not handed over"),
            std::string::npos)
      << messages.messages[2].text;
  // A program that was started by mistake runs on its own, and its absence cannot be waited for;
  // the pause gives it time to leave its mark.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(inShared.string() + ".ran"));
  EXPECT_FALSE(fs::exists(writable.string() + ".ran"));

  // The structure file the list's "%1" stands for is Tolvan's own in a folder of the user's,
  // also with a working folder open to the group.
  environment.readSendToList = [&](const fs::path&) {
    return std::vector<SendToEntry>{{"Own script", "/bin/sh", own.string() + " %1"},
                                    {"Missing script", "/bin/sh", (shared / "gone.sh").string() + " %1"}};
  };
  // The first list is kept in sendTo, so without a fresh table the new reader would not be called
  // and the entries would still be the old three.
  environment.sendTo = SendToTable();
  environment.workFolder = shared;
  // The script that does not exist goes first, and its warning is the fourth message, at index 3.
  // Entry 0 then starts with the same working folder, so that folder being open to the group is
  // not itself a reason to refuse.
  EXPECT_FALSE(SendStructureToProgram(environment, source, 1));
  ASSERT_EQ(messages.messages.size(), 4u);
  EXPECT_EQ(messages.messages[3].text, "The program /bin/sh is not started: the argument " + (shared / "gone.sh").string() +
                                           " is not handed over: there is no such file yet, and " + shared.string() +
                                           " may be written by other users, who could put a file of theirs there");
  EXPECT_TRUE(SendStructureToProgram(environment, source, 0));
  EXPECT_TRUE(testing_support::WaitForFile(own.string() + ".ran", std::chrono::seconds(5)));
}

// The structure goes to other programs only from a folder no other user can change: without
// one nothing is written, started or opened, and the warning says why; with one both the
// send-to program and the desktop's opener get the file there.
TEST(SendStructureToProgram, OnlyAFolderOfTheUsersOwnHoldsTheFileHandedOver) {
  TempDir dir;
  const fs::path open = dir / "open";
  const fs::path own = dir / "own";
  fs::create_directories(open);
  fs::create_directories(own);
  ::chmod(open.c_str(), 0777);
  ::chmod(own.c_str(), 0700);
  const std::string refused = "The structure is not handed over: ";
  struct Case {
    const char* name;
    // The same type as the environment's handOverFolder. A null function means that the service is
    // not there at all; nullopt means that it looked and found no folder, with the reason put in
    // the string.
    std::function<std::optional<fs::path>(std::string*)> folder;
    std::string warning;  // empty: handed over
  } cases[] = {
      {"no such service", nullptr, refused + "there is no folder of the user's own to write it in"},
      {"none found",
       [](std::string* why) {
         *why = "/tmp/tolvan-5: belongs to another user";
         return std::optional<fs::path>();
       },
       refused + "/tmp/tolvan-5: belongs to another user"},
      {"open to others", HandOverFolder(open), refused + open.string() + " may be written by other users"},
      {"the user's own", HandOverFolder(own), ""},
  };
  const StructureFileSource source{"Benzene", "", StructureLocatorOf(3, 63), nullptr};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Engine, messages and environment are new for each case, so counts start at zero and no
    // send-to list is carried over.
    RecordingStructureFileEngine engine;
    RecordingMessageSink messages;
    ScopedMessageSink installed(messages);
    DocumentEnvironment environment;
    environment.workFolder = dir.path();
    environment.handOverFolder = c.folder;
    environment.engine = &engine;
    environment.readSendToList = [](const fs::path&) { return std::vector<SendToEntry>{{"Draw", "/bin/true", "%1"}}; };
    std::vector<fs::path> handed;
    environment.startProgram = [&handed](const SendToLaunch& launch) {
      // The template is just "%1", so the first argument is the path of the structure file.
      // Program and opener add to the same list, which lets one comparison cover both ways out.
      handed.push_back(launch.arguments.at(0));
      return true;
    };
    environment.openFile = [&handed](const fs::path& file) {
      handed.push_back(file);
      return true;
    };
    // Both ways are tried before anything is checked, so a refusal leaves two warnings with the
    // same text, one from each call, and a success leaves the same path in handed twice.
    const bool sent = SendStructureToProgram(environment, source, 0);
    const bool opened = OpenStructureExternally(environment, source);
    if (c.warning.empty()) {
      EXPECT_TRUE(sent && opened);
      EXPECT_EQ(handed, (std::vector<fs::path>{own / "tolvan.mol", own / "tolvan.mol"}));
      EXPECT_EQ(ReadFile(own / "tolvan.mol"), "from engine\n");
      EXPECT_TRUE(messages.messages.empty());
      continue;
    }
    EXPECT_FALSE(sent || opened);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(engine.calls.empty()) << "nothing written";
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const MessageBoxRequest& m : messages.messages) {
      EXPECT_EQ(m.text, c.warning);
      EXPECT_EQ(m.kind, MessageKind::Warning);
    }
  }
  // Checked after the loop, so this holds over the four cases together: neither the folder open to
  // others nor the working folder ever received the structure.
  EXPECT_FALSE(fs::exists(open / "tolvan.mol"));
  EXPECT_FALSE(fs::exists(dir / "tolvan.mol"));
}

// The list is read once a run: a list that appears later is not seen, nor one that was
// missing at first.
TEST(SendToTable, ReadOnFirstUseOnly) {
  int reads = 0;
  std::vector<SendToEntry> onDisk;
  // The reader looks at onDisk by reference, so a second read would return the changed list;
  // getting the old answer proves that the table did not ask again.
  const SendToTable::Reader reader = [&](const fs::path&) {
    ++reads;
    return onDisk;
  };
  SendToTable table;
  EXPECT_TRUE(table.Entries("/w", reader).empty());
  onDisk = {{"A", "a", "%1"}};
  // An empty result counts as read too. If the table took "empty" for "not read yet", it would now
  // find entry A and reads would be 2.
  EXPECT_TRUE(table.Entries("/w", reader).empty());
  EXPECT_EQ(reads, 1);

  SendToTable other;
  onDisk = {{"A", "a", "%1"}, {"B", "b", "%1"}, {"C", "c", "%1"}, {"D", "d", "%1"}};
  // A new table reads afresh, and from the four entries on disk it gives kMaxEntries.
  EXPECT_EQ(other.Entries("/w", reader).size(), SendToTable::kMaxEntries);
}

TEST(SendToTable, TheCommonLibrarysReaderGivesUtf8Entries) {
  TempDir dir;
  // The file holds one entry a line, with menu text, program and arguments in quotes. The é is the
  // single byte E9 in the file and has to come out as UTF-8, in the program path as well as in the
  // menu text, or the path would not name the same file.
  WriteTextFile(dir / "AUTOIMP.STR", "\"Caf\xE9 draw\" \"/opt/caf\xE9/draw\" \"-i %1\"\r\n\"Second\" \"/bin/b\" \"%1\"\r\n");
  const std::vector<SendToEntry> entries = ReadSendToListWithCorvash(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].menuText, "Caf\u00e9 draw");
  EXPECT_EQ(entries[0].program, "/opt/caf\u00e9/draw");
  EXPECT_EQ(entries[0].arguments, "-i %1");
  EXPECT_EQ(entries[1].menuText, "Second");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ReadSendToListWithCorvash(dir / "none").empty());
}

TEST(CopyStructureToClipboard, WritesClipboardMolAndHandsItOver) {
  TempDir dir;
  RecordingStructureFileEngine engine;
  DocumentEnvironment environment;
  // No handOverFolder is set, and the copy still succeeds: clipboard.mol goes to the working
  // folder, unlike tolvan.mol, which is written to the hand-over folder.
  environment.workFolder = dir.path();
  environment.engine = &engine;
  std::vector<fs::path> handed;
  environment.putStructureOnClipboard = [&handed](const fs::path& file) {
    handed.push_back(file);
    return true;
  };
  ASSERT_TRUE(CopyStructureToClipboard(environment, {"x", "", StructureLocatorOf(1, 64), nullptr}));
  EXPECT_EQ(handed, (std::vector<fs::path>{dir / "clipboard.mol"}));
  // The file can be written, but the result follows the clipboard: a refusal there makes the whole
  // copy false.
  environment.putStructureOnClipboard = [](const fs::path&) { return false; };  // clipboard busy
  EXPECT_FALSE(CopyStructureToClipboard(environment, {"x", "", StructureLocatorOf(1, 64), nullptr}));
  EXPECT_FALSE(CopyStructureToClipboard(environment, {"x", "", StructureLocatorOf(1, 0), nullptr}));
}

}  // namespace

}  // namespace tolvan
