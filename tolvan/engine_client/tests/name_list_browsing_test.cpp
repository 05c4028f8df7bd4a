// Browsing a user library's names list through the connection against the real engine: the
// names files, pages by text and by place, scrolling, typing that restarts a fetch, and
// reading an entry's spectrum.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

constexpr int32_t kSpectra = 300;

std::string LettersAndDigits(const std::string& name) {
  std::string key;
  for (unsigned char c : name)
    if (std::isalnum(c)) key.push_back(static_cast<char>(std::toupper(c)));
  return key;
}

class NameListBrowsing : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    std::unique_ptr<tolvan32::LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(tolvan32::LibraryWriter::Create(libs_.path() / "mine", tolvan32::LibraryKind::kUser, &writer, &error),
              kEngineOk)
        << error;
    for (auto s : tolvan32::testing::ReadMspSample(*msp, kSpectra)) ASSERT_EQ(writer->Add(s), kEngineOk);
    ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
    InitSearchContext(context_);
    ASSERT_TRUE(context_.engineReady);
    context_.workFolder = work_.path();
    std::vector<std::string> failed;
    ASSERT_TRUE(context_.libraries.LoadFromFolder(work_.path(), libs_.path(), failed));
    ASSERT_TRUE(RegisterLibraries(context_).ok);
  }
  void TearDown() override { CloseSearchContext(context_); }

  std::vector<int32_t> Places() const {
    std::vector<int32_t> places;
    for (const auto& e : context_.nameList.page) places.push_back(e.listIndex);
    return places;
  }

  testing_support::TempDir libs_, work_;
  SearchContext context_;
};

TEST_F(NameListBrowsing, AUserLibraryIsBrowsableOnceItsNamesFilesExist) {
  EXPECT_FALSE(HasNameSearchFiles(context_, "mine"));
  EXPECT_FALSE(HasNameSearchFiles(context_, "nosuch"));
  ASSERT_TRUE(CreateNameSearchFiles("mine", context_, 0));
  EXPECT_TRUE(HasNameSearchFiles(context_, "mine"));
  EXPECT_FALSE(CreateNameSearchFiles("nosuch", context_, 0));
  EXPECT_FALSE(OpenNameList(context_, "nosuch", 1, ""));
  EXPECT_EQ(GetNameListCount(context_), 0);
}

TEST_F(NameListBrowsing, PagesByTextPlaceAndScrolling) {
  ASSERT_TRUE(CreateNameSearchFiles("mine", context_, 0));
  ASSERT_TRUE(OpenNameList(context_, "mine", 1, ""));
  ASSERT_EQ(GetNameListCount(context_), 128);
  EXPECT_EQ(Places().front(), 0);
  EXPECT_EQ(Places().back(), 127);

  // Ten names before the end, 128 wanted: the page is filled from 118 names earlier.
  ASSERT_TRUE(FetchNamesAtPosition(context_, kSpectra - 10, 128));
  ASSERT_EQ(GetNameListCount(context_), 128);
  EXPECT_EQ(Places().front(), kSpectra - 128);
  EXPECT_EQ(Places().back(), kSpectra - 1);

  // Scrolling back 40: the old first name is now at index 40 (the answer is one less).
  ASSERT_TRUE(FetchNamesAtPosition(context_, 100, 128));
  EXPECT_EQ(ScrollNameList(context_.nameList.pageCapacity + 1 - 40, context_), 39);
  EXPECT_EQ(Places().front(), 60);
  // Forward by 200: the old first name left the page.
  EXPECT_EQ(ScrollNameList(context_.nameList.pageCapacity + 1 + 200, context_), -1);
  EXPECT_EQ(Places().front(), 260);

  // Typed text lands on the first name with that beginning; the key is the engine's.
  const std::string name = GetNameListName(5, context_);
  ASSERT_FALSE(name.empty());
  ASSERT_TRUE(FetchNamesFromText(context_, name));
  EXPECT_EQ(LettersAndDigits(GetNameListName(0, context_)), LettersAndDigits(name));
  EXPECT_EQ(GetNameListKey(0, context_), LettersAndDigits(name).substr(0, 19));
  EXPECT_EQ(GetNameListName(500, context_), "");

  SpectrumRef spectrum;
  ASSERT_TRUE(ReadNameListSpectrum(0, context_, spectrum));
  EXPECT_EQ(spectrum->Name, GetNameListName(0, context_));
  EXPECT_FALSE(ReadNameListSpectrum(-1, context_, spectrum));
  EXPECT_FALSE(ReadNameListSpectrum(GetNameListCount(context_), context_, spectrum));
}

TEST_F(NameListBrowsing, TypingDuringAFetchEndsWithThePageOfTheLatestText) {
  ASSERT_TRUE(CreateNameSearchFiles("mine", context_, 0));
  ASSERT_TRUE(OpenNameList(context_, "mine", 1, ""));
  const std::string latest = GetNameListName(60, context_);
  ASSERT_FALSE(latest.empty());
  RecordingUiHooks hooks;
  const intptr_t edit = 77;
  hooks.modified[edit] = true;  // the user typed while the first text was looked up
  hooks.editTexts[edit] = latest;
  ASSERT_TRUE(FetchNamesFromText(context_, "zzzz", edit));
  EXPECT_FALSE(hooks.modified[edit]);
  EXPECT_EQ(LettersAndDigits(GetNameListName(0, context_)), LettersAndDigits(latest));
}

}  // namespace
}  // namespace tolvan
