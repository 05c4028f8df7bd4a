// The library list against the search engine: discovered libraries register with the texts
// the list makes, and a search type's selection names the library it means.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

// Status callback handed to the requests; it ignores every report, so the test judges by return
// codes and filled fields.
void NoStatus(EngineStatus*) {}

int32_t Send(EngineRequest& request, int32_t code) { return CallEngine(request, code); }

TEST(LibraryRegistrationWithEngine, DiscoveredLibrariesRegisterAndAreAddressedByIndex) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_FALSE(file.spectra.empty());
  testing_support::TempDir libs;
  testing_support::TempDir work;
  auto open = MakeEngineRequest(NoStatus);
  std::strcpy(open->text, "8192");
  ASSERT_EQ(Send(*open, ENGINE_OPEN), 0);

  for (const char* name : {"Zeta", "caf\xC3\xA9"}) {  // café: a Windows-1252 letter in the path
    auto create = MakeEngineRequest(NoStatus);
    // The engine takes folder names as Windows-1252 text, so the UTF-8 path is converted first:
    // the two bytes C3 A9 become the single byte E9.
    const std::string folder = platform::Utf8ToCp1252((libs / name).string()).value();
    // Strictly less, because the copy below brings no terminator and needs at least one byte left
    // after the name.
    ASSERT_LT(folder.size(), sizeof create->text);
    std::memcpy(create->text, folder.data(), folder.size());
    ASSERT_EQ(Send(*create, ENGINE_CREATE_LIBRARY), 0) << name;
  }

  LibraryList list;
  std::vector<std::string> failed;
  ASSERT_TRUE(list.LoadFromFolder(work.path(), libs.path(), failed));
  ASSERT_EQ(list.size(), 2);
  EXPECT_TRUE(failed.empty());
  // Zeta was created first, yet it loads second and in lower case. The indexes used from here on
  // rest on this order.
  EXPECT_EQ(list.record(0).name, "caf\xC3\xA9");
  EXPECT_EQ(list.record(1).name, "zeta");

  auto reg = MakeEngineRequest(NoStatus);
  // The selection points into the strings that texts owns, so texts has to stay alive until the
  // registration has been sent.
  const RegistrationTexts texts = list.FillRegistrationRequest(reg->selection, work.path());
  ASSERT_TRUE(texts.complete());
  ASSERT_EQ(Send(*reg, ENGINE_REGISTER_LIBRARIES), 0);
  Send(*reg, ENGINE_END_REGISTRATION);
  // The kinds are read back from the request after the engine has had it; a library reported there
  // as read-only would drop out of the writable list.
  for (int i = 0; i < list.size(); ++i) {
    if (reg->selection.kinds[i] == kSelectionKindReadOnly) list.MarkReadOnlyLibrary(i);
  }
  EXPECT_EQ(list.ListWritableUserLibraries(), (std::vector<std::string>{"caf\xC3\xA9", "zeta"}));

  // A spectrum added to the library chosen for a search type lands in that library.
  list.SetSelectionFromNames({"zeta"}, 3);
  auto add = MakeEngineRequest(NoStatus);
  EngineSpectrumRecord record{};
  ASSERT_EQ(SpectrumToEngineRecord(file.spectra.front(), record), kSpectrumRecordOk);
  add->record = &record;
  ASSERT_EQ(list.FillSelection(add->selection, 3), 1);
  ASSERT_EQ(Send(*add, ENGINE_ADD_SPECTRUM), 0);

  for (const auto& [name, expected] : {std::pair{"zeta", 1}, std::pair{"caf\xC3\xA9", 0}}) {
    list.SetSelectionFromNames({name}, 3);
    auto count = MakeEngineRequest(NoStatus);
    // Starts at -1 so that a count the engine never wrote cannot pass for the 0 expected of the
    // second library.
    int32_t spectra = -1;
    count->intOut = &spectra;
    ASSERT_EQ(list.FillSelection(count->selection, 3), 1);
    EXPECT_EQ(Send(*count, ENGINE_COUNT_SPECTRA), 0) << name;
    EXPECT_EQ(spectra, expected) << name;
  }

  auto close = MakeEngineRequest(NoStatus);
  Send(*close, ENGINE_CLOSE);
}

}  // namespace

}  // namespace tolvan
