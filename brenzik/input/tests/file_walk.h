#pragma once
// A file read record by record through Brenzik's dispatch, at the positions the shared
// reader lists: the names of the records read and the problems of those refused.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brenzik/input/spectrum_input.h"
#include "common/formats/spectrum_file_reader.h"

namespace brenzik {

struct FileWalk {
  std::vector<std::string> names;      // of the records read
  std::vector<std::string> problems;   // of the records refused
  std::vector<int> statuses;           // of the records refused
};

inline FileWalk Walk(const std::filesystem::path& file, int kind) {
  FileWalk w;
  std::string error;
  auto items = formats::SpectrumFileReader::Open(file, &error);
  EXPECT_TRUE(items) << error;
  if (!items) return w;
  formats::ImportedSpectrum item;
  auto record = std::make_unique<SpectrumReadRecord>();
  auto structure = std::make_unique<StructureRecord>();
  const int kinds[3] = {kind, kRecordNone, kRecordNone};
  while (items->Next(item)) {
    LineSource source;
    source.file = file;
    source.offset = item.offset;
    source.lineNumber = item.line;
    const int status = ReadRecordSequence(record.get(), structure.get(), kinds, &source);
    if (status == 0) {
      w.names.push_back(record->nameList);
    } else {
      w.problems.push_back(source.problem);
      w.statuses.push_back(status);
    }
  }
  return w;
}

}  // namespace brenzik
