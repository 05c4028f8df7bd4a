// The program's name and version as the message boxes and the menus show them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tolvan/base/string_table.h"
#include "tolvan/shell/main_frame_commands.h"

namespace tolvan {
namespace {

// The boxes' title carries the version the build was made as, and the menus spell the
// program's name as the title does.
TEST(ProgramName, TitleAndMenusNameTheProgramAsBuilt) {
  EXPECT_EQ(AppString(57344), "Tolvan " TOLVAN_PROJECT_VERSION);
  std::vector<std::string> texts;
  for (const MenuEntry& menu : MainMenuBar()) {
    for (const MenuItemEntry& item : menu.items) {
      std::string text;
      for (char c : item.text) {
        if (c != '&') text += c;
      }
      texts.push_back(text);
      const size_t at = text.find("olvan");
      if (at != std::string::npos) {
        EXPECT_TRUE(at > 0 && text[at - 1] == 'T') << text;
      }
    }
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "About Tolvan..."), texts.end());
}

}  // namespace
}  // namespace tolvan
