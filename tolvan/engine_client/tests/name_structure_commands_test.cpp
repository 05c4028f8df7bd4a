// The names-list and structure commands against the recording engine.

#include <gtest/gtest.h>

#include <cstring>

#include "tolvan/engine_client/engine_name_commands.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/testing/recording_engine.h"
#include "tolvan/engine_client/tests/recording_ui_hooks.h"

namespace tolvan {

namespace {

// Each test scripts the engine's answers with On or Fail, calls a command wrapper, then inspects
// the request through Sent, whose index counts the sendings of that one command from 0. A handler
// returning 0 means success and -1 failure; commands without a script succeed.
class Commands : public ::testing::Test {
 protected:
  RecordingEngine engine;
  EngineRequestPtr request = MakeEngineRequest();
};

StructureLocator Loc(int32_t id, uint8_t source, int8_t index) { return StructureLocator{id, source, index}; }

bool SameLocator(const StructureLocator& a, const StructureLocator& b) {
  return a.id == b.id && a.source == b.source && a.index == b.index;
}

}  // namespace

// The two outputs follow different rules: the key is handed back whatever the engine returns,
// while the caller's text is replaced only on success.
TEST_F(Commands, NameKeyIsReturnedEvenOnFailure) {
  engine.On(ENGINE_MAKE_NAME_KEY, [](EngineRequest& r) {
    EXPECT_EQ(Val(r.slotSize), 19);
    std::memset(r.textBuffer, 'K', 19);  // a full key, as long as the slot
    std::strcpy(r.text, "BENZENE, 1-METHYL-");
    return 0;
  });
  std::string text = "Benzène, 1-methyl-", key;
  ASSERT_TRUE(EngineMakeNameKey(*request, text, false, key));
  // The handler wrote 19 characters and no terminator, so the key has to be cut at the slot size,
  // not at a null byte.
  EXPECT_EQ(key, std::string(19, 'K'));
  EXPECT_EQ(text, "BENZENE, 1-METHYL-");
  // The bool argument is inverted on its way to the engine: false is sent as option 1, and true,
  // in the second call below, as 0.
  EXPECT_EQ(Val(engine.Sent(ENGINE_MAKE_NAME_KEY).option), 1);
  EXPECT_STREQ(engine.Sent(ENGINE_MAKE_NAME_KEY).text, "Benz\xE8ne, 1-methyl-");  // Windows-1252

  engine.On(ENGINE_MAKE_NAME_KEY, [](EngineRequest& r) {
    std::strcpy(r.textBuffer, "ABC");
    return -1;
  });
  text = "x";
  EXPECT_FALSE(EngineMakeNameKey(*request, text, true, key));
  EXPECT_EQ(key, "ABC");
  EXPECT_EQ(text, "x");
  EXPECT_EQ(Val(engine.Sent(ENGINE_MAKE_NAME_KEY, 1).option), 0);
}

TEST_F(Commands, NamesPagesFieldsAndACountBeyondThePage) {
  const auto answer = [](EngineRequest& r) {
    for (int i = 0; i < r.maxHits; ++i) {
      // Names lie in fixed slots of 180 bytes, so entry 3 starts at byte 540 and is found without
      // scanning the earlier names.
      std::snprintf(r.textBuffer + 180 * i, 180, "Name %d", i);
      r.values1[i] = 100 + i;
      r.values2[i] = 7 + i;
    }
    // With four entries asked for, only slots 0 to 3 are filled. Believing this count would read
    // far past them, so the page must be cut to the size requested.
    r.hitCount = 1000;  // more than the page holds
    r.position.intValue = 4711;
    return 0;
  };
  engine.On(ENGINE_NAMES_PAGE_FROM_TEXT, answer);
  engine.On(ENGINE_NAMES_PAGE_FROM_POSITION, answer);
  std::vector<NameEntry> entries;
  int32_t position = 0;
  ASSERT_TRUE(EngineNamesPageFromText(*request, 4, 2, kSelectionKindUser, "benz", true, entries, position, 88));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(Val(entries[3].name), "Name 3");
  // The identifier comes from values1 and the list place from values2: entry 3 has 100 + 3 = 103
  // and 7 + 3 = 10.
  EXPECT_EQ(Val(entries[3].id), 103);
  EXPECT_EQ(Val(entries[3].listIndex), 10);
  EXPECT_EQ(position, 4711);
  const EngineRequest& sent = engine.Sent(ENGINE_NAMES_PAGE_FROM_TEXT);
  EXPECT_STREQ(sent.text, "benz");
  EXPECT_EQ(Val(sent.slotSize), 180);
  EXPECT_EQ(Val(sent.maxHits), 4);
  // The flag is inverted here too: true goes out as 0, and false in the call by position as 1.
  EXPECT_EQ(Val(sent.option), 0);
  EXPECT_EQ(Val(sent.userValue.handle), 88);
  EXPECT_EQ(Val(sent.selection.positions[0]), 2);

  entries.clear();
  ASSERT_TRUE(EngineNamesPageFromPosition(*request, 3, 2, kSelectionKindUser, 250, false, entries, position));
  EXPECT_EQ(entries.size(), 3u);
  // A position travels in the same text field as typed text; the leading carriage return marks the
  // digits as a position.
  EXPECT_STREQ(engine.Sent(ENGINE_NAMES_PAGE_FROM_POSITION).text, "\r250");
  EXPECT_EQ(Val(engine.Sent(ENGINE_NAMES_PAGE_FROM_POSITION).option), 1);
}

TEST_F(Commands, StructureListSplitsNameAndCommentAndTrustsNoCount) {
  RecordingUiHooks hooks;
  engine.On(ENGINE_LIST_STRUCTURES, [](EngineRequest& r) {
    // The slot size is sent negative for this command, while the buffer size uses its magnitude:
    // three entries need 3 * 162 = 486 bytes.
    EXPECT_EQ(Val(r.slotSize), -162);
    EXPECT_EQ(Val(r.bufferSize), r.hitCapacity * 162);
    // The carriage return separates name from comment, and blanks and tabs at the end of either
    // part must be trimmed. The second slot has no carriage return and so yields an empty comment.
    std::strcpy(r.textBuffer, "Benzene  \rfrom the MOL file \t");
    std::strcpy(r.textBuffer + 162, "Toluene ");
    std::memset(r.textBuffer + 324, 'z', 162);  // a full slot: no terminator
    for (int i = 0; i < 3; ++i) {
      r.structureHits[i] = StructureLocator{i + 1, 28, 2};
      r.values1[i] = 10 * i;
    }
    r.hitCount = 99;
    r.position.intValue = 30;
    return 0;
  });
  // The list starts with one stale entry; ending with exactly three shows that the call replaces
  // the contents instead of appending.
  std::vector<StructureListEntry> entries{StructureListEntry{}};
  // Goes in and out: 12 is sent to the engine and its answer, 30, comes back in the same variable.
  int32_t position = 12;
  const std::string text = "ben";
  // The engine claims 99 hits, but both the result and the list are limited to the capacity of 3.
  EXPECT_EQ(EngineListStructures(entries, 3, *request, &text, position), 3);
  EXPECT_EQ(Val(engine.Sent(ENGINE_LIST_STRUCTURES).position.intValue), 12);
  EXPECT_STREQ(engine.Sent(ENGINE_LIST_STRUCTURES).text, "ben");
  EXPECT_EQ(position, 30);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Val(entries[0].name), "Benzene");
  EXPECT_EQ(Val(entries[0].comment), "from the MOL file");
  EXPECT_EQ(Val(entries[1].name), "Toluene");
  EXPECT_EQ(Val(entries[1].comment), "");
  // The third slot is full, so its name must stop at 162 bytes, the slot's end.
  EXPECT_EQ(Val(entries[2].name), std::string(162, 'z'));
  EXPECT_EQ(Val(entries[2].value), 20);
  EXPECT_TRUE(SameLocator(entries[2].locator, Loc(3, 28, 2)));
  EXPECT_EQ(hooks.calls.back(), "status:");  // the status text is cleared
}

TEST_F(Commands, StructureTitlesAndTheTextsOfCommand45) {
  // An empty title and comment give no text at all, not a pair of quotes. The carriage return
  // appears only when there is a comment, and it stays even if the title is empty, so the comment
  // cannot be taken for a title.
  EXPECT_EQ(QuoteStructureTitle("", ""), "");
  EXPECT_EQ(QuoteStructureTitle("Benzene", ""), "\"Benzene\"");
  EXPECT_EQ(QuoteStructureTitle("Benzene", "ring"), "\"Benzene\rring\"");
  EXPECT_EQ(QuoteStructureTitle("", "ring"), "\"\rring\"");

  // The engine answers in the same three locator fields that carried the input, and the wrappers
  // copy them back to the caller's locator.
  engine.On(ENGINE_WRITE_STRUCTURE, [](EngineRequest& r) {
    r.structureId = 900;
    r.structureSource = 63;
    r.structureIndex = -101;
    return 0;
  });
  EngineFileHandle handle{};
  StructureLocator loc = Loc(5, kStructureSourceFileItem, 0);
  ASSERT_TRUE(EngineStoreStructure(*request, &handle, "", "", loc));
  // Storing through a file handle passes the handle in aux and sends no path; without title and
  // comment the text is "-1".
  EXPECT_STREQ(engine.Sent(ENGINE_WRITE_STRUCTURE).text, "-1");
  EXPECT_EQ(Val(engine.Sent(ENGINE_WRITE_STRUCTURE).aux), &handle);
  // Still 5 although the handler wrote 900, because Sent shows the request as it was before the
  // answer.
  EXPECT_EQ(Val(engine.Sent(ENGINE_WRITE_STRUCTURE).structureId), 5);
  EXPECT_TRUE(SameLocator(loc, Loc(900, 63, -101)));

  loc = Loc(5, kStructureSourceFileItem, 0);
  ASSERT_TRUE(EngineWriteStructureByLocator(*request, "/tmp/out.mol", "Benzene", "", loc));
  // The quoted path and the quoted title follow each other with nothing between them, and aux is
  // null because the path names the target.
  EXPECT_STREQ(engine.Sent(ENGINE_WRITE_STRUCTURE, 1).text, "\"/tmp/out.mol\"\"Benzene\"");
  EXPECT_EQ(Val(engine.Sent(ENGINE_WRITE_STRUCTURE, 1).aux), nullptr);

  StructureRecord record{};
  StructureLocator out{};
  ASSERT_TRUE(EngineWriteStructureRecord(*request, record, "/tmp/r.mol", "", "", out));
  // A structure given as a record has no locator to send, so source 'A' marks it and the structure
  // pointer carries it. The locator that the engine answers is returned in the last argument.
  EXPECT_EQ(Val(engine.Sent(ENGINE_WRITE_STRUCTURE, 2).structureSource), 'A');
  EXPECT_EQ(Val(engine.Sent(ENGINE_WRITE_STRUCTURE, 2).structure), &record);
  EXPECT_EQ(Val(out.id), 900);
}

// A text that is too long or cannot be converted must stop the call before anything is sent, since
// a shortened path could name another file. Each function reports this with its ordinary failure
// value: null, 0 or false.
TEST_F(Commands, PathsThatDoNotFitAreRefusedBeforeTheEngine) {
  const std::string longPath = "/data/" + std::string(520, 'a') + ".mol";
  // The path alone would fit: 508 bytes and 2 quotes make 510. The quoted title adds 9, and the
  // total of 519 is refused.
  const std::string nearlyFull = "/" + std::string(507, 'b');  // 508 bytes + 2 quotes + title
  const std::string notInCodePage = "/data/\xE6\x97\xA5.mol";     // a character Windows-1252 lacks
  StructureLocator loc = Loc(1, 28, 0);
  StructureRecord record{};
  EXPECT_EQ(EngineOpenMolFile(*request, longPath), nullptr);
  EXPECT_EQ(EngineOpenMolFile(*request, notInCodePage), nullptr);
  EXPECT_EQ(EngineStructureFromMolPath(*request, longPath, 1, nullptr, loc), 0);
  EXPECT_FALSE(EngineWriteStructureByLocator(*request, nearlyFull, "Benzene", "", loc));
  EXPECT_FALSE(EngineWriteStructureRecord(*request, record, notInCodePage, "", "", loc));
  EXPECT_FALSE(EngineStoreStructure(*request, nullptr, std::string(600, 'n'), "", loc));
  // No command was sent at all, and the refused calls left the caller's locator as it was.
  EXPECT_TRUE(engine.Codes().empty());
  EXPECT_TRUE(SameLocator(loc, Loc(1, 28, 0)));
  // A path that fits goes out whole.
  const std::string fits = "/" + std::string(510, 'c');
  EXPECT_NE(EngineOpenMolFile(*request, fits), nullptr);
  EXPECT_EQ(std::string(engine.Sent(ENGINE_OPEN_MOL_FILE).text), fits);
}

TEST_F(Commands, MolFileHandleAndStructureFromPath) {
  engine.On(ENGINE_OPEN_MOL_FILE, [](EngineRequest& r) {
    EXPECT_NE(Val(r.aux), nullptr);
    return 0;
  });
  auto handle = EngineOpenMolFile(*request, "/tmp/a.sdf");
  ASSERT_NE(handle, nullptr);
  // The engine gets the address of the caller's handle, and closing must pass that same address.
  EXPECT_EQ(Val(engine.Sent(ENGINE_OPEN_MOL_FILE).aux), handle.get());
  EngineCloseMolFile(*request, *handle);
  EXPECT_EQ(Val(engine.Sent(ENGINE_CLOSE_MOL_FILE).aux), handle.get());
  engine.Fail(ENGINE_OPEN_MOL_FILE, -1);
  EXPECT_EQ(EngineOpenMolFile(*request, "/tmp/a.sdf"), nullptr);

  engine.On(ENGINE_STRUCTURE_FROM_MOL_PATH, [](EngineRequest& r) {
    r.structureId = 17;
    r.structureSource = 64;
    r.structureIndex = 0;
    PositionAnswer(r) = 3;
    return 0;
  });
  StructureLocator loc{};
  EXPECT_EQ(EngineStructureFromMolPath(*request, "/tmp/a.sdf", 2, handle.get(), loc), 3);
  // The item number 2 goes out in structureId, the field in which the engine then answers with the
  // identifier 17. The return value 3 is taken from PositionAnswer.
  EXPECT_EQ(Val(engine.Sent(ENGINE_STRUCTURE_FROM_MOL_PATH).structureId), 2);
  EXPECT_TRUE(SameLocator(loc, Loc(17, 64, 0)));
}

TEST_F(Commands, LocatingNamingResettingAndPairs) {
  engine.On(ENGINE_LOCATE_STRUCTURE, [](EngineRequest& r) {
    r.structureId = 44;
    r.structureSource = 28;
    r.structureIndex = 3;
    r.position.intValue = 12;
    PositionAnswer(r) = 1;
    return 0;
  });
  StructureRecord record{};
  StructureLocator loc{};
  int32_t position = 0, answer = 0;
  // The three locating functions send the same command and differ in the selection kind; the user
  // library one also sends the library's position, here 3.
  ASSERT_TRUE(EngineLocateUserLibStructure(*request, "Benzene", 3, record, loc, position, answer));
  EXPECT_EQ(Val(engine.Sent(ENGINE_LOCATE_STRUCTURE).selection.kinds[0]), kSelectionKindUser);
  EXPECT_EQ(Val(engine.Sent(ENGINE_LOCATE_STRUCTURE).selection.positions[0]), 3);
  EXPECT_EQ(position, 12);
  EXPECT_EQ(answer, 1);
  ClearEngineRequest(*request);
  ASSERT_TRUE(EngineLocateTempStructure(*request, "x", record, loc, position, answer));
  EXPECT_EQ(Val(engine.Sent(ENGINE_LOCATE_STRUCTURE, 1).selection.kinds[0]), kSelectionKindTempStructures);
  ASSERT_TRUE(EngineLocateFileStructure(*request, "x", record, loc, position, answer));
  EXPECT_EQ(Val(engine.Sent(ENGINE_LOCATE_STRUCTURE, 2).selection.kinds[0]), kSelectionKindStructureFile);

  engine.On(ENGINE_GET_STRUCTURE_NAME, [](EngineRequest& r) {
    std::memset(r.textBuffer, 'N', 81);  // no terminator: read only up to the slot's end
    return 0;
  });
  EXPECT_EQ(EngineGetStructureName(*request, Loc(1, 28, 0)), std::string(81, 'N'));
  engine.Fail(ENGINE_GET_STRUCTURE_NAME, -1);
  EXPECT_EQ(EngineGetStructureName(*request, Loc(1, 28, 0)), "");

  // The order of the three resets is checked as well as their number, and two of them share source
  // 63 and differ only in the identifier, -1 and -2.
  EngineResetStructureSources(*request);
  ASSERT_EQ(engine.Count(ENGINE_RESET_STRUCTURE_SOURCE), 3);
  const StructureLocator want[] = {Loc(-1, 27, -1), Loc(-1, 63, -1), Loc(-2, 63, -1)};
  for (int i = 0; i < 3; ++i) {
    const EngineRequest& r = engine.Sent(ENGINE_RESET_STRUCTURE_SOURCE, i);
    EXPECT_TRUE(SameLocator(StructureLocator{r.structureId, r.structureSource, r.structureIndex}, want[i])) << i;
  }

  engine.On(ENGINE_RESOLVE_STRUCTURE, [](EngineRequest& r) {
    r.structureId = 600;
    r.structureSource = 28;
    // Index 9 makes the call fail after the handler has already overwritten identifier and source,
    // so a wrapper that copied the answer before checking the result would be caught.
    return r.structureIndex == 9 ? -1 : 0;
  });
  loc = Loc(5, 63, 1);
  ASSERT_TRUE(EngineResolveStructureLocator(*request, loc));
  EXPECT_TRUE(SameLocator(loc, Loc(600, 28, 1)));
  loc = Loc(5, 63, 9);
  EXPECT_FALSE(EngineResolveStructureLocator(*request, loc));
  EXPECT_TRUE(SameLocator(loc, Loc(5, 63, 9)));  // replaced only on success

  // A negative first argument is refused without asking the engine, while 0 is valid. The CAS
  // number is sent as decimal text without hyphens.
  EXPECT_FALSE(EngineFindStructureByCas(-1, *request, loc, 71432));
  EXPECT_EQ(engine.Count(ENGINE_FIND_STRUCTURE_BY_CAS), 0);
  EXPECT_TRUE(EngineFindStructureByCas(0, *request, loc, 71432));
  EXPECT_STREQ(engine.Sent(ENGINE_FIND_STRUCTURE_BY_CAS).text, "71432");
  EXPECT_EQ(Val(engine.Sent(ENGINE_FIND_STRUCTURE_BY_CAS).selection.kinds[0]), kSelectionKindMain);

  engine.On(ENGINE_READ_STRUCTURE_PAIR, [](EngineRequest& r) {
    EXPECT_EQ(Val(r.bufferSize), 256);
    std::strcpy(r.textBuffer2, "pair");
    r.userValue.intValue = 6;
    r.option = 1;
    return 0;
  });
  std::array<StructureRecord, 2> pair{};
  std::string text;
  int32_t value = 0;
  // The engine's option of 1 comes back as 2, while 0 is the result of a failed call.
  EXPECT_EQ(EngineReadStructurePair(value, *request, pair, Loc(1, 28, 0), text), 2);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(text, "pair");
  engine.Fail(ENGINE_READ_STRUCTURE_PAIR, -1);
  EXPECT_EQ(EngineReadStructurePair(value, *request, pair, Loc(1, 28, 0), text), 0);

  engine.On(ENGINE_PROCESS_STRUCTURE, [](EngineRequest& r) {
    EXPECT_EQ(Val(r.option), 16);
    EXPECT_EQ(Val(r.bufferSize), 128);
    std::strcpy(r.textBuffer, "C6H6");
    return 0;
  });
  EXPECT_EQ(EngineStructureFormula(*request, record), "C6H6");
}

TEST(ReplaceTabs, CountsWhatItReplaced) {
  std::string text = "a\tb\t\tc";
  // Tabs are replaced one for one and runs are not merged, so the text keeps its length and the
  // two adjacent tabs become two blanks.
  EXPECT_EQ(ReplaceTabsWithBlanks(text), 3);
  EXPECT_EQ(text, "a b  c");
}

}  // namespace tolvan
