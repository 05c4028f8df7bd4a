// The engine library and tolvan-libbuild as the dynamic loader sees them: no Qt and no
// D-Bus library among everything they load.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// What `ldd` lists for `file` (one line per library, transitive ones included).
std::string LoadedLibraries(const std::string& file) {
  std::string out;
  std::FILE* pipe = ::popen(("ldd '" + file + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(ShippedEngine, LoadsNoQtOrDbusLibrary) {
  for (const char* file : {ENGINE_LIBRARY_FILE, LIBBUILD_FILE}) {
    SCOPED_TRACE(file);
    const std::string libraries = LoadedLibraries(file);
    // The list is real only when the loader resolved the C library.
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libdbus"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libcorvash"), std::string::npos) << libraries;
  }
}

}  // namespace
