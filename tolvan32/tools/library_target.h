#pragma once
// A new library folder as the target of a build: each spectrum goes into the library
// writer's transaction; Finish commits it and writes the derived files. A target dropped
// before Finish leaves no library behind. The entries of the tandem tree text are
// collected on the way, so that the tree needs no second pass over the library.

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/stored_spectrum.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/msms_tree_text.h"

namespace tolvan32 {

class LibraryWriter;
struct StoredSpectrum;

class LibraryTarget : public BuildTarget {
 public:
  // nullptr with the reason when the folder cannot take a new library (it holds one already,
  // another build writes into it, it cannot be created). The files of a build that never
  // finished are removed first; `notice` (may be null) then says so.
  static std::unique_ptr<LibraryTarget> Create(const std::filesystem::path& folder, LibraryKind kind, std::string* error,
                                               std::string* notice = nullptr);
  ~LibraryTarget() override;

  bool Add(const EngineSpectrumRecord& record, std::string* why) override;
  bool TakesSpectra() const override { return true; }
  bool AddSpectrum(StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks, std::string* why) override;
  // The store on one thread, the derived files' values, the tree entry and the listener on
  // another.
  bool TakesSpectraInTwoSteps() const override { return true; }
  bool StoreSpectrum(StoredSpectrum& s, std::string* why) override;
  void FollowSpectrum(const StoredSpectrum& s, std::span<const formats::LinePeak> linePeaks) override;
  // Every spectrum, once stored, is shown to `listener` too, with the peaks of its
  // annotation lines when the build has them (files made from the spectra as they come,
  // instead of from the store afterwards).
  using StoredListener = std::function<void(const StoredSpectrum&, std::span<const formats::LinePeak>)>;
  void SetStoredListener(StoredListener listener) { stored_ = std::move(listener); }
  // Commits and writes the derived files, reporting through `status` (may be null).
  bool Finish(const EngineRequest* status, std::string* error);
  // Finish in two steps, for a builder that makes more files from the library between
  // them: the folder becomes a library only with MarkFinished (LibraryWriter::Complete,
  // which runs `afterFiles`).
  bool Complete(const EngineRequest* status, std::string* error, const std::function<void()>& afterFiles = {});
  bool MarkFinished(std::string* error);
  // The tree entries of every spectrum stored, when some spectrum has a precursor m/z (a
  // library of tandem spectra); empty otherwise. Taken once.
  MsmsTreeEntries TakeMsmsTree();

 private:
  explicit LibraryTarget(std::unique_ptr<LibraryWriter> writer);
  std::unique_ptr<LibraryWriter> writer_;
  MsmsTreeEntries tree_;
  bool tandem_ = false;
  StoredListener stored_;
  StoredSpectrum spectrum_;  // each record's, its buffers kept from one to the next
};

}  // namespace tolvan32
