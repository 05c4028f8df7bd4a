// Engine connection, library registration and library maintenance commands.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/structure_sources.h"

namespace tolvan32 {
namespace {

// A folder path as the client sends it (Windows-1252, perhaps with a trailing separator).
std::filesystem::path FolderFromText(std::string_view text) {
  std::string utf8 = platform::Cp1252ToUtf8(text);
  while (utf8.size() > 1 && (utf8.back() == '/' || utf8.back() == '\\')) utf8.pop_back();
  return std::filesystem::path(utf8);
}

// Why a new library's folder text is refused, empty when it is taken: the folder must be an
// absolute path without control characters and without "." or ".." steps, and its own name
// (the library's) a plain name: no backslash, not starting with a dot.
std::string WhyNotALibraryFolder(std::string_view text) {
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f; })) {
    return "a library folder cannot hold control characters";
  }
  const std::string folder = FolderFromText(text).string();
  if (folder.empty() || folder.front() != '/') return "a library folder is given as an absolute path";
  std::string_view rest(folder);
  std::string_view name;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step == "." || step == "..") return "a library folder cannot hold \".\" or \"..\" steps";
    if (!step.empty()) name = step;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  if (name.empty() || name.front() == '.' || name.find('\\') != std::string_view::npos) {
    return "a library's name cannot hold a path separator or start with a dot";
  }
  return {};
}

}  // namespace

int32_t CmdOpen(EngineRequest&) {
  Engine::Instance().Open();
  return kEngineOk;
}

int32_t CmdClose(EngineRequest&) {
  Engine::Instance().Close();
  StructureSources::Instance().Clear();
  return kEngineOk;
}

int32_t CmdRegisterLibraries(EngineRequest& r) {
  LibrarySelection& sel = r.selection;
  if (sel.paths == nullptr || sel.count < 0 || sel.count > kSelectionCapacity) return kEngineBadArgument;
  // The positions are the order of the path list; the positions array is not consulted.
  std::vector<std::filesystem::path> folders;
  std::string_view list(sel.paths);
  while (!list.empty() && static_cast<int>(folders.size()) < sel.count) {
    const size_t end = list.find('\r');
    const std::string_view one = list.substr(0, end);
    if (one.empty()) return kEngineBadArgument;
    folders.push_back(FolderFromText(one));
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
  }
  if (static_cast<int>(folders.size()) != sel.count) return kEngineBadArgument;
  StatusReporter status(r);
  const int32_t result = Engine::Instance().Register(folders, &status);
  if (result == kEngineCancelled) return result;
  for (int i = 0; i < sel.count; ++i) {
    std::shared_ptr<Library> lib;
    if (Engine::Instance().Library(i, &lib) == kEngineOk && lib->readOnly()) sel.kinds[i] = kSelectionKindReadOnly;
  }
  return result;
}

int32_t CmdEndRegistration(EngineRequest&) { return kEngineOk; }

int32_t CmdCountSpectra(EngineRequest& r) {
  if (!r.intOut) return kEngineBadArgument;
  std::shared_ptr<Library> lib;
  int32_t e = RequireLibrary(r, LibraryFrom::kSelectionOrFirst, LibraryUse::kRead, &lib);
  int64_t count = 0;
  if (e == kEngineOk) e = lib->Count(&count);
  if (e == kEngineOk) *r.intOut = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
  return e;
}

static int32_t IdEnd(EngineRequest& r, bool last) {
  if (!r.intOut) return kEngineBadArgument;
  std::shared_ptr<Library> lib;
  int32_t e = RequireLibrary(r, LibraryFrom::kSelectionOrFirst, LibraryUse::kRead, &lib);
  int32_t first = 0, lastId = 0;
  if (e == kEngineOk) e = lib->IdRange(&first, &lastId);
  if (e == kEngineOk) *r.intOut = last ? lastId : first;
  return e;
}

int32_t CmdFirstId(EngineRequest& r) { return IdEnd(r, false); }
int32_t CmdLastId(EngineRequest& r) { return IdEnd(r, true); }

int32_t CmdCreateLibrary(EngineRequest& r) {
  const std::string_view text = RequestText(r);
  if (text.empty()) return kEngineBadArgument;
  if (const std::string why = WhyNotALibraryFolder(text); !why.empty()) {
    if (r.statusProc != nullptr) StatusReporter(r).Text(why);
    return kEngineBadArgument;
  }
  return Library::Create(FolderFromText(text), LibraryKind::kUser, nullptr);
}

int32_t CmdDeleteLibrary(EngineRequest& r) {
  std::shared_ptr<Library> lib;
  int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &lib);
  if (e != kEngineOk) return e;
  if (lib->readOnly()) return kEngineReadOnlyLibrary;
  e = lib->RemoveFiles();
  // Every position that named this library loses it.
  for (size_t i = 0; i < Engine::Instance().registeredCount(); ++i)
    if (Engine::Instance().At(static_cast<int>(i))->library == lib) Engine::Instance().Forget(static_cast<int>(i));
  return e;
}

int32_t CmdQueryLibraryFiles(EngineRequest& r) {
  if (!r.intOut) return kEngineBadArgument;
  const std::string_view what = RequestText(r);
  Engine& engine = Engine::Instance();
  if (what == kContentStampQuery) {
    // Each library's content stamp, as an int32; 0 for a position without a library.
    for (size_t i = 0; i < engine.registeredCount(); ++i) {
      std::shared_ptr<Library> lib;
      uint32_t stamp = 0;
      if (engine.Library(static_cast<int>(i), &lib) != kEngineOk || lib->ContentStamp(&stamp) != kEngineOk) stamp = 0;
      r.intOut[i] = static_cast<int32_t>(stamp);
    }
    return kEngineOk;
  }
  if (what != "2" && what != "3" && what != "6" && what != "10") return kEngineBadArgument;
  for (size_t i = 0; i < engine.registeredCount(); ++i) {
    std::shared_ptr<Library> lib;
    std::shared_ptr<const LibraryIndex> index;
    bool has = false;
    if (engine.Library(static_cast<int>(i), &lib) == kEngineOk && lib->Index(&index) == kEngineOk) {
      if (what == "3") {  // registry numbers for the registry-number search
        const auto reg = index->registryNumbers();
        has = std::any_of(reg.begin(), reg.end(), [](int32_t v) { return v != 0; });
      } else if (what == "6") {  // exact masses
        has = !index->byExactMass().keys.empty();
      } else if (what == "2") {  // precursor m/z
        has = !index->byPrecursor().keys.empty();
      } else {  // accurate m/z peaks (packed, or the annotation lines of tandem spectra), from
                // which an accurate m/z and loss index can be built
        const auto mz = index->allPeakMz();
        has = std::any_of(mz.begin(), mz.end(), [](int32_t v) { return static_cast<uint32_t>(v) >= 0x3C000000u; });
        if (!has && lib->AnyAnnotations(&has) != kEngineOk) has = false;
      }
    }
    r.intOut[i] = has ? 0 : 1;
  }
  return kEngineOk;
}

// Structures are read from the libraries' stores, the temporary store and open files by
// the structure commands, so they can always be read.
int32_t CmdCheckStructures(EngineRequest&) { return kEngineOk; }

}  // namespace tolvan32
