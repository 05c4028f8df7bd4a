#pragma once
// A document over an INI file in a temporary folder, the first structure of ei.sdf written
// as a MOL file, and one named record of it written as an SD file.

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "brenzik/shell/brenzik_doc.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace brenzik_test {

struct DocFixture {
  testing_support::TempDir dir;
  std::vector<std::string> warnings;
  int beeps = 0;
  std::unique_ptr<brenzik::BrenzikDoc> doc;

  explicit DocFixture(brenzik::GetQualEntry getQual = {}, brenzik::DormikEntries dormik = {}) {
    brenzik::DocServices services;
    services.dormik = dormik;
    services.warn = [this](const std::string& text) { warnings.push_back(text); };
    services.beep = [this] { ++beeps; };
    services.getQual = std::move(getQual);
    doc = std::make_unique<brenzik::BrenzikDoc>(dir / "BRENZIK.INI", services);
  }
};

// The MOL block of the first record of an SD file, written to `out`.
inline bool WriteFirstMolBlock(const std::filesystem::path& sdf, const std::filesystem::path& out) {
  std::ifstream in(sdf);
  std::ostringstream block;
  std::string line;
  while (std::getline(in, line)) {
    block << line << '\n';
    if (line.rfind("M  END", 0) == 0) {
      testing_support::WriteTextFile(out, block.str());
      return true;
    }
  }
  return false;
}

// The SD record of ei.sdf whose name line is `name`, written to `out`.
inline bool WriteSdRecordNamed(const std::filesystem::path& sdf, const std::string& name,
                               const std::filesystem::path& out) {
  std::ifstream in(sdf);
  std::ostringstream record;
  bool inside = false, atStart = true;
  std::string line;
  while (std::getline(in, line)) {
    if (atStart && line == name) inside = true;
    if (inside) record << line << '\n';
    atStart = line.rfind("$$$$", 0) == 0;
    if (inside && atStart) {
      testing_support::WriteTextFile(out, record.str());
      return true;
    }
  }
  return false;
}

// The MSP record of `msp` named `name` (the `nth` of that name, from 0), written to `out`.
inline bool WriteMspRecordNamed(const std::filesystem::path& msp, const std::string& name,
                                const std::filesystem::path& out, int nth = 0) {
  std::ifstream in(msp);
  std::ostringstream record;
  bool inside = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      if (inside) break;
      inside = line == "Name: " + name && nth-- == 0;
    }
    if (inside) record << line << '\n';
  }
  if (!inside) return false;
  testing_support::WriteTextFile(out, record.str());
  return true;
}

// The MSP record of `msp` whose "DB#:" line reads `db` (its lines from "Name:" to the empty
// line after it), written to `out`. The file is searched whole: line by line, a record near
// the end of the tandem file took seconds.
inline bool WriteMspRecordWithDb(const std::filesystem::path& msp, const std::string& db,
                                 const std::filesystem::path& out) {
  const std::optional<std::string> text = platform::ReadWholeFile(msp);
  if (!text) return false;
  const size_t at = text->find("\nDB#: " + db + "\n");
  if (at == std::string::npos) return false;
  const size_t name = text->rfind("\nName: ", at);
  const size_t start = name == std::string::npos ? 0 : name + 1;
  const size_t blank = text->find("\n\n", at + 1);
  const size_t end = blank == std::string::npos ? text->size() : blank + 1;
  testing_support::WriteTextFile(out, text->substr(start, end - start));
  return true;
}

}  // namespace brenzik_test
