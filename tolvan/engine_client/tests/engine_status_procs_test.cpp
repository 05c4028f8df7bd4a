/*
 * Checks how each status procedure turns the engine's reports into user interface calls and a
 * reply. A test builds a report by hand, passes it to a procedure, and compares the log of the
 * recording hooks, including the order of calls, with the expected one. A reply of 1 to a cancel
 * query stops the engine's work. The structure index procedure remembers its progress window
 * between reports, so its tests have to forget that window before they start and when they end.
 */
#include "tolvan/engine_client/engine_status_procs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvan/engine_client/tests/recording_ui_hooks.h"

namespace tolvan {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The reply starts at 77, so a procedure that writes 0 can be told from one that leaves it alone.
// Copying one byte less than the field keeps the zero from the memset as terminator.
EngineStatus Report(int32_t kind, const char* text = "", int8_t percent = 0, intptr_t userValue = 0) {
  EngineStatus status;
  std::memset(&status, 0, sizeof status);
  status.kind = kind;
  std::strncpy(status.text, text, sizeof status.text - 1);
  status.percent = percent;
  status.userValue = userValue;
  status.reply = 77;  // whatever the engine left there
  return status;
}

TEST(DefaultEngineCallback, PumpsPaintShowsTextsAndNeverCancels) {
  RecordingUiHooks hooks;
  // The single byte E9 is an accented e in the engine's 8-bit text; the hook must receive it as
  // UTF-8.
  EngineStatus text = Report(kEngineStatusText, "Searching main library \xE9");
  DefaultEngineCallback(&text);
  EngineStatus cancel = Report(kEngineStatusCancelQuery);
  DefaultEngineCallback(&cancel);
  EngineStatus percent = Report(kEngineStatusPercent, "", 40);
  DefaultEngineCallback(&percent);
  // Kind 9 is unknown to the procedure: its text is not shown, but paint events are still pumped
  // and the reply is cleared.
  EngineStatus other = Report(9, "ignored");
  DefaultEngineCallback(&other);

  EXPECT_THAT(hooks.calls, ElementsAre("paint", "status:Searching main library \u00E9", "paint", "paint", "paint"));
  for (const EngineStatus* s : {&text, &cancel, &percent, &other}) EXPECT_EQ(s->reply, 0);
  // The hooks must be called with the mark for a running status procedure set, because that mark
  // is what refuses nested engine calls.
  EXPECT_FALSE(hooks.everOutsideStatusProcedure);
}

// No hooks are installed here and the user value is 0, so each procedure must cope without an
// interface and answer "not cancelled".
TEST(StatusProcedures, AnswerWithoutHooksAndWithoutWindow) {
  for (EngineStatusProc proc : {DefaultEngineCallback, ProgressEngineCallback, HomologSearchCallback,
                                ProgressTextEngineCallback, StructureIndexCallback}) {
    EngineStatus cancel = Report(kEngineStatusCancelQuery);
    proc(&cancel);
    EXPECT_EQ(cancel.reply, 0);
  }
  EngineStatus cancel = Report(kEngineStatusCancelQuery);
  NameListCallback(&cancel);
  EXPECT_EQ(cancel.reply, 0);
  // The structure index procedure has just run, and a window it may have remembered must not reach
  // the next test.
  ForgetStructureIndexProgressWindow();
}

TEST(StatusProcedures, TextIsNeverReadPastItsField) {
  RecordingUiHooks hooks;
  EngineStatus status = Report(kEngineStatusText);
  std::memset(status.text, 'x', sizeof status.text);  // no terminator
  // The percent gets a printable value, so a read that ran on into it would add a visible 'y' to
  // the text.
  status.percent = 'y';
  DefaultEngineCallback(&status);
  ASSERT_EQ(hooks.calls.size(), 2u);
  EXPECT_EQ(hooks.calls[1], "status:" + std::string(sizeof status.text, 'x'));
}

// ProgressEngineCallback and HomologSearchCallback answer alike.
class ProgressWindowCallbacks : public ::testing::TestWithParam<EngineStatusProc> {};

TEST_P(ProgressWindowCallbacks, TextCancelStateAndPosition) {
  RecordingUiHooks hooks;
  // Only window 42 is cancelled, so the reply for 43 shows that the user value selects the window.
  hooks.cancelled[42] = true;
  EngineStatusProc proc = GetParam();

  EngineStatus text = Report(kEngineStatusText, "Reading", 0, 42);
  proc(&text);
  EngineStatus cancel = Report(kEngineStatusCancelQuery, "", 0, 42);
  proc(&cancel);
  EngineStatus notCancelled = Report(kEngineStatusCancelQuery, "", 0, 43);
  proc(&notCancelled);
  // With window 0 the hooks are not asked at all; the expected log has no entry for this report.
  EngineStatus noWindow = Report(kEngineStatusCancelQuery, "", 0, 0);
  proc(&noWindow);
  EngineStatus percent = Report(kEngineStatusPercent, "", 37, 42);
  proc(&percent);
  // An unknown kind carrying 50 percent must not move the bar, unlike in the procedure that shows
  // progress text.
  EngineStatus other = Report(2, "x", 50, 42);
  proc(&other);

  EXPECT_THAT(hooks.calls, ElementsAre("status:Reading", "cancelled?42", "cancelled?43", "pos42:37"));
  EXPECT_EQ(text.reply, 0);
  EXPECT_EQ(cancel.reply, 1);
  EXPECT_EQ(notCancelled.reply, 0);
  EXPECT_EQ(noWindow.reply, 0);
  EXPECT_EQ(percent.reply, 0);
  EXPECT_EQ(other.reply, 0);
}

INSTANTIATE_TEST_SUITE_P(Both, ProgressWindowCallbacks,
                         ::testing::Values(ProgressEngineCallback, HomologSearchCallback));

TEST(ProgressTextEngineCallback, EveryReportMovesTheBar) {
  RecordingUiHooks hooks;
  hooks.cancelled[8] = true;
  EngineStatus text = Report(kEngineStatusText, "Pass 2", 10, 8);
  ProgressTextEngineCallback(&text);
  EngineStatus cancel = Report(kEngineStatusCancelQuery, "", 20, 8);
  ProgressTextEngineCallback(&cancel);
  EngineStatus percent = Report(kEngineStatusPercent, "", 30, 8);
  ProgressTextEngineCallback(&percent);
  EngineStatus other = Report(5, "", 40, 8);
  ProgressTextEngineCallback(&other);

  EXPECT_THAT(hooks.calls, ElementsAre("pos8:10", "line3-8:Pass 2", "pos8:20", "cancelled?8", "pos8:30", "pos8:40"));
  EXPECT_EQ(text.reply, 0);
  EXPECT_EQ(cancel.reply, 1);
  EXPECT_EQ(other.reply, 0);
}

// The hooks hand out window numbers from 500 upwards, so 500 and later 501 show how many windows
// were made. The second and later reports reuse the first window.
TEST(StructureIndexCallback, MakesItsWindowOnceOnTheFirstReportEvenACancelQuery) {
  RecordingUiHooks hooks;
  ForgetStructureIndexProgressWindow();
  hooks.cancelled[500] = false;

  EngineStatus cancel = Report(kEngineStatusCancelQuery);
  StructureIndexCallback(&cancel);
  EXPECT_EQ(StructureIndexProgressWindow(), 500);
  EngineStatus text = Report(kEngineStatusText, "mylib: 120 structures");
  StructureIndexCallback(&text);
  EngineStatus percent = Report(kEngineStatusPercent, "", 64);
  StructureIndexCallback(&percent);
  hooks.cancelled[500] = true;
  EngineStatus cancel2 = Report(kEngineStatusCancelQuery);
  StructureIndexCallback(&cancel2);

  EXPECT_THAT(hooks.calls, ElementsAre("create:Updating structures indexes:0..100:cancel", "cancelled?500",
                                       "status:mylib: 120 structures", "line3-500:mylib:", "pos500:64",
                                       "cancelled?500"));
  EXPECT_EQ(cancel.reply, 0);
  EXPECT_EQ(cancel2.reply, 1);

  // The caller closes the window after the command; the next command makes a new one.
  ForgetStructureIndexProgressWindow();
  // After the window is forgotten, any report makes a new one, here a percent report.
  EngineStatus again = Report(kEngineStatusPercent, "", 1);
  StructureIndexCallback(&again);
  EXPECT_EQ(StructureIndexProgressWindow(), 501);
  ForgetStructureIndexProgressWindow();
}

// The first 8 characters of a text are a prefix and are cut off: "NAMES:  Reading names" becomes
// "Reading names". "ABC" is shorter than the prefix and must give an empty text instead of a read
// past its end. Key events are pumped on every report, before anything else.
TEST(NameListCallback, KeepsTypingAliveAndCancelsOnAModifiedEdit) {
  RecordingUiHooks hooks;
  hooks.modified[9] = true;
  EngineStatus text = Report(kEngineStatusText, "NAMES:  Reading names", 0, 9);
  NameListCallback(&text);
  EngineStatus shortText = Report(kEngineStatusText, "ABC", 0, 9);
  NameListCallback(&shortText);
  EngineStatus cancel = Report(kEngineStatusCancelQuery, "", 0, 9);
  NameListCallback(&cancel);
  EngineStatus percent = Report(kEngineStatusPercent, "", 50, 9);
  NameListCallback(&percent);
  // An edit that is no longer modified means the list being read is still wanted, so the query
  // must not be cancelled.
  hooks.modified[9] = false;
  EngineStatus notModified = Report(kEngineStatusCancelQuery, "", 0, 9);
  NameListCallback(&notModified);

  EXPECT_THAT(hooks.calls, ElementsAre("keys9", "status:Reading names", "keys9", "status:", "keys9", "modified?9",
                                       "keys9", "keys9", "modified?9"));
  EXPECT_EQ(cancel.reply, 1);
  EXPECT_EQ(notModified.reply, 0);
  // The reply is written only for cancel queries.
  EXPECT_EQ(text.reply, 77);
  EXPECT_EQ(percent.reply, 77);
}

}  // namespace

}  // namespace tolvan
