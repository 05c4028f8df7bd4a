#pragma once
// A document over an INI file in a temporary folder, and the first structure of ei.sdf
// written as a MOL file.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brenzik/shell/brenzik_doc.h"
#include "platform/testing/test_support.h"

namespace brenzik_test {

struct DocFixture {
  testing_support::TempDir dir;
  std::vector<std::string> warnings;
  int beeps = 0;
  std::unique_ptr<brenzik::BrenzikDoc> doc;

  explicit DocFixture(brenzik::GetQualEntry getQual = {}) {
    brenzik::DocServices services;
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

}  // namespace brenzik_test
