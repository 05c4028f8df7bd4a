#pragma once
// Building a library from spectrum files: every item of every file is read, converted into
// an engine record and handed to the library being written; what cannot be stored is
// counted and listed with its file, record number and reason.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/formats/record_conversion.h"

namespace tolvan32 {

// Where the spectra go (the library writer, or a recorder in tests).
class BuildTarget {
 public:
  virtual ~BuildTarget() = default;
  // False with the reason when this spectrum cannot be stored; the build goes on.
  virtual bool Add(const EngineSpectrumRecord& record, std::string* why) = 0;
};

struct BuildCounts {
  int64_t read = 0;
  int64_t stored = 0;
  int64_t refused = 0;
  int64_t shortened = 0;  // stored, but something did not fit the record
  int64_t withStructure = 0;  // stored with a structure
};

struct BuildNote {
  std::string item;   // file, record number, name, line
  std::string text;   // the reason it was refused or shortened
};

struct BuildProgress {
  const std::filesystem::path& file;
  uint64_t position;  // bytes of the file read so far
  uint64_t size;
  const BuildCounts& counts;
};

class LibraryBuild {
 public:
  LibraryBuild(BuildTarget& target, std::function<void(const BuildProgress&)> progress = {});

  // Reads one file into the target. False with the reason when the file cannot be read at
  // all; damaged items are refused one by one and do not stop the file.
  bool AddFile(const std::filesystem::path& file, std::string* error);

  const BuildCounts& counts() const { return counts_; }
  const std::vector<BuildNote>& refusals() const { return refusals_; }
  const std::vector<BuildNote>& shortenings() const { return shortenings_; }

 private:
  BuildTarget& target_;
  std::function<void(const BuildProgress&)> progress_;
  formats::ImportOptions options_;
  BuildCounts counts_;
  std::vector<BuildNote> refusals_;
  std::vector<BuildNote> shortenings_;
};

}  // namespace tolvan32
