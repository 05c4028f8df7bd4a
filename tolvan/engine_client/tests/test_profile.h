#pragma once
// A profile file in a temporary folder for the option record tests.

#include <cstdio>
#include <string>

#include "platform/profile.h"
#include "platform/testing/test_support.h"

namespace tolvan {

class TestProfile {
 public:
  TestProfile() : profile_(dir_ / "tolvan.ini") {}

  platform::Profile& profile() { return profile_; }
  // Replaces the whole file (CR LF lines, as Windows programs wrote them).
  void SetText(const std::string& text) { testing_support::WriteTextFile(dir_ / "tolvan.ini", text); }
  std::string Text() const;

 private:
  testing_support::TempDir dir_;
  platform::Profile profile_;
};

inline std::string TestProfile::Text() const {
  std::string text;
  if (FILE* f = std::fopen(profile_.path().c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

}  // namespace tolvan
