// The names list against a plain reading of MassBank's EI file: every name once, in the
// order of its letters-and-digits (or letters-only) key, typed prefixes landing on the first
// name that starts with them; pages, moves, the names files of a user library, sort keys,
// and clean refusals of bad requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/tests/engine_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan32::testing {
namespace {

// Names come back in fixed-width slots, slot i starting at byte i * 180 of the page buffer. One
// byte of each slot goes to the terminator, which is why the paging test cuts its expected names
// to kSlot - 1 bytes.
constexpr int kSlot = 180;
constexpr int kLettersOnly = 0;       // option of the client's alpha mode
constexpr int kLettersAndDigits = 1;  // option of its alphanumeric mode

// The key a name sorts by, written out plainly: upper-case ASCII letters (and digits), and
// the Windows-1252 letters from 0xC0 with their upper-case forms.
std::string OracleKey(const std::string& name, bool lettersOnly) {
  // Characters that are neither letters nor wanted digits add nothing, so "Benzene, 1-methyl-"
  // gives BENZENE1METHYL, or BENZENEMETHYL with lettersOnly. A name without letters, such as
  // "1,2,3-", gives an empty letters-only key, which sorts before all others.
  std::string k;
  for (unsigned char c : name) {
    if (c < 0x80) {
      // c is unsigned, as std::isalpha and std::toupper need: a negative char would be undefined
      // there.
      if (std::isalpha(c)) k.push_back(static_cast<char>(std::toupper(c)));
      else if (!lettersOnly && std::isdigit(c)) k.push_back(static_cast<char>(c));
    } else if (c >= 0xC0 && c != 0xD7 && c != 0xF7) {
      // In Windows-1252 the lower-case letters lie 0x20 above their capitals, so 0xE1 becomes
      // 0xC1. 0xFF keeps its value, because 0xFF - 0x20 is 0xDF, a different letter. 0xD7 and 0xF7
      // are the multiplication and division signs and were left out above.
      k.push_back(static_cast<char>(c >= 0xE0 && c != 0xFF ? c - 0x20 : c));
    }
  }
  return k;
}

// The "Name:" lines of an MSP file, as the library keeps names (Windows-1252, without
// blanks at either end).
std::vector<std::string> MspNames(const std::filesystem::path& file) {
  std::vector<std::string> names;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can match at the start of the line alone, so this is a "starts with"
    // test that does not search the rest of the line.
    if (line.rfind("Name:", 0) != 0) continue;
    const std::string name = platform::Utf8ToCp1252Lossy(line.substr(5));
    const size_t first = name.find_first_not_of(" \t\r"), last = name.find_last_not_of(" \t\r");
    // For "Name: Benzene\r" the text after the colon has first = 1 and last = 7, which gives the 7
    // characters of "Benzene". A blank name is kept as an empty string, so it still counts as an
    // entry the list must show.
    names.push_back(first == std::string::npos ? std::string() : name.substr(first, last - first + 1));
  }
  return names;
}

// One row of a page, put together from three parallel buffers: the slot text, the ID number from
// values1 and the place in the whole ordered list from values2.
struct Entry {
  std::string name;
  int32_t id = 0;
  int32_t place = 0;
};

// What one request gave back. position is the place in the whole list of the page's first name,
// not an index into entries.
struct Page {
  int32_t result = 0;
  int32_t position = -1;
  std::vector<Entry> entries;
};

// One names page through the engine, as the client asks for it.
Page Fetch(int32_t code, int library, int option, const std::string& text, int capacity,
           uint8_t kind = kSelectionKindMain) {
  // The buffers start with values that stand out: a name has to bring its own terminator, since
  // the 'x' fill holds none, and an ID or place the engine did not fill in stays at -7.
  std::vector<char> names(static_cast<size_t>(capacity) * kSlot, 'x');
  std::vector<int32_t> ids(capacity, -7), places(capacity, -7);
  Request r(code);
  r.At(library, kind);
  std::snprintf(r.r.text, sizeof r.r.text, "%s", text.c_str());
  r.r.option = option;
  r.r.slotSize = kSlot;
  r.r.maxHits = capacity;
  r.r.textBuffer = names.data();
  r.r.values1 = ids.data();
  r.r.values2 = places.data();
  Page page;
  page.result = r.Call();
  page.position = r.r.position.intValue;
  for (int i = 0; i < r.r.hitCount; ++i) {
    const char* slot = names.data() + static_cast<size_t>(i) * kSlot;
    // strnlen stops at the slot's end, so an unterminated name comes back as 180 characters and
    // does not run on into the next slot.
    page.entries.push_back({std::string(slot, strnlen(slot, kSlot)), ids[i], places[i]});
  }
  return page;
}

// The text is either a typed prefix or, when it begins with "\r", a place in the list: "\r0" asks
// for the page that starts at the first name.
Page FromText(int library, int option, const std::string& text, int capacity = 128) {
  return Fetch(ENGINE_NAMES_PAGE_FROM_TEXT, library, option, text, capacity);
}
// The offset counts from the start of the page fetched last, which the engine remembers between
// requests. A Move therefore depends on the FromText or Move before it, and a request slipped in
// between changes its result.
Page Move(int library, int option, int offset, int capacity = 128) {
  return Fetch(ENGINE_NAMES_PAGE_FROM_POSITION, library, option, "\r" + std::to_string(offset), capacity);
}

class NamesListTest : public EngineTest {
 protected:
  // Runs once for the suite, so the tests share one library on disk. Without ei.msp it returns
  // early with folder_ still null, which SetUp takes as the sign that there is no data. The
  // expected names are read by MspNames and not from the library, so that the two sides stay
  // independent.
  static void SetUpTestSuite() {
    const auto ei = ::testing_support::MassbankFile("ei.msp");
    if (!ei) return;
    folder_ = new ::testing_support::TempDir;
    mspNames_ = new std::vector<std::string>(MspNames(*ei));
    std::unique_ptr<LibraryWriter> writer;
    std::string error;
    ASSERT_EQ(LibraryWriter::Create(folder_->path() / "ei", LibraryKind::kMain, &writer, &error), kEngineOk) << error;
    // Written as read: all of ei.msp held as stored spectra would take some 100 MB.
    MspSampleReader reader(*ei);
    ASSERT_TRUE(reader.IsOpen()) << "cannot read " << ei->string();
    StoredSpectrum s;
    while (reader.Next(s)) ASSERT_EQ(writer->Add(s), kEngineOk);
    ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  }
  static void TearDownTestSuite() {
    delete folder_;
    delete mspNames_;
    // Nulled so that a later look at these statics finds "no data" and not a dangling pointer.
    folder_ = nullptr;
    mspNames_ = nullptr;
  }
  // The library is built once but registered anew for each test, after the base fixture's own
  // set-up. The tests then address it as library 0.
  void SetUp() override {
    EngineTest::SetUp();
    if (!folder_) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    ASSERT_EQ(Register({folder_->path() / "ei"}), kEngineOk);
  }

  // The whole list in one order, paged forwards by `step` with pages of `capacity`.
  std::vector<Entry> PageForwards(int option, int step, int capacity) {
    std::vector<Entry> all;
    Page page = FromText(0, option, "\r0", capacity);
    for (;;) {
      EXPECT_EQ(page.result, kEngineOk);
      EXPECT_EQ(page.position, static_cast<int32_t>(all.size()));
      // A function that returns a value cannot use ASSERT_*, so the failure is recorded above and
      // the loop left here. Going on would add names at wrong places.
      if (page.result != kEngineOk || page.position != static_cast<int32_t>(all.size())) return all;
      const bool last = static_cast<int>(page.entries.size()) < capacity;
      // step must not exceed capacity. With step 37 and pages of 128, the first 37 entries are
      // taken and the other 91 are fetched again by the next page. A page shorter than capacity
      // ends the list, so it is taken whole.
      const size_t take = last ? page.entries.size() : static_cast<size_t>(step);
      all.insert(all.end(), page.entries.begin(), page.entries.begin() + static_cast<long>(take));
      if (last) return all;
      page = Move(0, option, step, capacity);
    }
  }

  static ::testing_support::TempDir* folder_;
  static std::vector<std::string>* mspNames_;
};
::testing_support::TempDir* NamesListTest::folder_ = nullptr;
std::vector<std::string>* NamesListTest::mspNames_ = nullptr;

// Step 128 lays pages end to end, while step 37 makes them overlap. Both have to give the same
// complete list in either order.
TEST_F(NamesListTest, PagingForwardsListsEveryNameOfTheFileOnceInKeyOrder) {
  // A page slot holds 179 bytes of a name.
  std::vector<std::string> expected = *mspNames_;
  for (auto& name : expected) name = name.substr(0, kSlot - 1);
  // Sorted by plain bytes and not by key, because set_difference below needs both sides in the
  // same order.
  std::sort(expected.begin(), expected.end());
  for (const int option : {kLettersOnly, kLettersAndDigits}) {
    for (const int step : {128, 37}) {
      SCOPED_TRACE("option " + std::to_string(option) + ", step " + std::to_string(step));
      const std::vector<Entry> all = PageForwards(option, step, 128);
      ASSERT_EQ(all.size(), expected.size());
      std::vector<std::string> names;
      for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].place, static_cast<int32_t>(i));
        if (i > 0) {
          // Equal keys are allowed, as different names can share one: 1-butanol and 2-butanol are
          // both BUTANOL in the letters-only order.
          EXPECT_LE(OracleKey(all[i - 1].name, option == kLettersOnly), OracleKey(all[i].name, option == kLettersOnly))
              << all[i - 1].name << " before " << all[i].name;
        }
        names.push_back(all[i].name);
      }
      std::sort(names.begin(), names.end());
      // Every name of the file, each once.
      std::vector<std::string> missing, extra;
      // set_difference counts repeats: a name that stands twice in the file but once in the list
      // is reported as missing.
      std::set_difference(expected.begin(), expected.end(), names.begin(), names.end(), std::back_inserter(missing));
      std::set_difference(names.begin(), names.end(), expected.begin(), expected.end(), std::back_inserter(extra));
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // vector.
      EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first: " << missing.front();
      EXPECT_TRUE(extra.empty()) << extra.size() << " not in the file, the first: " << extra.front();
      std::vector<int32_t> ids;
      for (const auto& e : all) ids.push_back(e.id);
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an ID number listed twice";
    }
  }
}

TEST_F(NamesListTest, PagingBackwardsVisitsEveryPlaceOnceAndStopsAtTheStart) {
  const std::vector<Entry> forwards = PageForwards(kLettersAndDigits, 128, 128);
  const int32_t count = static_cast<int32_t>(forwards.size());
  // Guards against a sample so small that going backwards would need just a few pages.
  ASSERT_GT(count, 1000);
  for (const int step : {128, 50}) {
    Page page = FromText(0, kLettersAndDigits, "\r" + std::to_string(count));
    ASSERT_EQ(page.result, kEngineOk);
    EXPECT_TRUE(page.entries.empty());  // the place after the last name
    std::vector<int> visits(count, 0);
    int32_t previous = count;
    while (previous > 0) {
      page = Move(0, kLettersAndDigits, -step);
      ASSERT_EQ(page.result, kEngineOk);
      // The last move is cut short at the start: from place 30 with step 50 the page begins at 0,
      // not at -20.
      ASSERT_EQ(page.position, std::max(previous - step, 0));
      ASSERT_FALSE(page.entries.empty());
      // Pages hold up to 128 names, so with step 50 they run on into places already seen. Stopping
      // at previous counts just the new ones, which lets the final check demand exactly one visit
      // each.
      for (int32_t p = page.position; p < previous; ++p) {
        const Entry& e = page.entries[static_cast<size_t>(p - page.position)];
        EXPECT_EQ(e.place, p);
        EXPECT_EQ(e.id, forwards[static_cast<size_t>(p)].id);
        ++visits[static_cast<size_t>(p)];
      }
      previous = page.position;
    }
    EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), count) << "step " << step;
    // A move beyond either end stops there.
    EXPECT_EQ(Move(0, kLettersAndDigits, -5).position, 0);
    // A move stops on the last name, count - 1, although a place given as text may be count
    // itself, as at the top of the loop.
    EXPECT_EQ(Move(0, kLettersAndDigits, count + 100).position, count - 1);
  }
}

TEST_F(NamesListTest, TypingAnyPrefixOfANameLandsOnTheFirstNameWithThatPrefix) {
  for (const int option : {kLettersOnly, kLettersAndDigits}) {
    const bool letters = option == kLettersOnly;
    const std::vector<Entry> all = PageForwards(option, 128, 128);
    ASSERT_FALSE(all.empty());
    std::vector<std::string> keys;
    for (const auto& e : all) keys.push_back(OracleKey(e.name, letters));
    for (size_t i = 0; i < all.size(); i += 3) {
      const std::string& name = all[i].name;
      // One character, half the name and the whole name. For a one-character name the half is
      // empty.
      for (const size_t length : {size_t{1}, name.size() / 2, name.size()}) {
        const std::string typed = name.substr(0, length);
        const Page page = FromText(0, option, typed, 4);
        ASSERT_EQ(page.result, kEngineOk) << typed;
        ASSERT_FALSE(page.entries.empty()) << typed;
        const int32_t at = page.position;
        // The typed text can have an empty key, such as "1" in the letters-only order. Each name
        // matches that, and as no key sorts below an empty one, the checks then accept place 0
        // alone.
        const std::string typedKey = OracleKey(typed, letters);
        // On a name that starts with the typed key, at or before the name typed, and after
        // every name whose key sorts below it.
        EXPECT_EQ(keys[static_cast<size_t>(at)].compare(0, typedKey.size(), typedKey), 0) << typed;
        EXPECT_LE(at, static_cast<int32_t>(i)) << typed;
        if (at > 0) {
          EXPECT_LT(keys[static_cast<size_t>(at) - 1], typedKey) << typed;
        }
        // A key sorts before longer keys that begin with it, so a full name must land on its own
        // key, though perhaps on an earlier name that shares it.
        if (length == name.size()) {
          EXPECT_EQ(keys[static_cast<size_t>(at)], keys[i]) << typed;
        }
      }
    }
  }
}

TEST_F(NamesListTest, ANearEndPlaceGivesAShortPageAndTheCloseResetsTheMoves) {
  const Page first = FromText(0, kLettersAndDigits, "\r0");
  ASSERT_EQ(first.result, kEngineOk);
  const int32_t count = static_cast<int32_t>(PageForwards(kLettersAndDigits, 128, 128).size());
  const Page nearEnd = FromText(0, kLettersAndDigits, "\r" + std::to_string(count - 10));
  ASSERT_EQ(nearEnd.result, kEngineOk);
  EXPECT_EQ(nearEnd.entries.size(), 10u);
  // The client fills the page from 118 names earlier: a move counted from this page's start.
  const Page refilled = Move(0, kLettersAndDigits, 10 - 128);
  // The page before began at count - 10, and count - 10 + (10 - 128) is count - 128, which leaves
  // exactly 128 names to fill the page.
  EXPECT_EQ(refilled.position, count - 128);
  EXPECT_EQ(refilled.entries.size(), 128u);
  Request reset(ENGINE_NAMES_PAGE_FROM_TEXT);
  // maxHits of -1 asks for no page but clears the remembered start. Without that, the move by 3
  // below would count from count - 128.
  reset.r.maxHits = -1;
  EXPECT_EQ(reset.Call(), kEngineOk);
  EXPECT_EQ(Move(0, kLettersAndDigits, 3).position, 3);  // counted from the start again
}

TEST_F(NamesListTest, BadRequestsAreRefusedCleanly) {
  // Each row spoils one thing and keeps the rest valid, so a refusal can be traced to it. In "page
  // beyond its buffer", 8 slots of 180 bytes need 1440 bytes while the stated size is 1260.
  const struct {
    const char* what;
    int32_t code;
    const char* text;
    int option;
    int maxHits;
    int slot;
    int bufferSize;
    bool buffer;
    int library;
  } cases[] = {
      {"place beyond the list", ENGINE_NAMES_PAGE_FROM_TEXT, "\r99999999", 1, 8, kSlot, 0, true, 0},
      {"negative place", ENGINE_NAMES_PAGE_FROM_TEXT, "\r-1", 1, 8, kSlot, 0, true, 0},
      {"place not a number", ENGINE_NAMES_PAGE_FROM_TEXT, "\r12x", 1, 8, kSlot, 0, true, 0},
      {"move not a number", ENGINE_NAMES_PAGE_FROM_POSITION, "\rten", 1, 8, kSlot, 0, true, 0},
      {"move without its mark", ENGINE_NAMES_PAGE_FROM_POSITION, "10", 1, 8, kSlot, 0, true, 0},
      {"unknown order", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 2, 8, kSlot, 0, true, 0},
      {"no page", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 1, 0, kSlot, 0, true, 0},
      {"no slot", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 1, 8, 0, 0, true, 0},
      {"no buffer", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 1, 8, kSlot, 0, false, 0},
      {"page beyond its buffer", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 1, 8, kSlot, 7 * kSlot, true, 0},
      {"library not registered", ENGINE_NAMES_PAGE_FROM_TEXT, "Benz", 1, 8, kSlot, 0, true, 5},
  };
  for (const auto& c : cases) {
    // Filled with zeros, so that a first byte still 0 afterwards shows that no name was written
    // there.
    std::vector<char> names(8 * kSlot, 0);
    std::vector<int32_t> ids(8, 0);
    Request r(c.code);
    r.At(c.library, kSelectionKindMain);
    std::strcpy(r.r.text, c.text);
    r.r.option = c.option;
    r.r.maxHits = c.maxHits;
    r.r.slotSize = c.slot;
    r.r.bufferSize = c.bufferSize;
    r.r.textBuffer = c.buffer ? names.data() : nullptr;
    r.r.values1 = ids.data();
    // Any error code will do here. What matters is that the request fails, reports no hits and
    // leaves the start of the buffer alone.
    EXPECT_NE(r.Call(), kEngineOk) << c.what;
    EXPECT_EQ(Val(r.r.hitCount), 0) << c.what;
    EXPECT_EQ(names[0], 0) << c.what;
  }
}

TEST_F(EngineTest, UserLibraryNamesFilesAreBuiltKeptCurrentAndRebuiltWhenDamaged) {
  const auto spectra = Sample(40);
  if (spectra.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  // Only the first 30 spectra go in, so spectra[35], added later, is new to the library.
  const auto folder = BuildLibrary("mine", LibraryKind::kUser, {spectra.begin(), spectra.begin() + 30});
  ASSERT_EQ(Register({folder}), kEngineOk);
  Request build(ENGINE_BUILD_NAME_INDEX);
  build.At(0, kSelectionKindUser);
  ASSERT_EQ(build.Call(), kEngineOk);
  for (const char* file : {"alnumnam.inu", "alphanam.inu", "namesort.dbu"})
    EXPECT_TRUE(platform::FindFileNoCase(folder, file)) << file;

  auto names = [&] {
    // Empty text starts at the top of the list, and a capacity of 100 is enough for all 31 names
    // in one page.
    const Page page = Fetch(ENGINE_NAMES_PAGE_FROM_TEXT, 0, kLettersAndDigits, "", 100, kSelectionKindUser);
    EXPECT_EQ(page.result, kEngineOk);
    std::vector<std::string> out;
    for (const auto& e : page.entries) out.push_back(e.name);
    return out;
  };
  EXPECT_EQ(names().size(), 30u);
  // A spectrum added afterwards is in the next page asked for.
  Record added;
  FillRecord(spectra[35], added);
  ASSERT_EQ(Add(0, *added), kEngineOk);
  auto after = names();
  EXPECT_EQ(after.size(), 31u);
  EXPECT_NE(std::find(after.begin(), after.end(), spectra[35].name), after.end());
  // A damaged file is made again, not taken for the list; a new engine run reads it back.
  Request close(ENGINE_CLOSE);
  // The library has to be registered again after the engine is closed and reopened. The file is
  // cut while the library is not registered, so the next Register and page request meet it in that
  // state.
  close.Call();
  Request open(ENGINE_OPEN);
  ASSERT_EQ(open.Call(), kEngineOk);
  const auto alpha = *platform::FindFileNoCase(folder, "alphanam.inu");
  const auto size = std::filesystem::file_size(alpha);
  std::filesystem::resize_file(alpha, size / 2);
  ASSERT_EQ(Register({folder}), kEngineOk);
  const Page page = Fetch(ENGINE_NAMES_PAGE_FROM_TEXT, 0, kLettersOnly, "", 100, kSelectionKindUser);
  ASSERT_EQ(page.result, kEngineOk);
  EXPECT_EQ(page.entries.size(), 31u);
  // The old size was noted before the cut, so equality shows that the file on disk was written
  // again, and not just that the page was right.
  EXPECT_EQ(std::filesystem::file_size(alpha), size);
}

TEST_F(EngineTest, NameKeysAndDisplayNames) {
  // A null converted means that the display name is not checked for that row. The literal for the
  // 0xC1 key is split in two because the C of CAROT is a hex digit and would otherwise be read as
  // part of the escape.
  const struct {
    const char* name;
    int option;
    const char* key;
    const char* converted;
  } cases[] = {
      {"Benzene, 1-methyl-", kLettersOnly, "BENZENEMETHYL", "Benzene, 1-methyl-"},
      {"Benzene, 1-methyl-", kLettersAndDigits, "BENZENE1METHYL", "Benzene, 1-methyl-"},
      {"  2-Butanone\t ", kLettersAndDigits, "2BUTANONE", "2-Butanone"},
      {"Pentadecanoic acid, 14-methyl-, methyl ester", kLettersOnly, "PENTADECANOICACIDME", nullptr},
      {"\xE1-Carot\xE8ne", kLettersOnly, "\xC1" "CAROT\xC8NE", "\xE1-Carot\xE8ne"},
      {"1,2,3-", kLettersOnly, "", "1,2,3-"},
  };
  for (const auto& c : cases) {
    // slotSize counts key characters without the terminator here, hence 19 for a 20-byte buffer.
    // The pentadecanoic acid row shows the cut: its key ends after 19 letters, at
    // PENTADECANOICACIDME.
    char key[20];
    std::memset(key, 'x', sizeof key);
    Request r(ENGINE_MAKE_NAME_KEY);
    std::strcpy(r.r.text, c.name);
    r.r.option = c.option;
    r.r.textBuffer = key;
    r.r.slotSize = 19;
    ASSERT_EQ(r.Call(), kEngineOk) << c.name;
    EXPECT_STREQ(key, c.key) << c.name;
    if (c.converted) {
      // The request's own text is rewritten with the display name: blanks at the ends go, while
      // case and punctuation stay.
      EXPECT_STREQ(r.r.text, c.converted) << c.name;
    }
  }
  Request noBuffer(ENGINE_MAKE_NAME_KEY);
  std::strcpy(noBuffer.r.text, "Benzene");
  noBuffer.r.slotSize = 19;
  EXPECT_EQ(noBuffer.Call(), kEngineBadArgument);
  // The buffer and its size are valid here, so the unknown order 7 is what must be refused.
  Request badOrder(ENGINE_MAKE_NAME_KEY);
  char key[20] = {};
  badOrder.r.textBuffer = key;
  badOrder.r.slotSize = 19;
  badOrder.r.option = 7;
  EXPECT_EQ(badOrder.Call(), kEngineBadArgument);
}

}  // namespace
}  // namespace tolvan32::testing
