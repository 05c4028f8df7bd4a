/*
 * Checks how a message number becomes a shown or logged message and, for fatal ones, a program
 * exit status. ShowMessage composes the catalogue text with its arguments, passes a request to the
 * current sink and returns a result; the tests install a recording, logging or holding sink to see
 * what arrives. The installed sink and the pending fatal status outlive a single call, so tests
 * that change them must put them back.
 */
#include "tolvan/base/show_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

// The pending exit status is kept outside the fixture and the first fatal message decides it, so
// it is cleared on both sides of each test. Otherwise a fatal message in one test would fix the
// status seen by the next.
class ShowMessageTest : public testing::Test {
 protected:
  void SetUp() override { ClearPendingFatalExit(); }
  void TearDown() override { ClearPendingFatalExit(); }
  RecordingMessageSink sink;
  // Must stay declared after sink: members are destroyed in reverse order, so the installation
  // ends while the sink still exists.
  ScopedMessageSink installed{sink};
};

TEST_F(ShowMessageTest, RangesChoosePrefixIconAndEnd) {
  struct Case {
    unsigned id;
    MessageResult result;
    std::string text;
    MessageKind kind;
    MessageIcon icon;
  };
  // Building this table is what shows the messages. The elements of a braced list are evaluated in
  // order, so case i matches the i-th message the sink recorded.
  const Case cases[] = {
      {4006, ShowMessage(4006, -5), "Error: search failed with error code: -5. ", MessageKind::Error, MessageIcon::Exclamation},
      {4215, ShowMessage(4215), "Warning: too many similar spectra. Search may be incomplete...", MessageKind::Warning,
       MessageIcon::Information},
      {4305, ShowMessage(4305, "/srv/tolvan"),
       "Error: read only working folder\n/srv/tolvan\nThis is the fatal error, now terminating.", MessageKind::Fatal,
       MessageIcon::Exclamation},
      {4199, ShowMessage(4199), "\n", MessageKind::Plain, MessageIcon::Exclamation},
      {4000, ShowMessage(4000), "Error: ", MessageKind::Plain, MessageIcon::Exclamation},
      {543, ShowMessage(543), "No hits found.", MessageKind::Plain, MessageIcon::Exclamation},
      // A result reported, no fault: the information icon.
      {505, ShowMessage(505, 3, "mylib", 12),
       "3 spectra were added to the library \"mylib\".\n Total number of spectra 12.", MessageKind::Plain,
       MessageIcon::Information},
      {4401, ShowMessage(4401, 1, 2000), "Please enter value between 1 and 2000", MessageKind::Plain, MessageIcon::Exclamation},
      {9999, ShowMessage(9999, "ignored"), "Unknown error detected: 9999", MessageKind::Plain, MessageIcon::Exclamation},
  };
  // Has to stop the test on failure, since the loop indexes the recorded messages by case.
  ASSERT_EQ(sink.messages.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    const MessageBoxRequest& shown = sink.messages[i];
    EXPECT_EQ(shown.id, c.id);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.kind, c.kind);
    EXPECT_EQ(shown.icon, c.icon);
    EXPECT_EQ(shown.caption, "Tolvan 2.3");
    EXPECT_EQ(c.result.fatal, c.kind == MessageKind::Fatal);
    // A fatal message's exit code is its number less 4300, so 4305 gives 5; the other kinds give
    // 0.
    EXPECT_EQ(c.result.exitCode, c.kind == MessageKind::Fatal ? 5 : 0);
  }
  // The unknown number 9999 was given an argument it has no use for, and that is not reported as a
  // problem either.
  EXPECT_TRUE(sink.problems.empty());
}

TEST_F(ShowMessageTest, RangeBoundaries) {
  // Each range leaves out its first and last number: 4200 and 4299 are plain while 4201 to 4298
  // are warnings. The numbers left out hold the building blocks, such as the line break at 4199.
  const std::pair<unsigned, MessageKind> cases[] = {
      {4000, MessageKind::Plain},   {4001, MessageKind::Error},   {4198, MessageKind::Error},
      {4199, MessageKind::Plain},   {4200, MessageKind::Plain},   {4201, MessageKind::Warning},
      {4298, MessageKind::Warning}, {4299, MessageKind::Plain},   {4300, MessageKind::Plain},
      {4301, MessageKind::Fatal},   {4398, MessageKind::Fatal},   {4399, MessageKind::Plain},
      {0, MessageKind::Plain},      {57344, MessageKind::Plain},
  };
  for (const auto& [id, kind] : cases) EXPECT_EQ(ClassifyMessage(id), kind) << id;
}

// Every catalogue text of the three ranges formats with arguments of the kinds its
// placeholders name, and the fixed strings the boxes are built from are there.
TEST_F(ShowMessageTest, CatalogueTextsAreWellFormed) {
  EXPECT_EQ(AppString(kStringErrorPrefix), "Error: ");
  EXPECT_EQ(AppString(kStringWarningPrefix), "Warning: ");
  EXPECT_EQ(AppString(kStringFatalSuffix), "\nThis is the fatal error, now terminating.");
  for (unsigned id : {4199u, 4299u, 4399u}) EXPECT_EQ(AppString(id), "\n");
  EXPECT_EQ(AppString(4007), "valid ID range for library %s is  %d - %d.");
  EXPECT_EQ(AppString(4202), "more than 10 peaks entered. \nOnly 10 first  will be taken into consideration.");

  int errors = 0, warnings = 0, fatals = 0;
  // The conversion letters of a text's placeholders.
  const auto conversions = [](std::string_view s) {
    std::string letters;
    for (size_t i = 0; i < s.size(); ++i) {
      // Collects one letter for each placeholder, skipping flags, width and precision: "library %s
      // is  %d - %d." gives "sdd".
      if (s[i] != '%') continue;
      size_t j = i + 1;
      while (j < s.size() && std::string_view("-+ #0123456789.").find(s[j]) != std::string_view::npos) ++j;
      if (j < s.size()) letters += s[j];
      // Continues behind the letter. For "%%" the second sign is taken as the letter and does not
      // start another placeholder, so the check on d and s below would stop at it.
      i = j;
    }
    return letters;
  };
  for (unsigned id = 4001; id <= 4398; ++id) {
    const auto text = FindAppString(id);
    // Unused numbers are skipped, and so are the prefix, the suffix and the numbers ending in 99,
    // which would otherwise disturb the totals.
    if (!text || id == kStringWarningPrefix || id == kStringFatalSuffix || id % 100 == 99) continue;
    std::vector<FormatArg> args;
    for (char conv : conversions(*text)) {
      // Only these two conversions have a sample argument below; another one in the catalogue
      // needs its own kind of argument here.
      ASSERT_TRUE(conv == 'd' || conv == 's') << id << ": " << *text;
      args.push_back(conv == 'd' ? FormatArg(7) : FormatArg("x"));
    }
    std::vector<std::string> problems;
    // Composes the text without going through ShowMessage, with a problem list of its own, so a
    // mismatch is tied to this number.
    ComposeMessage(id, args, problems);
    EXPECT_TRUE(problems.empty()) << id;
    switch (ClassifyMessage(id)) {
      case MessageKind::Error: ++errors; break;
      case MessageKind::Warning: ++warnings; break;
      case MessageKind::Fatal: ++fatals; break;
      case MessageKind::Plain: ADD_FAILURE() << id << " lies between the ranges"; break;
    }
  }
  // The totals are exact: adding or removing a catalogue text in one of the ranges means changing
  // them here.
  EXPECT_EQ(errors, 67);  // the catalogue, the launcher of Brenzik, the structure files, the engine's paths
  EXPECT_EQ(warnings, 20);  // the catalogue, and the names and other texts the library form changes
  EXPECT_EQ(fatals, 5);
}

TEST_F(ShowMessageTest, WrongArgumentsAreLoggedAndMarked) {
  // The text has two placeholders and gets one argument. The message is still shown, with a marker
  // in the empty place, and the problem is reported separately.
  ShowMessage(4004, 50);  // "m/z must be within the range %d - %d."
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].text, "Error: m/z must be within the range 50 - [%d: no argument].");
  ASSERT_EQ(sink.problems.size(), 1u);
  EXPECT_NE(sink.problems[0].find("string 4004"), std::string::npos);
}

TEST_F(ShowMessageTest, FatalMessageLeavesTheExitToTheTopLevel) {
  EXPECT_EQ(ProgramExitStatus(0), 0);
  const MessageResult r = ShowMessage(4303);
  EXPECT_TRUE(r.fatal);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(PendingFatalExit(), 3);
  // On its own this one would give status 1; the 3 from 4303 stays.
  ShowMessage(4301);  // the first fatal message decides the status
  EXPECT_EQ(ProgramExitStatus(0), 3);
  EXPECT_EQ(sink.messages.size(), 2u);  // both were shown; the caller went on after each
}

// The statement runs in a child process, so the sink it installs and the exit status it leaves do
// not reach the other tests. 4305 ends the child with 5.
TEST(ShowMessageExit, ProgramEndsWithTheIdentifierBelow4300) {
  EXPECT_EXIT(
      {
        std::ostringstream log;
        LogMessageSink quiet(log);
        SetMessageSink(&quiet);
        ShowMessage(4305, "/srv/tolvan");
        std::exit(ProgramExitStatus(0));  // what main does on the way out
      },
      testing::ExitedWithCode(5), "");
}

TEST(LogMessageSink, OneLinePerMessageWithoutWaiting) {
  std::ostringstream log;
  LogMessageSink sink(log);
  ScopedMessageSink installed(sink);
  ShowMessage(4016);
  ShowMessage(4305, "/srv/tolvan");
  ShowMessage(4009);  // missing argument
  // This test has no fixture to clear the status that 4305 left, and it would carry over to later
  // tests in the same process.
  ClearPendingFatalExit();
  // Line breaks in a text become " | " so that each message stays on one line. A text problem is
  // logged before the message it concerns.
  EXPECT_EQ(log.str(),
            "error 4016: Error: too many hits found. | Please, remove some peaks.\n"
            "fatal 4305: Error: read only working folder | /srv/tolvan | This is the fatal error, now terminating. (exit status 5)\n"
            "message text problem: string 4009: conversion 1 (%s) has no argument in \"invalid element: %s.\"\n"
            "error 4009: Error: invalid element: [%s: no argument].\n");
}

TEST(MessageSinks, WithoutAnInstalledSinkMessagesGoToTheLog) {
  RecordingMessageSink recorder;
  MessageSink* before = SetMessageSink(&recorder);
  EXPECT_EQ(&CurrentMessageSink(), &recorder);
  // The recorder is local to this test, so the earlier setting has to come back before it goes out
  // of scope.
  SetMessageSink(before);
  EXPECT_NE(dynamic_cast<LogMessageSink*>(&CurrentMessageSink()), nullptr);
}

// Held messages reach their sink in their order once released (or when the holder goes), a
// fatal one at once, since it ends the program.
TEST(MessageSinks, HeldMessagesComeInOrderWhenReleasedAFatalOneAtOnce) {
  RecordingMessageSink target;
  const auto texts = [&target] {
    std::string all;
    for (const MessageBoxRequest& m : target.messages) all += m.text + ";";
    return all;
  };
  {
    // The order of these objects matters: holding ends first, then held passes on what it still
    // has, and target lives outside the block to receive it.
    HeldMessageSink held(target);
    ScopedMessageSink holding(held);
    ShowMessage(4049);
    CurrentMessageSink().Show(MessageBoxRequest{0, MessageKind::Warning, MessageIcon::Exclamation, "", "second", 0});
    CurrentMessageSink().Show(MessageBoxRequest{0, MessageKind::Fatal, MessageIcon::Exclamation, "", "fatal", 5});
    // The fatal message overtakes the two held before it, so the final order is fatal, 4049,
    // second.
    EXPECT_EQ(texts(), "fatal;");
    held.Release();
    ASSERT_EQ(target.messages.size(), 3u);
    EXPECT_EQ(target.messages[1].id, 4049u);
    EXPECT_EQ(target.messages[2].text, "second");
    // Release only empties the holder; it goes on holding afterwards, so the target still has
    // three messages.
    CurrentMessageSink().Show(MessageBoxRequest{0, MessageKind::Plain, MessageIcon::Information, "", "late", 0});
    EXPECT_EQ(target.messages.size(), 3u);
  }
  EXPECT_EQ(target.messages.size(), 4u) << "what is still held goes when the holder does";
  EXPECT_EQ(target.messages.back().text, "late");
}

}  // namespace

}  // namespace tolvan
