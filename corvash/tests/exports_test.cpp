// The shared library as the programs load it.

#include <cxxabi.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "corvash/corvash_library_info.h"
#include "corvash/corvash_ui.h"

namespace {

TEST(CorvashExports, EveryExportIsVisibleAndNothingElse) {
  // A null name opens the running program itself, and lookups through it also search the libraries
  // loaded with it. The test program must therefore be linked with the library.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  for (const char* name : {"Progress_Create", "Progress_Close", "Progress_SetString", "Progress_SetRange",
                           "Progress_SetStep", "Progress_SetPos", "Progress_OffsetPos", "Progress_StepIt",
                           "Progress_IsCanceled", "GetLibraryInfo", "ReleaseLibraryInfo", "Ask3", "GetComment",
                           "DisplayWarning", "CreateSplash", "CloseSplash", "SetSplashText", "SelectDir", "GetWinINISection",
                           "GetSendToStrings", "DeleteHitListFiles", "InitMDLClipBoard", "IsMDLClipboardAvailable",
                           "GetMDLClipboardData", "SetMDLCTClipboardData", "GetClipboarText", "CmpWriteFileTime",
                           "SetSameFileTime", "CheckMZ", "PepLabel", "GetQualInd", "crc32", "RunUpBrenzik", "GetBrenzikProblem", "nQuitBrenzik",
                           "RunUpWendo", "RunUpIsotopCalculator", "RunUpBrenzikIsotopeCalculator"}) {
    // The lookup uses the plain name, so a function that lost its C linkage would be missing here
    // even though it still compiles.
    EXPECT_NE(dlsym(self, name), nullptr) << name;
  }
  // The library's own code stays inside it.
  for (const auto& [mangled, function] : {std::pair{"_ZN7corvash18ProgressClipOfKindEi", "corvash::ProgressClipOfKind(int)"},
                                          std::pair{"_ZN7corvash10DialogFontEv", "corvash::DialogFont()"}}) {
    // Demangling proves that the literal really spells the intended function. With a misspelt name
    // the lookup below would find nothing and the check would pass for the wrong reason.
    int status = -1;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(demangled, function);
    // The demangler allocates its result with malloc, so it is released with free.
    std::free(demangled);
    EXPECT_EQ(dlsym(self, mangled), nullptr) << function;
  }
  dlclose(self);
}

TEST(CorvashExports, WindowFunctionsWithoutAnApplicationAnswerZero) {
  // No QApplication in this program: nothing may be made or touched.
  EXPECT_EQ(Progress_Create(0, 1, nullptr, 0, 100, 1), nullptr);
  // The handle 1 points at no object, so it must be turned down without being dereferenced.
  EXPECT_EQ(Progress_SetPos(reinterpret_cast<CorvashWindow>(1), 5), 0);
  EXPECT_EQ(Progress_IsCanceled(nullptr), 0);
  EXPECT_EQ(Ask3(u"c", u"q", u"1", u"2", u"3"), 0);
  // Both calls below get this buffer; its text must be unchanged after they fail.
  char16_t buffer[8] = u"keep";
  EXPECT_EQ(GetComment(1, nullptr, buffer, 8), 0);
  EXPECT_EQ(SelectDir(u"c", nullptr, buffer, 8), 0);
  EXPECT_EQ(std::u16string(buffer), u"keep");
  // Here the answer is 1, not 0: a result of 0 stands for a checked "do not repeat" box, and
  // nobody has seen the box.
  EXPECT_EQ(DisplayWarning(u"/tmp/log", 1), 1);
  EXPECT_EQ(CreateSplash(nullptr, 0), nullptr);
  // These two return nothing; the check is that they come back without touching the handle.
  CloseSplash(reinterpret_cast<CorvashWindow>(1));
  SetSplashText(reinterpret_cast<CorvashWindow>(1), u"text");
}

}  // namespace
