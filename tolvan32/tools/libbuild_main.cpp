// tolvan-libbuild: makes a library folder (main, replicate or user) from MSP, JCAMP-DX and
// SD files, plain or gzip-compressed. Shows a progress line on a terminal, ends with a
// summary of what was read, stored and refused (with file, record number and reason), and
// exits with status 1 when nothing could be stored or a file could not be read to its end
// (no library is made then), 2 on a usage error. A main library with structures also gets
// its substructure files and its structure-similarity databases; a library of tandem spectra
// gets the tree text its MS/MS window shows ("tree.txt"). The folder becomes a library only
// once all of them are written.

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/engine_interface.h"
#include "corvash/library_file_tables.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/tools/large_page_heap.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"
#include "tolvan32/tools/structure_databases.h"
#include "tolvan32/tools/msms_tree_text.h"
#include "tolvan32/tools/substructure_files.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvan-libbuild [--kind main|replicate|user] [--no-structure-databases] LIBRARY_FOLDER FILE...\n"
    "Makes a new library in LIBRARY_FOLDER from MSP, JCAMP-DX or SD files, plain or gzip-compressed\n"
    "(default kind: main). Tolvan takes a main library only from a folder named BASEREF and a\n"
    "replicate library only from one named TWINREF, in its library folder.\n"
    "A main library with structures gets its structure-similarity databases too, and the group\n"
    "weights beside LIBRARY_FOLDER, unless --no-structure-databases is given.\n";

bool gTerminal = false;
std::chrono::steady_clock::time_point gLastLine;
size_t gLineLength = 0;

void ShowLine(const std::string& text, bool force) {
  if (!gTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - gLastLine < std::chrono::milliseconds(100)) return;
  gLastLine = now;
  std::string line = text.substr(0, 110);
  const size_t shown = line.size();
  if (line.size() < gLineLength) line.append(gLineLength - line.size(), ' ');
  gLineLength = shown;
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
}

void EndLine() {
  if (gTerminal && gLineLength > 0) std::fputc('\n', stderr);
  gLineLength = 0;
}

// Why Tolvan would not take a library of `kind` built into `folder`: it gives each folder in
// its library folder the kind the folder's name says (BASEREF the main library, TWINREF the
// replicate library, any other name a user library) and looks there for that kind's files;
// a folder holding another kind's files is no library to it. Empty when the name fits the kind.
std::string FolderNameWarning(const std::filesystem::path& folder, tolvan32::LibraryKind kind) {
  const std::filesystem::path named = folder.has_filename() ? folder : folder.parent_path();
  const std::string name = named.filename().string();
  const auto described = [](corvash::LibraryKind k) -> std::string {
    if (k == corvash::kMainLibrary) return "the main library";
    if (k == corvash::kReplicateLibrary) return "the replicate library";
    return "a user library";
  };
  const corvash::LibraryKind built = kind == tolvan32::LibraryKind::kMain        ? corvash::kMainLibrary
                                     : kind == tolvan32::LibraryKind::kReplicate ? corvash::kReplicateLibrary
                                                                                 : corvash::kUserLibrary;
  const corvash::LibraryKind taken = corvash::LibraryKindOfFolder(name);
  if (taken == built) return {};
  // Files the two kinds share could make Tolvan test the folder as the other kind; they share none.
  std::string text = corvash::SharedLibraryFiles(taken, built) > corvash::kMaxFilesOfNonLibrary
                         ? "warning: Tolvan takes the folder \"" + name + "\" as " + described(taken) + ", not as " +
                               described(built) + " built here: "
                         : "warning: Tolvan will not take the folder \"" + name + "\" at all: by the folder's name " +
                               "it looks there for " + described(taken) + ", whose files " + described(built) +
                               " built here does not have; ";
  if (built == corvash::kUserLibrary) {
    text += "give a user library a folder name other than \"" + std::string(corvash::kMainLibraryFolder) +
            "\" and \"" + std::string(corvash::kReplicateLibraryFolder) + "\"";
  } else {
    const std::string fitting(built == corvash::kMainLibrary ? corvash::kMainLibraryFolder
                                                             : corvash::kReplicateLibraryFolder);
    text += "it finds " + described(built) + " only in the folder \"" + fitting + "\" of its library folder (" +
            (named.parent_path() / fitting).string() + ")";
  }
  return text + ".\n";
}

// Progress of the derived files, from the library writer.
void WriterStatus(EngineStatus* status) {
  status->reply = 0;
  if (status->kind == kEngineStatusText) ShowLine(std::string(status->text), true);
  if (status->kind == kEngineStatusPercent) ShowLine("writing the library " + std::to_string(status->percent) + "%", false);
}

}  // namespace

int main(int argc, char** argv) {
  tolvan32::RestartWithLargePageHeap(argv);
  tolvan32::LibraryKind kind = tolvan32::LibraryKind::kMain;
  bool structureDatabases = true;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--kind" || a.rfind("--kind=", 0) == 0) {
      std::string value = a.size() > 6 && a[6] == '=' ? a.substr(7) : (i + 1 < argc ? argv[++i] : "");
      if (value == "main") kind = tolvan32::LibraryKind::kMain;
      else if (value == "replicate") kind = tolvan32::LibraryKind::kReplicate;
      else if (value == "user") kind = tolvan32::LibraryKind::kUser;
      else {
        std::fprintf(stderr, "tolvan-libbuild: unknown library kind \"%s\"\n%s", value.c_str(), kUsage);
        return 2;
      }
      continue;
    }
    if (a == "--no-structure-databases") {
      structureDatabases = false;
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tolvan-libbuild: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    args.push_back(a);
  }
  if (args.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The build's threads (a large file's reading thread, the derived files' writers) take
  // their memory from the one heap: arenas of their own held some 13 MB more at 98,000
  // spectra read on two threads, at no gain in time. Threads that read a file in pieces
  // get one each: on one heap they and the storing thread waited for each other's
  // allocations (200,000 waits at a million spectra, the reading 2-3 s longer).
  uint64_t largest = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::error_code sizeError;
    largest = std::max<uint64_t>(largest, std::filesystem::file_size(args[i], sizeError));
  }
  ::mallopt(M_ARENA_MAX, 1 + tolvan32::LibraryBuild::PieceReaders(tolvan32::LibraryBuild::DefaultThreads(largest, true)));
  gTerminal = ::isatty(STDERR_FILENO) != 0;
  const std::filesystem::path folder = args[0];
  // Said before a build that may take long, and again below its summary.
  const std::string folderWarning = FolderNameWarning(folder, kind);
  if (!folderWarning.empty()) std::fprintf(stderr, "tolvan-libbuild: %s", folderWarning.c_str());

  std::error_code ec;
  const bool folderExisted = std::filesystem::exists(folder, ec);
  std::string error, notice;
  auto target = tolvan32::LibraryTarget::Create(folder, kind, &error, &notice);
  if (!target) {
    std::fprintf(stderr, "tolvan-libbuild: %s\n", error.c_str());
    return 1;
  }
  if (!notice.empty()) {
    // The files the builder makes after the store, left by the build that never finished.
    tolvan32::RemoveStructureDatabases(folder);
    std::filesystem::remove(folder / tolvan32::kMsmsTreeFileName, ec);
    std::printf("%s; building it anew.\n", notice.c_str());
  }
  // The tandem index is made from the spectra as they are stored, not read back afterwards.
  tolvan32::TandemIndexFeed tandemIndex;
  target->SetStoredListener(
      [&tandemIndex](const tolvan32::StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) {
        tandemIndex.Add(s, linePeaks);
      });
  tolvan32::LibraryBuild build(*target, [](const tolvan32::BuildProgress& p) {
    const int percent = p.size ? static_cast<int>(p.position * 100 / p.size) : 100;
    ShowLine(p.file.filename().string() + "  " + std::to_string(percent) + "%  read " + std::to_string(p.counts.read) +
                 ", stored " + std::to_string(p.counts.stored) + ", refused " + std::to_string(p.counts.refused),
             percent == 100);
  });
  std::vector<std::string> unreadable;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string why;
    if (!build.AddFile(args[i], &why)) unreadable.push_back(args[i] + ": " + why);
  }
  EndLine();

  const auto& c = build.counts();
  bool written = false;
  const std::filesystem::path treeFile = folder / tolvan32::kMsmsTreeFileName;
  bool treeTried = false, treeWritten = false;
  std::string treeWhy;
  // A file that could not be read to its end makes no library: what was read of it may be
  // damaged already (gzip data shows its damage only at its end) and the rest is missing.
  if (c.stored > 0 && unreadable.empty()) {
    // A library of tandem spectra gets the tree its MS/MS window shows, from the entries
    // collected while storing: written on a thread of its own beside the commit and the
    // derived files (which leave a processor free most of the time), its entries let go
    // before the search indexes take their memory.
    tolvan32::MsmsTreeEntries tree = target->TakeMsmsTree();
    treeTried = !tree.empty();
    std::thread treeWriter;
    if (treeTried) {
      treeWriter = std::thread([&] {
        treeWritten = tolvan32::WriteMsmsTreeText(tree, treeFile, &treeWhy);
        tree = {};
      });
    }
    // The reading's buffers are free now: their pages go back before the derived files are
    // made (the build's highest memory).
    ::malloc_trim(0);
    EngineRequest status;
    std::memset(&status, 0, sizeof status);
    status.statusProc = &WriterStatus;
    status.progressFrom = status.progressTo = kProgressNotSet;
    // The tandem index is made once the derived files are written and the tree let go, while
    // the store commits on one processor.
    written = target->Complete(&status, &error, [&] {
      if (treeWriter.joinable()) treeWriter.join();
      ::malloc_trim(0);
      tandemIndex.FinishAhead();
    });
    EndLine();
    if (treeWriter.joinable()) treeWriter.join();
    if (!written && treeTried) std::filesystem::remove(treeFile, ec);
  }
  // Every file is written before the folder becomes a library (MarkFinished): a build killed
  // on the way leaves no library, and the next build into the folder makes it anew.
  if (written) {
    std::string why;
    // What the tandem index was made from is free now, but scattered over the heap: its pages
    // go back to the system before the nominal-mass index takes its own.
    ::malloc_trim(0);
    // The search indexes, so that the first search of a run reads them instead of making them.
    const int32_t indexes = tolvan32::WriteSearchIndexFiles(folder, &why, &tandemIndex);
    if (treeTried) {
      if (treeWritten) std::printf("%s written.\n", tolvan32::kMsmsTreeFileName);
      else std::printf("%s not written: %s\n", tolvan32::kMsmsTreeFileName, treeWhy.c_str());
    }
    if (indexes != kEngineOk)
      std::printf("search index files not written (the first search makes them): %s\n", why.c_str());
    // The substructure files of a main library, from its own structures.
    if (kind == tolvan32::LibraryKind::kMain) {
      if (tolvan32::WriteSubstructureFiles(folder, &why) != kEngineOk)
        std::printf("substructure files not written: %s\n", why.c_str());
      if (structureDatabases && c.withStructure > 0) {
        ShowLine("writing the structure-similarity databases", true);
        const bool made = tolvan32::WriteStructureDatabases(folder, &why);
        EndLine();
        std::printf("structure-similarity databases %s: %s\n", made ? "written" : "not written", why.c_str());
      }
    }
    written = target->MarkFinished(&error);
  }
  target.reset();  // without MarkFinished the folder keeps no library
  if (!written && !folderExisted) std::filesystem::remove(folder, ec);  // only when left empty

  const size_t files = args.size() - 1;
  const std::string lettersChanged = c.lettersChanged == 0 ? std::string()
                                                           : "; " + std::to_string(c.lettersChanged) +
                                                                 " stored with names or synonyms in other letters";
  std::printf("%lld spectra read from %zu file%s: %lld stored, %lld refused%s.\n", static_cast<long long>(c.read),
              files, files == 1 ? "" : "s", static_cast<long long>(c.stored), static_cast<long long>(c.refused),
              lettersChanged.c_str());
  for (const auto& u : unreadable) std::printf("cannot read %s\n", u.c_str());
  if (!build.refusals().empty()) {
    std::printf("Refused:\n");
    for (const auto& r : build.refusals()) std::printf("  %s: %s\n", r.item.c_str(), r.text.c_str());
  }
  if (!build.shortenings().empty()) {
    std::printf("Stored with changes (%lld):\n", static_cast<long long>(c.shortened));
    for (const auto& s : build.shortenings()) std::printf("  %s: %s\n", s.item.c_str(), s.text.c_str());
  }
  if (!unreadable.empty()) {
    std::printf("No library was made in %s: not every file could be read whole, so nothing was stored.\n", folder.string().c_str());
    return 1;
  }
  if (c.stored == 0) {
    std::printf("Nothing could be stored; no library was made in %s.\n", folder.string().c_str());
    return 1;
  }
  if (!written) {
    std::printf("The library could not be written: %s\n", error.c_str());
    return 1;
  }
  const char* kindName = kind == tolvan32::LibraryKind::kMain ? "main" : kind == tolvan32::LibraryKind::kUser ? "user" : "replicate";
  std::printf("Library written: %s (%s library, %lld spectra).\n", folder.string().c_str(), kindName,
              static_cast<long long>(c.stored));
  if (!folderWarning.empty()) std::printf("%s", folderWarning.c_str());
  return 0;
}
