/*
 * Builds a library's structure databases through the engine and reduces the build's log to a short
 * summary. The folder is made absolute first, since the library's name, path and holding folder
 * all derive from it. The engine is open only around the build, and the result comes from checking
 * the databases, not from the log.
 */
#include "tolvan32/tools/structure_databases.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/engine_interface.h"
#include "dalvenor/database_build.h"
#include "tolvan32/index/library_writer.h"

namespace tolvan32 {
namespace {

int32_t CallEngine(EngineRequest& request, int32_t code) { return EngineCall(&request, code); }

// The build's log line ("name   N structures done"), without the name and the line end.
std::string LogOutcome(const std::string& log) {
  // Cuts after the first three spaces: "LIB   12 structures done" gives "12 structures done", and
  // a log without them is kept whole.
  const size_t at = log.find("   ");
  std::string outcome = at == std::string::npos ? log : log.substr(at + 3);
  while (!outcome.empty() && (outcome.back() == '\n' || outcome.back() == '\r')) outcome.pop_back();
  return outcome;
}

}  // namespace

bool WriteStructureDatabases(const std::filesystem::path& folder, std::string* summary) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec).lexically_normal();
  if (ec) {
    *summary = ec.message();
    return false;
  }
  // With a trailing separator the last component is empty: the name would be empty and parent_path
  // the library itself, not its holder.
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // "…/BASEREF/"
  dalvenor::LibraryToBuild library;
  library.name = absolute.filename().string();
  library.path = absolute.string();
  library.mainLibrary = true;
  if (const auto unfinished = LibraryWriter::CompletedStore(absolute)) library.storeFile = unfinished->string();
  const std::filesystem::path holder = absolute.parent_path();
  if (::access(holder.c_str(), W_OK) == 0) library.weightsFile = dalvenor::WeightsFileOf(holder.string());

  if (EngineCallCodeOnly(ENGINE_OPEN) != 0) {
    *summary = "the search engine could not be opened";
    return false;
  }
  char* text = nullptr;
  size_t size = 0;
  std::FILE* log = open_memstream(&text, &size);
  dalvenor::BuildStructureDatabases(CallEngine, log, library, std::string(), nullptr, 0, 100);
  // open_memstream settles text and size on close, so they are read only after it.
  if (log != nullptr) std::fclose(log);
  EngineCallCodeOnly(ENGINE_CLOSE);
  *summary = LogOutcome(text != nullptr ? std::string(text, size) : std::string());
  std::free(text);
  return dalvenor::DatabasesUpToDate(library);
}

void RemoveStructureDatabases(const std::filesystem::path& folder) {
  std::error_code ec;
  const std::vector<std::string> names = dalvenor::DatabaseFileNames();
  // A failed removal only sets ec, so the remaining names are still tried.
  for (const std::string& name : names) std::filesystem::remove(folder / name, ec);
  dalvenor::RemoveStaleTemporaryFiles(folder, names);
}

}  // namespace tolvan32
