/*
 * Checks the choices behind the import and export file dialogs: the type taken from a path's
 * extension, the folder and filter kept in a record, the threshold note, the splitting of filter
 * text, and the question raised before an existing export file is touched. No window opens; the
 * question arrives through a callback that answers with a button number. Only the last test
 * creates files, inside a temporary directory.
 */
#include "tolvan/views/file_choices.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

TEST(FileChoices, ExportTypeFollowsTheExtensionWithoutCase) {
  // The last path has its .sdf in the folder name and still gives 1, so only the file name's own
  // extension counts. An extension such as .txt, or none at all, gives 1 as well.
  const std::pair<const char*, int32_t> cases[] = {
      {"/data/run.sdf", 4}, {"/data/run.SDF", 4}, {"/data/run.Mol", 3}, {"/data/run.jdx", 2},
      {"/data/run.txt", 1}, {"/data/run", 1},     {"/data.sdf/run.msp", 1}};
  for (const auto& [path, type] : cases) EXPECT_EQ(ExportTypeOf(path), type) << path;
}

TEST(FileChoices, DialogChoiceKeepsTheFolderWithItsSeparatorAndTheFilter) {
  CImpExp record;
  EXPECT_EQ(StoreDialogChoice(record, "/home/chem/data/RUN1.MSP", 3), "/home/chem/data/RUN1.MSP");
  EXPECT_EQ(record.folder, "/home/chem/data/");
  EXPECT_EQ(record.filter, 3);
}

TEST(FileChoices, ThresholdNoteNamesOnlyActivePositiveThresholds) {
  CImpExpSpect record;
  EXPECT_EQ(record.FormatThresholdNote(), "");
  // A part appears only when its flag is set and its value is above zero, so the active absolute
  // threshold of 0 adds nothing. At 250 it is placed before the percentage.
  record.thresholdPercentActive = true;
  record.thresholdPercent = 5;
  record.thresholdAbsoluteActive = true;
  record.thresholdAbsolute = 0;
  EXPECT_EQ(record.FormatThresholdNote(), "Intensity threshold =  5(% of max.)");
  record.thresholdAbsolute = 250;
  EXPECT_EQ(record.FormatThresholdNote(), "Intensity threshold =  250(absolute)  5(% of max.)");
}

TEST(FileChoices, FilterTextsBecomeDescriptionPatternPairs) {
  const auto filters = ParseFileFilters("Kesp Text (*.MSP)|*.MSP|SDFile (*.SDF)|*.SDF||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].first, "SDFile (*.SDF)");
  EXPECT_EQ(filters[1].second, "*.SDF");
  EXPECT_TRUE(ParseFileFilters("||").empty());
}

TEST(FileChoices, AnExistingExportFileIsReplacedAppendedOrKept) {
  TempDir dir;
  struct Case {
    const char* name;
    int answer;
    // True when the path is returned for writing; false when an empty string comes back, which
    // means the export was given up.
    bool pathKept;
    // Whether the old file is still on disk after the call. Replacing removes it at once, while
    // appending leaves it.
    bool fileKept;
    unsigned firstButton;
  };
  const Case cases[] = {
      {"a.mol", 1, true, false, 701},  // Yes replaces
      {"b.mol", 2, false, true, 701},  // No gives up
      {"c.mol", 3, false, true, 701},  // Cancel gives up
      {"d.mol", 0, true, true, 701},   // closed without a button: file and path stay
      {"e.msp", 1, true, false, 555},  // Overwrite
      {"f.msp", 2, true, true, 555},   // Append
      {"g.sdf", 3, false, true, 555},  // Cancel
  };
  // The same answer means different things by type: 2 gives up for .mol but appends for .msp,
  // which is why the first button's number is checked too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    WriteTextFile(path, "kept\n");
    CImpExpSpect record;
    unsigned asked = 0;
    std::string question;
    const std::string result = ResolveExportPath(record, path, [&](const std::string& text, unsigned first, unsigned,
                                                                    unsigned) {
      asked = first;
      question = text;
      return c.answer;
    });
    EXPECT_EQ(asked, c.firstButton);
    EXPECT_NE(question.find(path), std::string::npos);
    EXPECT_EQ(result, c.pathKept ? path : "");
    EXPECT_EQ(std::filesystem::exists(path), c.fileKept);
    // The filter follows the extension even when the answer gave the export up.
    EXPECT_EQ(record.filter, ExportTypeOf(path));
  }
  // A new file asks nothing.
  CImpExpSpect record;
  const std::string fresh = (dir / "new.jdx").string();
  EXPECT_EQ(ResolveExportPath(record, fresh, [](const std::string&, unsigned, unsigned, unsigned) -> int {
              ADD_FAILURE() << "asked about a new file";
              return 3;
            }),
            fresh);
  EXPECT_EQ(record.filter, 2);
}

}  // namespace

}  // namespace tolvan
