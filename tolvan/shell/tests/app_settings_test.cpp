/*
 * Checks how AppSettings and WindowPlacement pass through an ini profile. The tests write a small
 * ini text, or let Save write one, then load it and compare the fields. Missing keys give
 * defaults, numbers out of range give a set fallback, and a placement with odd corners is repaired
 * instead of dropped. Changed() supplies the filled record for both the round trip and the save
 * that fails. Each test works in temporary folders of its own, so nothing carries over between
 * them.
 */
#include "tolvan/shell/app_settings.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/testing/test_support.h"

namespace tolvan {

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

// The ini file is never written, so each value checked here is what Load gives for a missing key.
TEST(AppSettings, EmptyProfileGivesTheDefaults) {
  TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  AppSettings settings;
  EXPECT_TRUE(settings.report.massIntensityList);  // the constructor's preset ...
  settings.Load(profile);
  EXPECT_FALSE(settings.report.massIntensityList);  // ... never survives a load

  EXPECT_FALSE(settings.mainPlacement.IsSet());
  EXPECT_EQ(settings.program, "Tolvan");
  EXPECT_EQ(settings.version, "2.0");
  EXPECT_EQ(settings.wrongLibraries, "");
  EXPECT_EQ(settings.activeFrame, 0);
  EXPECT_EQ(settings.activeShow, 3);
  EXPECT_TRUE(settings.displayWarning);
  EXPECT_EQ(settings.webPermission, kWebAskEachTime);
  EXPECT_EQ(settings.webZovPermission, kWebAskEachTime);
  EXPECT_EQ(settings.onlineServiceServer, "") << "no online service server until one is set";

  ReportSettings report;
  // The one report field whose default after a load differs from the constructor's; the comparison
  // holds the remaining fields to the constructor's values.
  report.massIntensityList = false;
  EXPECT_EQ(settings.report, report);
  EXPECT_EQ(settings.substructureExport, CImpExp());
  EXPECT_EQ(settings.structureImport.filter, 1);
  EXPECT_EQ(settings.importSpectra, CImpExpSpect());
  EXPECT_EQ(settings.importSpectra.coeff, std::make_pair(1.0, 0.0));
  EXPECT_EQ(settings.importSpectra.riType, 3);
}

// The cases sit on both sides of a limit. A value outside takes the fallback and not the nearest
// limit: 1000 hits are kept, but 1001 becomes 3. Zero is a value of its own: 0 hits stays 0.
TEST(AppSettings, OutOfRangeValuesTakeTheirFallbacks) {
  struct Case {
    const char* section;
    const char* key;
    const char* stored;
    int32_t expected;
  };
  const Case cases[] = {
      {"MAIN", "Web Permission", "3", 0},          {"MAIN", "Web Permission", "-1", 0},
      {"MAIN", "Web Permission", "2", 2},          {"MAIN", "Web ZOV Permission", "7", 0},
      {"MAIN", "Web ZOV Permission", "1", 1},      {"REPORT", "First Hits Number", "1001", 3},
      {"REPORT", "First Hits Number", "0", 0},     {"REPORT", "First Hits Number", "1000", 1000},
      {"REPORT", "First Hits Number", "-2", 3},    {"Import", "MS1 Accurate mass", "3", 0},
      {"Import", "Add to speclist", "2", 2},       {"Import", "Precursor Accuracy", "8", 4},
      {"Import", "Peak Accuracy", "9", 4},         {"Import", "Insource Peak Accuracy", "9", 4},
      {"Import", "Insource Peak Accuracy", "0", 0}, {"Import", "RI type", "4", 3},
      {"Import", "RI type", "0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    // A new folder for each case, so the file holds just the one key under test.
    TempDir dir;
    WriteTextFile(dir / "tolvan.ini", std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n");
    AppSettings settings;
    settings.Load(platform::Profile(dir / "tolvan.ini"));
    const std::string key = c.key;
    // The last branch takes any key not named above it. A new key in the table needs its own
    // branch here, or its expected value is compared with riType.
    const int32_t got = key == "Web Permission"          ? settings.webPermission
                        : key == "Web ZOV Permission"    ? settings.webZovPermission
                        : key == "First Hits Number"     ? settings.report.firstHitsNumber
                        : key == "MS1 Accurate mass"     ? settings.importSpectra.ms1AccurateMass
                        : key == "Add to speclist"       ? settings.importSpectra.addToSpecList
                        : key == "Precursor Accuracy"    ? settings.importSpectra.precursorAccuracy
                        : key == "Peak Accuracy"         ? settings.importSpectra.peakAccuracy
                        : key == "Insource Peak Accuracy" ? settings.importSpectra.insourcePeakAccuracy
                                                         : settings.importSpectra.riType;
    EXPECT_EQ(got, c.expected);
  }
}

TEST(AppSettings, SpectrumImportRealsAndThresholds) {
  TempDir dir;
  WriteTextFile(dir / "tolvan.ini",
                "[Import]\r\nCoeff=1.0005\r\nThreshold Absolute=-1\r\nThreshold Percent=100\r\n"
                "[Export]\r\nThreshold Absolute=20000000000\r\nThreshold Percent=100.5\r\n");
  AppSettings settings;
  settings.Load(platform::Profile(dir / "tolvan.ini"));
  EXPECT_EQ(settings.importSpectra.coeff, std::make_pair(1.0005, 0.0));  // one number: addend 0
  EXPECT_EQ(settings.importSpectra.thresholdAbsolute, 0.0);
  EXPECT_EQ(settings.importSpectra.thresholdPercent, 100.0);
  EXPECT_EQ(settings.exportSpectra.thresholdAbsolute, 0.0);
  EXPECT_EQ(settings.exportSpectra.thresholdPercent, 0.0);
  EXPECT_EQ(settings.exportSpectra.coeff, std::make_pair(1.0, 0.0));
}

// Fills a record with values unlike the defaults, such as active frame 4 against 0 and show 1
// against 3. A field that Save or Load passes over would then come back different and break the
// equality. Give a new setting such a value here too.
AppSettings Changed() {
  AppSettings s;
  // The leading 44 has no key among those checked for "MAIN", so Load has to supply it for the
  // records to be equal. The other ten numbers follow the order of the Placement_ keys.
  s.mainPlacement = WindowPlacement{44, 2, 3, -1, -1, -8, -8, 10, 20, 810, 620};
  s.program = "TOLVAN";
  s.version = "2.0 beta";
  s.wrongLibraries = "mainref|User Lib 1|";
  s.activeFrame = 4;
  s.activeShow = 1;
  s.displayWarning = false;
  s.webPermission = kWebNeverSend;
  s.webZovPermission = kWebAlwaysAllow;
  s.onlineServiceServer = "https://zov.example:8443";
  s.report.tenLargestPeaks = false;
  s.report.compoundInfo = false;
  s.report.massIntensityList = true;
  s.report.synonyms = false;
  s.report.plot = false;
  s.report.structure = false;
  s.report.firstHitsOnly = false;
  s.report.firstHitsNumber = 25;
  s.report.includeUnknown = true;
  s.report.retentionIndex = true;
  s.substructureExport.filter = 2;
  s.substructureExport.folder = "/home/ann/Sub Structures/";
  s.substructureImport.folder = "/data/in/";
  s.structureImport.filter = 4;
  s.exportSpectra.filter = 3;
  s.exportSpectra.synonyms = true;
  s.importSpectra.ms1AccurateMass = 2;
  s.importSpectra.coeff = {1.5, -0.25};
  s.importSpectra.addToSpecList = 2;
  s.importSpectra.precursorAccuracy = 7;
  s.importSpectra.peakAccuracy = 0;
  s.importSpectra.insourcePeakAccuracy = 3;
  s.importSpectra.thresholdPercentActive = true;
  s.importSpectra.thresholdAbsoluteActive = true;
  s.importSpectra.thresholdPercent = 2.5;
  s.importSpectra.thresholdAbsolute = 1e10;
  s.importSpectra.riType = 1;
  return s;
}

TEST(AppSettings, SaveThenLoadGivesTheSameRecord) {
  TempDir dir;
  platform::Profile profile(dir / "tolvan.ini");
  const AppSettings saved = Changed();
  ASSERT_TRUE(saved.Save(profile));
  AppSettings loaded;
  loaded.Load(profile);
  // Compares whole records, so a difference in any field that operator== looks at fails here,
  // without naming the field.
  EXPECT_EQ(loaded, saved);

  // The keys of "MAIN" in the order they were written, and the texts other programs read.
  const std::vector<std::string> mainKeys = {
      "Placement_flags", "Placement_show",  "Placement_minx",  "Placement_miny",   "Placement_maxx",
      "Placement_maxy",  "Placement_left",  "Placement_top",   "Placement_right",  "Placement_bottom",
      "Program",         "Version",         "Wrong Libraries", "Active Frame",     "Active Show",
      "Display Warning", "Web Permission",  "Web ZOV Permission", "ZOV Server"};
  // Both lists are compared in order, so a key or section added, renamed or moved has to be
  // changed here as well.
  EXPECT_EQ(profile.KeyNames("MAIN"), mainKeys);
  EXPECT_EQ(profile.SectionNames(), (std::vector<std::string>{"MAIN", "REPORT", "Substructure Export",
                                                               "Substructure Import", "Structure Import",
                                                               "Export", "Import"}));
  EXPECT_EQ(profile.GetString("MAIN", "ZOV Server", ""), "https://zov.example:8443");
  EXPECT_EQ(profile.GetString("REPORT", "First Hits Number", ""), "25");
  EXPECT_EQ(profile.GetString("REPORT", "Unknown", ""), "1");
  // The pair is stored under one key as two numbers with a blank between them.
  EXPECT_EQ(profile.GetString("Import", "Coeff", ""), "1.5 -0.25");
  EXPECT_EQ(profile.GetString("Import", "Threshold Absolute", ""), "1e+10");
  EXPECT_EQ(profile.GetString("Substructure Export", "Dir", ""), "/home/ann/Sub Structures/");
}

TEST(AppSettings, UnwritableProfileReportsFailureAndKeepsNothing) {
  TempDir dir;
  WriteTextFile(dir / "file", "not a folder");
  // The path runs through an ordinary file, so no folder can be made there. Unlike missing write
  // permission, this fails for an administrator too.
  platform::Profile profile(dir / "file" / "tolvan.ini");
  EXPECT_FALSE(Changed().Save(profile));
  AppSettings loaded;
  loaded.Load(profile);
  // The record given to Save had "TOLVAN", so the default shows that the failed save left nothing
  // behind in the profile object either.
  EXPECT_EQ(loaded.program, "Tolvan");
}

TEST(WindowPlacement, IncompletePlacementStaysUnset) {
  TempDir dir;
  std::string text = "[MAIN]\r\n";
  // Nine of the ten keys; bottom is left out.
  for (const char* key : {"flags", "show", "minx", "miny", "maxx", "maxy", "left", "top", "right"}) {
    text += std::string("Placement_") + key + "=5\r\n";
  }
  WriteTextFile(dir / "tolvan.ini", text);
  // Starts as a filled placement, so the check that it is unset shows that a failed load clears
  // the record instead of leaving the old values.
  WindowPlacement placement{44, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_FALSE(LoadWindowPlacement(platform::Profile(dir / "tolvan.ini"), "MAIN", placement));
  EXPECT_FALSE(placement.IsSet());
}

TEST(WindowPlacement, InvertedRectangleIsRepaired) {
  TempDir dir;
  WriteTextFile(dir / "tolvan.ini",
                "[MAIN]\r\nPlacement_flags=0\r\nPlacement_show=1\r\nPlacement_minx=-1\r\nPlacement_miny=-1\r\n"
                "Placement_maxx=-1\r\nPlacement_maxy=-1\r\nPlacement_left=100\r\nPlacement_top=-5\r\n"
                "Placement_right=50\r\nPlacement_bottom=-20\r\n");
  WindowPlacement placement;
  // The last argument, 30, is the height used in the repair. Top -5 becomes 1, and bottom -20,
  // lying above it, becomes 1 + 30 = 31. Right 50 lies left of 100 and becomes 100 + 100 = 200.
  ASSERT_TRUE(LoadWindowPlacement(platform::Profile(dir / "tolvan.ini"), "MAIN", placement, 30));
  EXPECT_TRUE(placement.IsSet());
  EXPECT_EQ(placement.top, 1);
  EXPECT_EQ(placement.bottom, 31);
  EXPECT_EQ(placement.left, 100);
  EXPECT_EQ(placement.right, 200);
  EXPECT_EQ(placement.minX, -1);
}

// A damaged profile's odd values (-1234, the ends of the integer range) are values like any
// other: the rest of the placement is kept, and the repairs do not overflow.
TEST(WindowPlacement, OddValuesKeepTheRestOfThePlacement) {
  constexpr int32_t kMin = INT32_MIN;
  constexpr int32_t kMax = INT32_MAX;
  // Pairs the ten stored numbers with the full record expected after loading, which has the 44 in
  // front.
  struct Case {
    const char* label;
    int32_t values[10];  // flags, show, minx, miny, maxx, maxy, left, top, right, bottom
    WindowPlacement loaded;
  } cases[] = {
      {"left_-1234", {0, 1, -1, -1, -1, -1, -1234, 80, -434, 680}, {44, 0, 1, -1, -1, -1, -1, -1234, 80, -434, 680}},
      {"all_-1234",
       {-1234, -1234, -1234, -1234, -1234, -1234, -1234, -1234, -1234, -1234},
       {44, -1234, -1234, -1234, -1234, -1234, -1234, -1234, 1, -1134, 24}},
      {"range_ends",
       {0, 3, kMin, kMax, kMin, kMax, kMax, kMax, kMin, kMin},
       {44, 0, 3, kMin, kMax, kMin, kMax, kMax - 100, kMax - 23, kMax, kMax}},
  };
  // With all values -1234, top becomes 1, bottom 1 + 23 = 24 and right -1234 + 100 = -1134, while
  // left stays negative. At the range ends left + 100 would overflow, so left moves back to kMax -
  // 100 and top to kMax - 23, with right and bottom at kMax.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::string text = "[MAIN]\r\n";
    // Has to stay in the order of Case::values, since the loop pairs the two by index.
    const char* keys[] = {"flags", "show", "minx", "miny", "maxx", "maxy", "left", "top", "right", "bottom"};
    for (int i = 0; i < 10; ++i)
      text += std::string("Placement_") + keys[i] + "=" + std::to_string(c.values[i]) + "\r\n";
    WriteTextFile(dir / "tolvan.ini", text);
    WindowPlacement placement;
    ASSERT_TRUE(LoadWindowPlacement(platform::Profile(dir / "tolvan.ini"), "MAIN", placement, 23));
    EXPECT_EQ(placement, c.loaded);
  }
}

}  // namespace

}  // namespace tolvan
