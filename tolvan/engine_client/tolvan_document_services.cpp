/*
 * Writes a chemical structure to a file through an engine interface and passes that file on to the
 * clipboard, to an external opener or to a program from a send-to list. The three entry points at
 * the end share this path: write the file, then call a function held in the DocumentEnvironment,
 * stopping with false at the first step that fails. The structure comes from the engine by its
 * locator where possible, otherwise from the molecule in memory. For a send-to, the chosen entry
 * is turned into a launch containing the file's path, and StartProgram judges the program and its
 * listed arguments before starting it.
 */
#include "tolvan/engine_client/tolvan_document_services.h"

#include <memory>
#include <system_error>

#include "corvash/corvash_links.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/program_start.h"
#include "platform/utf16.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

namespace {

std::string Trimmed(const std::string& text) {
  constexpr const char* kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Splits at blanks and tabs outside double quotes: -a "b c" "" gives -a, then b c, then an empty
// argument. A backslash is special only directly before a quote, where the pair becomes a literal
// quote; elsewhere it is kept, so C:\dir\x passes unchanged. An unclosed quote runs to the end of
// the text.
std::vector<std::string> SplitArguments(const std::string& text) {
  std::vector<std::string> arguments;
  std::string current;
  // Tells an empty quoted argument, which is kept, from a run of blanks, which adds nothing;
  // testing current for emptiness could not.
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';
      inArgument = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

const std::vector<SendToEntry>& SendToTable::Entries(const std::filesystem::path& workFolder, const Reader& reader) {
  if (!read_) {
    // Set before the reader is looked at, so the first call settles the list for the life of this
    // table, even if it has no reader or gets no entries. Later calls ignore both parameters.
    read_ = true;
    if (reader) {
      entries_ = reader(workFolder);
      if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
    }
  }
  return entries_;
}

std::vector<SendToEntry> ReadSendToListWithCorvash(const std::filesystem::path& folder) {
  std::vector<char> table(kSendToTableSize, '\0');
  const int32_t count = GetSendToStrings(platform::Utf8ToUtf16(folder.string()).c_str(), table.data());
  std::vector<SendToEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    auto field = [&](int32_t column) {
      // The table is stored column by column, each column having kSendToEntries slots of
      // kSendToFieldSize bytes. Column 1 of entry 3 therefore starts at slot kSendToEntries + 3,
      // not next to column 0 of the same entry.
      return platform::Cp1252ToUtf8(&table[static_cast<size_t>((column * kSendToEntries + i) * kSendToFieldSize)]);
    };
    entries.push_back({field(0), field(1), field(2)});
  }
  return entries;
}

SendToLaunch BuildSendToLaunch(const SendToEntry& entry, const std::string& structureFile) {
  SendToLaunch launch;
  launch.program = Trimmed(entry.program);
  // Splitting comes before %1 is filled in, so a structure path with blanks stays one argument
  // even where the entry has no quotes around %1.
  launch.arguments = SplitArguments(Trimmed(entry.arguments));
  for (size_t i = 0; i < launch.arguments.size(); ++i) {
    if (launch.arguments[i].find("%1") == std::string::npos) launch.listedArguments.push_back(i);
    ReplaceAll(launch.arguments[i], "%1", structureFile);
  }
  launch.workingFolder = std::filesystem::path(launch.program).parent_path();
  return launch;
}

bool StartProgram(const SendToLaunch& launch) {
  // An empty program name fails silently; every later failure ends in the warning below, with the
  // reason gathered in why.
  if (launch.program.empty()) return false;
  // The send-to list lies in the working folder, which other users may be able to write:
  // its program runs as this user only when no other user could have changed it.
  std::string why = "it is not there";
  const std::optional<std::filesystem::path> found = platform::FindProgramFile(launch.program);
  const std::optional<std::filesystem::path> program =
      found ? platform::ProgramOfUserOrSystem(*found, &why) : std::nullopt;
  platform::ProgramStart start;
  bool started = false;
  if (program) {
    std::vector<std::string> listed;
    for (const size_t i : launch.listedArguments) listed.push_back(launch.arguments[i]);
    if (std::optional<platform::HandedArguments> judged =
            platform::ArgumentFilesOfUserOrSystem(listed, launch.workingFolder, &why)) {
      start.argv.push_back(program->string());
      start.argv.insert(start.argv.end(), launch.arguments.begin(), launch.arguments.end());
      // The judged words take the place of the listed ones. Since argv[0] is the program, argument
      // n sits at argv[n + 1]: with listedArguments 0 and 2, words[1] goes to argv[3].
      for (size_t k = 0; k < listed.size(); ++k) start.argv[1 + launch.listedArguments[k]] = judged->words[k];
      start.folder = launch.workingFolder;
      start.heldFiles = std::move(judged->heldFiles);
      started = platform::StartDetachedProgram(start, &why);
    }
  }
  if (!started) {
    MessageBoxRequest refusal;
    refusal.kind = MessageKind::Warning;
    refusal.text = "The program " + launch.program + " is not started: " + why;
    CurrentMessageSink().Show(refusal);
  }
  return started;
}

// The result points to the spectrum's molecule instead of copying it, so it must not be used after
// that molecule is gone.
StructureFileSource StructureSourceOf(const Spectrum& spectrum) {
  return StructureFileSource{spectrum.Name, spectrum.Comment, spectrum.StructureLocator, &spectrum.Structure.molecule()};
}

// True makes WriteStructureFile try the engine's locator first; any other source goes straight to
// the molecule.
bool EngineHoldsStructure(const StructureLocator& locator) {
  switch (locator.source) {
    case 27:
    case 28:
    case 63:
    case 64:
      return true;
    default:
      return false;
  }
}

namespace {

// Each call makes its own request, so nothing set for one write carries over into the next, and
// the single shared writer has no state.
class EngineStructureFileWriter : public StructureFileEngine {
 public:
  bool WriteStructureByLocator(const std::filesystem::path& path, const std::string& name, const std::string& comment,
                               StructureLocator& locator) override {
    EngineRequestPtr request = MakeEngineRequest();
    return EngineWriteStructureByLocator(*request, path.string(), name, comment, locator);
  }
  bool WriteStructureRecord(const std::filesystem::path& path, const StructureRecord& record, const std::string& name,
                            const std::string& comment) override {
    EngineRequestPtr request = MakeEngineRequest();
    auto copy = std::make_unique<StructureRecord>(record);
    StructureLocator written{};
    return EngineWriteStructureRecord(*request, *copy, path.string(), name, comment, written);
  }
};

}  // namespace

StructureFileEngine& EngineStructureFiles() {
  static EngineStructureFileWriter writer;
  return writer;
}

bool WriteStructureFile(const std::filesystem::path& path, const StructureFileSource& source,
                        StructureFileEngine& engine) {
  std::error_code error;
  // The old file goes first, so a failed write cannot leave an earlier structure to be taken for
  // the new one. A file that is not there is no error.
  std::filesystem::remove(path, error);
  // symlink_status looks at the link itself, so even a link to a missing target counts as still
  // present and stops the write.
  if (error || std::filesystem::exists(std::filesystem::symlink_status(path, error))) return false;

  if (EngineHoldsStructure(source.locator)) {
    StructureLocator locator = source.locator;
    // A failed write by locator is not final: the molecule, if there is one, is tried next.
    if (engine.WriteStructureByLocator(path, source.name, source.comment, locator)) return true;
  }
  if (source.molecule == nullptr || source.molecule->empty()) return false;
  auto record = std::make_unique<StructureRecord>();  // 8148 bytes: not on the stack
  MoleculeToStructureRecord(*source.molecule, *record);
  return engine.WriteStructureRecord(path, *record, source.name, source.comment);
}

namespace {

bool WriteWorkFile(DocumentEnvironment& environment, const char* name, const StructureFileSource& source,
                   std::filesystem::path& path) {
  if (environment.engine == nullptr) return false;
  path = environment.workFolder / name;
  return WriteStructureFile(path, source, *environment.engine);
}

// The structure file for another program, in a folder where nobody else can put a file of
// theirs under its name before the program reads it.
bool WriteHandOverFile(DocumentEnvironment& environment, const StructureFileSource& source,
                       std::filesystem::path& path) {
  if (environment.engine == nullptr) return false;
  std::string why = "there is no folder of the user's own to write it in";
  std::optional<std::filesystem::path> folder =
      environment.handOverFolder ? environment.handOverFolder(&why) : std::nullopt;
  // The folder is checked here even though the callback supplied it. The initial text of why is
  // what the user sees when no callback is set.
  if (!folder || !platform::IsPrivateFolderChain(*folder, &why)) {
    MessageBoxRequest refusal;
    refusal.kind = MessageKind::Warning;
    refusal.text = "The structure is not handed over: " + why;
    CurrentMessageSink().Show(refusal);
    return false;
  }
  // The name is fixed, so each hand-over to the same folder replaces the file of the one before.
  path = *folder / kSendToStructureFile;
  return WriteStructureFile(path, source, *environment.engine);
}

}  // namespace

bool CopyStructureToClipboard(DocumentEnvironment& environment, const StructureFileSource& source) {
  std::filesystem::path path;
  if (!WriteWorkFile(environment, kClipboardStructureFile, source, path)) return false;
  // An unset callback gives false, but by then the file has been written and stays in the work
  // folder.
  return environment.putStructureOnClipboard && environment.putStructureOnClipboard(path);
}

bool OpenStructureExternally(DocumentEnvironment& environment, const StructureFileSource& source) {
  std::filesystem::path path;
  if (!WriteHandOverFile(environment, source, path)) return false;
  return environment.openFile && environment.openFile(path);
}

bool SendStructureToProgram(DocumentEnvironment& environment, const StructureFileSource& source, std::size_t index) {
  const std::vector<SendToEntry>& entries = environment.sendTo.Entries(environment.workFolder,
                                                                       environment.readSendToList);
  // Checked before anything is written, so an index outside the list leaves an earlier hand-over
  // file untouched.
  if (index >= entries.size()) return false;
  std::filesystem::path path;
  if (!WriteHandOverFile(environment, source, path)) return false;
  const SendToLaunch launch = BuildSendToLaunch(entries[index], path.string());
  return environment.startProgram && environment.startProgram(launch);
}

}  // namespace tolvan
