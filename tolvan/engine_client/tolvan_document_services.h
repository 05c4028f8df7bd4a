#pragma once
// What every window document offers its commands: the send-to list of outside programs,
// and the structure file of a spectrum written for the clipboard, for the desktop's
// default drawing program or for a send-to program.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_interface.h"

namespace tolvan {

struct Molecule;
struct Spectrum;

// One line of the user's send-to list: the menu text, the program to start and its
// argument template, in which "%1" stands for the structure file.
struct SendToEntry {
  std::string menuText;
  std::string program;
  std::string arguments;
};

// The send-to list as the program knows it: read on first use and kept for the whole run,
// even when it was missing or empty then.
class SendToTable {
 public:
  using Reader = std::function<std::vector<SendToEntry>(const std::filesystem::path& folder)>;
  static constexpr std::size_t kMaxEntries = 3;

  const std::vector<SendToEntry>& Entries(const std::filesystem::path& workFolder, const Reader& reader);
  bool WasRead() const { return read_; }

 private:
  bool read_ = false;
  std::vector<SendToEntry> entries_;
};

// The send-to list of `folder` as the common library reads it ("AUTOIMP.STR"), its texts
// converted from Windows-1252.
std::vector<SendToEntry> ReadSendToListWithCorvash(const std::filesystem::path& folder);

// How a send-to program is started: the program, its arguments one by one, and the folder
// it runs in (the program's own folder; empty when its path names none).
struct SendToLaunch {
  std::string program;
  std::vector<std::string> arguments;
  std::filesystem::path workingFolder;
  // Which of `arguments` the list gives whole, without "%1": what names a file or folder
  // among them, or a file yet to be made, is held to the program's rule before the start (an
  // interpreter runs its script), and a file is handed over as the one that was judged.
  std::vector<size_t> listedArguments;
};

// The program and the template are trimmed of white space. The template is split into
// arguments at blanks outside double quotes (quotes group and are dropped, \" is a quote);
// then every "%1" is replaced by `structureFile`, which so stays inside its argument
// whatever blanks or quotes it holds.
SendToLaunch BuildSendToLaunch(const SendToEntry& entry, const std::string& structureFile);
// Starts the program detached (platform::StartDetachedProgram); false, with a warning that
// says why, when it is not started. A program that another user could have changed
// (platform::ProgramOfUserOrSystem; found through $PATH when its name holds no '/'), or one
// whose listed arguments name such a file or folder, or a file yet to be made where another
// user could make it first (platform::ArgumentFilesOfUserOrSystem, relative ones from its
// working folder), is not started.
bool StartProgram(const SendToLaunch& launch);

// The structure of a spectrum as the structure file needs it.
struct StructureFileSource {
  std::string name;     // title of the file; left out when empty
  std::string comment;  // second text; left out when empty
  StructureLocator locator{};
  const Molecule* molecule = nullptr;  // the spectrum's own drawing, when it has one
};

// A spectrum's name, comment, structure locator and drawing; the source refers to the
// spectrum's drawing and lives no longer than the spectrum.
StructureFileSource StructureSourceOf(const Spectrum& spectrum);

// The engine's writers of MOL files.
class StructureFileEngine {
 public:
  virtual ~StructureFileEngine() = default;
  // The structure the engine holds for `locator`; on success the locator is updated.
  virtual bool WriteStructureByLocator(const std::filesystem::path& path, const std::string& name,
                                       const std::string& comment, StructureLocator& locator) = 0;
  virtual bool WriteStructureRecord(const std::filesystem::path& path, const StructureRecord& record,
                                    const std::string& name, const std::string& comment) = 0;
};

// The engine's own writers (command 45 on a request of their own).
StructureFileEngine& EngineStructureFiles();

// Structure sources whose structure the engine holds.
bool EngineHoldsStructure(const StructureLocator& locator);

// Replaces the file at `path` with the structure: an old file that cannot be deleted gives
// false and nothing is written. The engine's own structure first; otherwise, or when that
// fails, the spectrum's drawing; false when there is neither.
bool WriteStructureFile(const std::filesystem::path& path, const StructureFileSource& source,
                        StructureFileEngine& engine);

// What the documents need of the program around them. Unset services count as failing.
struct DocumentEnvironment {
  std::filesystem::path workFolder;
  // A folder of the user's own for the files handed to other programs (a send-to program,
  // the desktop's opener), nullopt with the reason when there is none: the working folder
  // may be open to the group, whose members could rename a file of theirs over the one
  // handed over before the program opens it.
  std::function<std::optional<std::filesystem::path>(std::string* why)> handOverFolder;
  StructureFileEngine* engine = nullptr;
  SendToTable::Reader readSendToList;
  SendToTable sendTo;
  // Puts a MOL file on the clipboard; true when the clipboard was set.
  std::function<bool(const std::filesystem::path& molFile)> putStructureOnClipboard;
  // Opens a file with the desktop's program for its type.
  std::function<bool(const std::filesystem::path& file)> openFile;
  std::function<bool(const SendToLaunch& launch)> startProgram = StartProgram;
  // The InChIKey equivalence database is open (mode 0): the replicates options apply.
  std::function<bool()> replicateOptionsAvailable;
  std::function<void()> editReplicateOptions;
  // The library list selects a library for that search type.
  std::function<bool(int searchType)> anyLibrariesForSearchType;
};

// The clipboard's structure file in the working folder and the one handed to other programs
// in the hand-over folder, each rewritten on every use.
inline constexpr char kClipboardStructureFile[] = "clipboard.mol";
inline constexpr char kSendToStructureFile[] = "tolvan.mol";

bool CopyStructureToClipboard(DocumentEnvironment& environment, const StructureFileSource& source);
// The desktop's program for MOL files opens the structure file. False, when there is no
// hand-over folder that no other user can change (a warning says why), when the file cannot
// be written, or when the desktop opens nothing.
bool OpenStructureExternally(DocumentEnvironment& environment, const StructureFileSource& source);
// Entry `index` of the send-to list gets the structure file; false for an index beyond the
// list, without a hand-over folder as above, when the file cannot be written, or when the
// program does not start.
bool SendStructureToProgram(DocumentEnvironment& environment, const StructureFileSource& source, std::size_t index);

}  // namespace tolvan
