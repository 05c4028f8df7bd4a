#pragma once
// The bulk writer that library builders use: creates a library folder of a kind, adds many
// spectra in one transaction, then builds the derived files.
//
//   std::unique_ptr<tolvan32::LibraryWriter> w;
//   if (tolvan32::LibraryWriter::Create(folder, tolvan32::LibraryKind::kMain, &w, &error) != kEngineOk) ...
//   for (...) {
//     tolvan32::StoredSpectrum s;            // or SpectrumFromRecord(record, &s, &why)
//     s.name = ...; s.peaks = ...; s.strings = {"$:28" + inchiKey, "synonym"};
//     w->Add(s);                             // s.id is the identifier given (or kept)
//   }
//   w->Finish(&status, &error);              // commit, then the derived files
//
// Until Finish succeeds the folder holds no library: the store is written under its
// unfinished name (UnfinishedStoreFileName) and takes its own name as Finish's last step.
// A writer destroyed before then (or one whose Finish fails) removes the files it made; a
// process killed before then leaves files that the next build into the folder removes.
// A builder that makes more files from the library itself (read through the engine) takes
// Finish in two steps: Complete, then those files, then MarkFinished. Between the two the
// folder is still no library for anyone else, but this process opens it (Library::Open),
// so a build killed at any point never leaves a library without some of its files.
// While a writer lives it holds a lock on the folder, so two builds never write one folder.
// Identifiers are given in order from 1, unless Add is asked to keep the identifier the
// spectrum carries (main and replicate libraries keep the numbers of their sources).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "tolvan32/store/engine_status.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/spectrum_store.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

class LibraryWriter {
 public:
  // kEngineLibraryExists when the folder already holds a library or another build is
  // writing into it. The files of a build that never finished are removed first, and
  // `notice` (may be null) then says so.
  static int32_t Create(const std::filesystem::path& folder, LibraryKind kind, std::unique_ptr<LibraryWriter>* out,
                        std::string* error = nullptr, std::string* notice = nullptr);
  ~LibraryWriter();
  LibraryWriter(const LibraryWriter&) = delete;
  LibraryWriter& operator=(const LibraryWriter&) = delete;

  // Adds one spectrum (at most kEngineMaxPeaks peaks). With `keepId` a positive s.id is
  // kept (kEngineLibraryExists when it is taken); otherwise the next identifier is given.
  int32_t Add(StoredSpectrum& s, bool keepId = false);
  // Add in two steps, for a builder that stores on one thread and has the derived files'
  // values taken on another: Index takes every spectrum Store took, in the same order,
  // before Complete.
  int32_t Store(StoredSpectrum& s, bool keepId = false);
  void Index(const StoredSpectrum& s) { builder_.Add(s); }
  size_t count() const { return added_; }  // spectra stored

  // Commits every spectrum and writes the derived files; progress and cancel go through
  // `status` (may be null). After a cancel or an error nothing is left in the folder.
  // Finish is Complete and MarkFinished in one. `afterFiles`, when given, runs on the
  // calling thread once the derived files are written and what they were made from is
  // freed, while the store may still be committing.
  int32_t Finish(StatusReporter* status = nullptr, std::string* error = nullptr);
  int32_t Complete(StatusReporter* status = nullptr, std::string* error = nullptr,
                   const std::function<void()>& afterFiles = {});
  // Gives the store its own name: from now on the folder is a library.
  int32_t MarkFinished(std::string* error = nullptr);

  // The store of a build in this process that Complete has written and MarkFinished not yet
  // named: the one unfinished folder this process may open as a library. nullopt otherwise.
  static std::optional<std::filesystem::path> CompletedStore(const std::filesystem::path& folder);

 private:
  LibraryWriter(std::filesystem::path folder, LibraryKind kind) : folder_(std::move(folder)), kind_(kind), builder_(kind) {}
  void RemoveAll();
  void ForgetCompleted();
  void CloseStoreFile();

  std::filesystem::path folder_;
  int folderLock_ = -1;  // the folder, opened and locked (flock) for the writer's life
  int storeFile_ = -1;   // the new store, opened to hand its pages to the disk as the load goes
  LibraryKind kind_;
  std::unique_ptr<SpectrumStore> store_;
  IndexBuilder builder_;
  size_t added_ = 0;
  bool completed_ = false;
  std::pair<uint64_t, uint64_t> completedAs_;  // the folder's device and inode once completed
  bool finished_ = false;
};

}  // namespace tolvan32
