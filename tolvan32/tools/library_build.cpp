#include "tolvan32/tools/library_build.h"

#include <memory>

#include "common/formats/spectrum_file_reader.h"

namespace tolvan32 {
namespace {

constexpr int kProgressInterval = 500;  // items between progress reports

}  // namespace

LibraryBuild::LibraryBuild(BuildTarget& target, std::function<void(const BuildProgress&)> progress)
    : target_(target), progress_(std::move(progress)) {
  // Everything the files give: synonyms, accurate m/z where the file has them.
  options_.includeSynonyms = true;
  options_.accurateType = -1;
}

bool LibraryBuild::AddFile(const std::filesystem::path& file, std::string* error) {
  auto reader = formats::SpectrumFileReader::Open(file, error);
  if (!reader) return false;
  auto owned = std::make_unique<formats::OwnedEngineRecord>();
  formats::ImportedSpectrum item;
  std::vector<std::string> notes;
  while (reader->Next(item)) {
    ++counts_.read;
    if (item.problem.empty() && item.peaks.empty()) item.problem = "no peaks";
    if (!item.problem.empty()) {
      ++counts_.refused;
      refusals_.push_back({formats::DescribeItem(file, item), item.problem});
    } else {
      owned->ClearForImport();
      notes.clear();
      formats::ImportedToEngineRecord(item, options_, owned->record, &notes);
      if (!item.structureNote.empty()) notes.push_back("structure left out: " + item.structureNote);
      std::string why;
      if (owned->record.peakCount == 0) {
        ++counts_.refused;
        refusals_.push_back({formats::DescribeItem(file, item), "no peaks left after conversion"});
      } else if (!target_.Add(owned->record, &why)) {
        ++counts_.refused;
        refusals_.push_back({formats::DescribeItem(file, item), why});
      } else {
        ++counts_.stored;
        if (item.structure) ++counts_.withStructure;
        if (!notes.empty()) {
          ++counts_.shortened;
          std::string text;
          for (const auto& n : notes) text += (text.empty() ? "" : "; ") + n;
          shortenings_.push_back({formats::DescribeItem(file, item), text});
        }
      }
    }
    if (progress_ && counts_.read % kProgressInterval == 0)
      progress_(BuildProgress{file, reader->filePosition(), reader->size(), counts_});
  }
  if (progress_) progress_(BuildProgress{file, reader->size(), reader->size(), counts_});
  if (reader->readFailed()) {
    if (error) *error = reader->readError();
    return false;
  }
  return true;
}

}  // namespace tolvan32
