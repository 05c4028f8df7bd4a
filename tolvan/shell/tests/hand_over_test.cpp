/*
 * Checks both ends of the hand-over between program starts: BuildHandOver turns a command line
 * into an ordered batch of messages, and DispatchHandOver turns each message into a call on a
 * target. The recording target keeps those calls as text lines, so order and values can be
 * compared at once. The parsing of registry numbers is checked on its own in between.
 */
#include "tolvan/shell/hand_over.h"

#include <gtest/gtest.h>

#include "tolvan/shell/tests/recording_target.h"

namespace tolvan {

namespace {

using platform::InstanceMessage;

InstanceMessage Msg(uint32_t w, int32_t l, std::string data = {}) {
  return InstanceMessage{std::string(kHandOverMessage), w, l, std::move(data)};
}

TEST(HandOver, SecondStartBuildsItsBatchInOrder) {
  CommandLine line;
  line.molecularWeight = 180;
  line.molecularWeightAsked = true;
  EXPECT_EQ(BuildHandOver(line), (std::vector<InstanceMessage>{Msg(1, 0), Msg(4, 180), Msg(3, 0)}));
  // A weight that asks for nothing still goes over: the running program answers it.
  line.molecularWeight = 0;
  EXPECT_EQ(BuildHandOver(line), (std::vector<InstanceMessage>{Msg(1, 0), Msg(4, 0), Msg(3, 0)}));

  // Assigning a whole new CommandLine drops the weight request set above, so no request 4 is
  // expected. The two start flags combine to 6, and the path follows the activation.
  line = CommandLine{kStartAutomation | kStartLogOn, 0, "/data/Run 7/Caffeine.MOL"};
  EXPECT_EQ(BuildHandOver(line),
            (std::vector<InstanceMessage>{Msg(1, 6), Msg(3, 0), Msg(2, 0, "/data/Run 7/Caffeine.MOL")}));

  // A path that no file system can open is not handed over; one of 300 characters is.
  line = CommandLine{0, 0, "/" + std::string(kMaxHandOverPath, 'a')};
  // The leading slash makes this path one character longer than kMaxHandOverPath; only the path
  // message drops out.
  EXPECT_EQ(BuildHandOver(line), (std::vector<InstanceMessage>{Msg(1, 0), Msg(3, 0)}));
  line.molPath = "/" + std::string(299, 'a');
  EXPECT_EQ(BuildHandOver(line).back(), Msg(2, 0, line.molPath));
}

TEST(HandOver, RegistryNumbersNeedTheirTerminatorAndStopAtTheFirstNonNumber) {
  using Numbers = std::vector<int32_t>;
  // The explicit length keeps the closing null in the string: ten characters of text plus the null
  // make 11.
  EXPECT_EQ(ParseRegistryNumbers(std::string("12 34 x 56\0", 11)), Numbers({12, 34}));
  EXPECT_EQ(ParseRegistryNumbers(std::string(" -5\t7\r\n8\0", 10)), Numbers({-5, 7, 8}));
  EXPECT_EQ(ParseRegistryNumbers(std::string("\0", 1)), Numbers());
  // 99999999999 does not fit an int32_t, so parsing ends there: 1 is kept and 3 is never reached.
  EXPECT_EQ(ParseRegistryNumbers(std::string("1 99999999999 3\0", 16)), Numbers({1}));
  // A missing terminator gives nullopt, unlike the lone null above, which is a valid empty list.
  EXPECT_EQ(ParseRegistryNumbers("123 456"), std::nullopt);
  EXPECT_EQ(ParseRegistryNumbers(""), std::nullopt);
  EXPECT_EQ(MakeRegistryNumbersMessage("50-00-0 64").data, std::string("50-00-0 64\0", 11));
}

TEST(HandOver, DispatchActsOnEachKnownRequestOnly) {
  RecordingTarget target;
  EXPECT_TRUE(DispatchHandOver(Msg(1, 0x24), target));
  EXPECT_TRUE(DispatchHandOver(Msg(4, 180), target));
  EXPECT_TRUE(DispatchHandOver(Msg(3, 0), target));
  EXPECT_TRUE(DispatchHandOver(Msg(2, 0, "/data/Mixed Case.mol"), target));
  EXPECT_TRUE(DispatchHandOver(MakeArchiveMessage(77), target));
  EXPECT_TRUE(DispatchHandOver(MakeRegistryNumbersMessage("12 34"), target));

  EXPECT_FALSE(DispatchHandOver(Msg(5, 1), target));
  EXPECT_FALSE(DispatchHandOver(Msg(2, 0), target));  // no path: nothing to load
  EXPECT_FALSE(DispatchHandOver(InstanceMessage{std::string(kCopyDataMessage), 0, 0, "12 34"}, target));
  EXPECT_FALSE(DispatchHandOver(InstanceMessage{"WM_OTHER", 1, 1, {}}, target));

  // The refused messages must leave no line here, so a false result also means the target was not
  // touched. 0x24 shows up as 36.
  EXPECT_EQ(target.lines, (std::vector<std::string>{"flags 36", "mw 180", "activate", "structure /data/Mixed Case.mol",
                                                    "archive 77", "registry 12 34"}));
}

}  // namespace

}  // namespace tolvan
