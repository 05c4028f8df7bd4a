// The document's files: open, save and reopen with the structure side file, new, paste, the
// refusals that write nothing, and the default name of a handed-over compound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brenzik/document/record_conversion.h"
#include "brenzik/input/msp_archive.h"
#include "brenzik/testing/tandem_file.h"
#include "brenzik/testing/doc_test_support.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using brenzik_test::DocFixture;

class RecordingView : public DocView {
 public:
  void OnUpdate(DocView*, int hint, const HintPayload& payload) override {
    hints.push_back(hint);
    if (payload.name) names.push_back(*payload.name);
  }
  std::vector<int> hints;
  std::vector<std::string> names;
};

std::string ReadAll(const std::filesystem::path& path) { return platform::ReadWholeFile(path).value_or("<unreadable>"); }

TEST(DocumentFiles, OpensMassbankSpectrumAndStructureAndReopensWhatItSaved) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  RecordingView view;
  doc.AddView(&view);

  ASSERT_TRUE(doc.OnOpenDocument(msp));
  EXPECT_EQ(doc.compound.name, "1-NITROPYRENE");
  EXPECT_EQ(doc.compound.formula, "C16H9NO2");
  EXPECT_EQ(doc.compound.molecularWeight, 247u);
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 75u);
  EXPECT_EQ(doc.structure.pointCount, 0);
  EXPECT_EQ(view.hints, (std::vector<int>{kHintReplacingSpectrum, kHintNewData}));

  // A MOL file brings the structure and keeps the spectrum that is there.
  const auto mol = f.dir / "nitropyrene.mol";
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(sdf, mol));
  ASSERT_TRUE(doc.OnOpenDocument(mol));
  EXPECT_EQ(doc.structure.pointCount, 44);  // two ends of each of the 22 bonds
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 75u);

  const auto saved = f.dir / "saved.msp";
  ASSERT_TRUE(doc.OnSaveDocument(saved));
  EXPECT_TRUE(std::filesystem::exists(f.dir / "saved.STB"));
  EXPECT_EQ(doc.pathName(), saved);
  EXPECT_FALSE(doc.modified());

  DocFixture other;
  BrenzikDoc& again = *other.doc;
  ASSERT_TRUE(again.OnOpenDocument(saved));
  EXPECT_EQ(again.compound.name, "1-NITROPYRENE");
  EXPECT_EQ(again.compound.formula, "C16H9NO2");
  EXPECT_EQ(again.compound.molecularWeight, 247u);
  EXPECT_EQ(again.compound.comment, doc.compound.comment) << "a round trip adds nothing to the comment";
  ASSERT_EQ(again.Slot(3).secondPeaks.peaks.size(), doc.Slot(3).secondPeaks.peaks.size());
  for (size_t i = 0; i < again.Slot(3).secondPeaks.peaks.size(); ++i)
    EXPECT_EQ(again.Slot(3).secondPeaks.peaks[i].mz, doc.Slot(3).secondPeaks.peaks[i].mz);
  EXPECT_EQ(0, std::memcmp(&again.structure, &doc.structure, sizeof doc.structure));
  EXPECT_TRUE(f.warnings.empty());
  doc.RemoveView(&view);
}

// A tandem spectrum of accurate m/z (the first record of the public tandem file, Mellein
// [M+H]+ with 133.0648 .. 179.0703) keeps its m/z through a save and a reopening; they were
// once written as whole numbers.
TEST(DocumentFiles, AccurateSpectrumKeepsItsMzThroughSaveAndReopen) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  ASSERT_TRUE(doc.OnOpenDocument(*tandem));
  ASSERT_EQ(doc.compound.name, "Mellein");
  const auto mzOf = [](const DocSpectrum& s) {
    const DocPeakSet& set = s.firstPeaks.decimals != 0 ? s.firstPeaks : s.secondPeaks;
    std::vector<double> mz;
    for (const DocPeak& p : set.peaks) mz.push_back(p.mz);
    return mz;
  };
  const std::vector<double> opened = mzOf(doc.Slot(3));
  ASSERT_EQ(opened.size(), 5u);
  EXPECT_DOUBLE_EQ(opened[0], 133.0648);

  const auto saved = f.dir / "mellein.msp";
  ASSERT_TRUE(doc.OnSaveDocument(saved));
  EXPECT_NE(ReadAll(saved).find("133.0648 "), std::string::npos) << ReadAll(saved);

  DocFixture other;
  ASSERT_TRUE(other.doc->OnOpenDocument(saved));
  const std::vector<double> reopened = mzOf(other.doc->Slot(3));
  ASSERT_EQ(reopened.size(), opened.size());
  for (size_t i = 0; i < opened.size(); ++i) EXPECT_NEAR(reopened[i], opened[i], 5e-5) << i;
}

// Tandem records of the public file keep their precursor ion through a save and a
// reopening: its m/z stays the parent ion, its type and polarity the ionisation. A record
// without a type takes the ion its polarity gives. A second save writes the same bytes.
TEST(DocumentFiles, TandemRecordKeepsItsPrecursorThroughSaveAndReopen) {
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  const struct {
    const char* db;
    const char* name;
    double precursor;
    const char* type;
    char ionMode;
    int32_t mode;
    bool deprotonated;
  } cases[] = {
      {"MSBNK-AAFC-AC000001", "Mellein", 179.0697, "[M+H]+", 'P', kProtonated, false},
      {"MSBNK-Athens_Univ-AU234557", "Ibuprofen", 205.1234, "[M-H]-", 'N', kNoIonisation, true},
      {"MSBNK-ACES_SU-AS000248", "Ibuprofen", 205.1235, "", 'N', kNoIonisation, true},
      {"MSBNK-ACES_SU-AS000088", "Caffeine", 195.0878, "", 'P', kProtonated, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    DocFixture f;
    const auto record = f.dir / "record.msp";
    ASSERT_TRUE(brenzik_test::WriteMspRecordWithDb(*tandem, c.db, record));
    const auto expectPrecursor = [&c](const BrenzikDoc& doc, const char* when) {
      SCOPED_TRACE(when);
      EXPECT_EQ(doc.compound.name, c.name);
      EXPECT_DOUBLE_EQ(doc.compound.precursorMz, c.precursor);
      EXPECT_EQ(doc.compound.precursorType, c.type);
      EXPECT_EQ(doc.compound.ionMode, c.ionMode);
      EXPECT_EQ(doc.ionisation.mode, c.mode);
      EXPECT_EQ(doc.ionisation.deprotonated, c.deprotonated);
      EXPECT_DOUBLE_EQ(doc.ParentIonMass(), c.precursor);
    };
    ASSERT_TRUE(f.doc->OnOpenDocument(record));
    expectPrecursor(*f.doc, "opened");
    const auto first = f.dir / "first.msp";
    ASSERT_TRUE(f.doc->OnSaveDocument(first));

    DocFixture other;
    ASSERT_TRUE(other.doc->OnOpenDocument(first)) << ReadAll(first);
    expectPrecursor(*other.doc, "reopened");
    const auto second = other.dir / "second.msp";
    ASSERT_TRUE(other.doc->OnSaveDocument(second));
    EXPECT_EQ(ReadAll(second), ReadAll(first));
  }
}

// The numbers of the header read back as they were written, so that a save of a reopened
// file writes it again byte for byte: a DB# number alone (as a hand-over gives it), a
// registry number beside it and a CAS number. A line of an older save, "CAS#: -----;  EPA#:
// n", gives the registry number and nothing for the comment.
TEST(DocumentFiles, HeaderNumbersStayFromSaveToSave) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const struct {
    int32_t cas, registry, db;
  } cases[] = {{0, 0, 12714178}, {0, 4321, 12714178}, {591786, 0, 12714178}, {591786, 4321, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "CAS " << c.cas << ", registry " << c.registry << ", DB# " << c.db);
    DocFixture f;
    const auto record = f.dir / "hexanone.msp";
    ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "2-HEXANONE", record));
    ASSERT_TRUE(f.doc->OnOpenDocument(record));
    f.doc->compound.casNumber = c.cas;
    f.doc->compound.epaNumber = c.registry;
    f.doc->compound.dbNumber = c.db;
    const std::string comment = f.doc->compound.comment;
    const auto first = f.dir / "first.msp";
    ASSERT_TRUE(f.doc->OnSaveDocument(first));
    ASSERT_TRUE(f.doc->OnOpenDocument(first));
    EXPECT_EQ(f.doc->compound.comment, comment);
    EXPECT_EQ(f.doc->compound.casNumber, c.cas);
    if (c.registry != 0) {
      EXPECT_EQ(f.doc->compound.epaNumber, c.registry);
    }
    const auto second = f.dir / "second.msp";
    ASSERT_TRUE(f.doc->OnSaveDocument(second));
    EXPECT_EQ(ReadAll(second), ReadAll(first));
  }

  DocFixture f;
  const auto older = f.dir / "older.msp";
  testing_support::WriteTextFile(older, "Name: 2-HEXANONE\r\nMW: 100\r\nCAS#: -----;  EPA#: 12714178\r\nDB#: 0\r\n"
                                        "Num Peaks: 2\r\n43 999; 58 620; \r\n\r\n");
  ASSERT_TRUE(f.doc->OnOpenDocument(older));
  EXPECT_EQ(f.doc->compound.epaNumber, 12714178);
  EXPECT_EQ(f.doc->compound.casNumber, 0);
  EXPECT_EQ(f.doc->compound.comment, "");
}

// Real records opened, saved and opened again give back the record that was saved: peaks
// with their abundances, names, texts, numbers and molecular weight. A contributor line,
// under either key files give it, is kept and written again; peaks of no abundance (two of
// Mitotane's) are not part of the spectrum the file opens to, so none is saved.
TEST(DocumentFiles, WhatIsSavedOpensAgainAsTheSameRecord) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const struct {
    const char* name;
    const char* contributorLine;  // put after the name line
    const char* contributor;
    size_t peaks;
    uint32_t molecularWeight;
  } cases[] = {
      {"2-HEXANONE", nullptr, "", 19, 100},
      {"1,4-DICHLOROBENZENE", "Contrib: Faculty of Engineering, Univ. of Tokyo", "Faculty of Engineering, Univ. of Tokyo", 0,
       146},
      {"Mitotane", "Contributor: MSSJ", "MSSJ", 91, 318},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    const auto record = f.dir / "record.msp";
    ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, c.name, record));
    if (c.contributorLine) {
      std::string text = ReadAll(record);
      text.insert(text.find('\n') + 1, std::string(c.contributorLine) + "\n");
      testing_support::WriteTextFile(record, text);
    }
    ASSERT_TRUE(f.doc->OnOpenDocument(record));
    EXPECT_EQ(f.doc->compound.contributor, c.contributor);
    EXPECT_EQ(f.doc->compound.molecularWeight, c.molecularWeight);
    if (c.peaks != 0) {
      EXPECT_EQ(f.doc->Slot(3).secondPeaks.peaks.size(), c.peaks);
    }
    const auto first = f.dir / "first.msp";
    ASSERT_TRUE(f.doc->OnSaveDocument(first));
    EXPECT_EQ(ReadAll(first).find("Contributor: " + std::string(c.contributor) + "\r\n") != std::string::npos,
              c.contributor[0] != 0)
        << ReadAll(first);

    DocFixture other;
    ASSERT_TRUE(other.doc->OnOpenDocument(first)) << ReadAll(first);
    const CompoundHeader& was = f.doc->compound;
    const CompoundHeader& is = other.doc->compound;
    EXPECT_EQ(is.name, was.name);
    EXPECT_EQ(is.formula, was.formula);
    EXPECT_EQ(is.comment, was.comment);
    EXPECT_EQ(is.contributor, was.contributor);
    EXPECT_EQ(is.molecularWeight, was.molecularWeight);
    EXPECT_EQ(is.casNumber, was.casNumber);
    EXPECT_EQ(is.epaNumber, was.epaNumber);
    EXPECT_EQ(is.dbNumber, was.dbNumber);
    // The record a save writes, from the document before and after: peaks and abundances too.
    auto saved = std::make_unique<SpectrumTextRecord>(), reopened = std::make_unique<SpectrumTextRecord>();
    ASSERT_GT(ConvertDocSpectrumToTextRecord(f.doc->Slot(3), was, *saved), 0);
    ASSERT_EQ(ConvertDocSpectrumToTextRecord(other.doc->Slot(3), is, *reopened), saved->peakCount);
    for (int i = 0; i < saved->peakCount; ++i) {
      EXPECT_EQ(reopened->mz[i], saved->mz[i]) << i;
      EXPECT_EQ(reopened->abundance[i], saved->abundance[i]) << "m/z " << saved->mz[i];
    }
    EXPECT_EQ(std::memcmp(reopened.get(), saved.get(), sizeof *saved), 0);
    const auto second = other.dir / "second.msp";
    ASSERT_TRUE(other.doc->OnSaveDocument(second));
    EXPECT_EQ(ReadAll(second), ReadAll(first));
  }
}

TEST(DocumentFiles, RefusedSavesWriteNothingAndSayWhy) {
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  // Another extension.
  EXPECT_FALSE(doc.OnSaveDocument(f.dir / "x.txt"));
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0], "Cannot save to " + (f.dir / "x.txt").string() + " file");
  EXPECT_FALSE(std::filesystem::exists(f.dir / "x.txt"));

  // Neither peaks nor structure: an existing file keeps its bytes.
  const auto existing = f.dir / "keep.msp";
  testing_support::WriteTextFile(existing, "Name: kept\r\nNum Peaks: 1\r\n41 999\r\n");
  EXPECT_FALSE(doc.OnSaveDocument(existing));
  EXPECT_EQ(f.warnings.back(), "Nothing to save");
  EXPECT_EQ(ReadAll(existing), "Name: kept\r\nNum Peaks: 1\r\n41 999\r\n");

  // A file that cannot be written (its folder is gone) is reported, not claimed saved.
  const std::vector<std::string> peaks = {"41 100", "43 999"};
  ASSERT_EQ(doc.PasteClipboardLines(peaks), 0);
  EXPECT_FALSE(doc.OnSaveDocument(f.dir / "missing" / "x.msp"));
  EXPECT_NE(f.warnings.back().find("Cannot save to"), std::string::npos);
}

// A structure without a spectrum is nothing to save: no empty spectrum file stands for it.
TEST(DocumentFiles, StructureWithoutPeaksWritesNoFile) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DocFixture f;
  const auto mol = f.dir / "a.mol";
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(sdf, mol));
  ASSERT_TRUE(f.doc->OnOpenDocument(mol));
  ASSERT_GT(f.doc->structure.pointCount, 0);
  const auto saved = f.dir / "structure.MSP";
  EXPECT_FALSE(f.doc->OnSaveDocument(saved));
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Nothing to save"});
  EXPECT_FALSE(std::filesystem::exists(saved));
  EXPECT_FALSE(std::filesystem::exists(f.dir / "structure.STB"));
}

TEST(DocumentFiles, DamagedSideFileIsPassedOverAndTheSpectrumStillOpens) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DocFixture f;
  ASSERT_EQ(f.doc->PasteClipboardLines({"41 100", "43 999"}), 0);
  const auto mol = f.dir / "a.mol";
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(sdf, mol));
  ASSERT_TRUE(f.doc->OnOpenDocument(mol));
  const auto saved = f.dir / "cut.msp";
  ASSERT_TRUE(f.doc->OnSaveDocument(saved));
  const std::string side = ReadAll(f.dir / "cut.STB");
  ASSERT_GT(side.size(), 60u);
  for (const size_t keep : {side.size() - 1, size_t{60}, size_t{43}, size_t{10}}) {
    testing_support::WriteTextFile(f.dir / "cut.STB", side.substr(0, keep));
    DocFixture other;
    EXPECT_TRUE(other.doc->OnOpenDocument(saved)) << keep;
    EXPECT_EQ(other.doc->Slot(3).secondPeaks.peaks.size(), 2u) << keep;
    EXPECT_EQ(other.doc->structure.pointCount, 0) << keep;
  }
}

// A file that gives nothing leaves the document whole (spectrum, compound, structure, file
// and title) and says why; the spectrum then still saves.
TEST(DocumentFiles, FailedOpenLeavesTheDocumentWholeAndSaysWhy) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  const auto hexanone = f.dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", hexanone));
  ASSERT_TRUE(doc.OnOpenDocument(hexanone));
  const size_t peaks = doc.Slot(3).secondPeaks.peaks.size();
  ASSERT_GT(peaks, 0u);
  const int points = doc.structure.pointCount;
  ASSERT_GT(points, 0);
  RecordingView view;
  doc.AddView(&view);

  const auto junk = f.dir / "junk.jdx", empty = f.dir / "empty.msp", folder = f.dir / "folder.msp";
  testing_support::WriteTextFile(junk, "this is no spectrum\n");
  testing_support::WriteTextFile(empty, "");
  std::filesystem::create_directory(folder);
  const struct {
    std::filesystem::path file;
    const char* why;
  } cases[] = {{junk, "it holds no spectrum that can be read as MSP, JCAMP-DX, \"Scan\" or card-image text"},
               {empty, "the file is empty"},
               {folder, "it is a folder"},
               {f.dir / "gone.msp", "the file does not exist"},
               {f.dir / "gone.mol", "the file does not exist"}};
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(doc.OnOpenDocument(c.file, &why)) << c.file;
    EXPECT_EQ(why, c.why) << c.file;
    EXPECT_EQ(doc.compound.name, "2-HEXANONE") << c.file;
    EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), peaks) << c.file;
    EXPECT_EQ(doc.structure.pointCount, points) << c.file;
    EXPECT_EQ(doc.pathName(), hexanone) << c.file;
    EXPECT_EQ(doc.title(), "hexanone.sdf") << c.file;
  }
  EXPECT_TRUE(view.hints.empty()) << "no pane was told of a new compound";
  EXPECT_GE(f.beeps, 1);
  const auto saved = f.dir / "hexanone.msp";
  ASSERT_TRUE(doc.OnSaveDocument(saved));
  EXPECT_NE(ReadAll(saved).find("Name: 2-HEXANONE"), std::string::npos);
  doc.RemoveView(&view);
}

// "Save" writes without asking only to a file that is not there yet or that the document
// wrote itself: a library file it was read from keeps its other records.
TEST(DocumentFiles, SaveAsksForANameBeforeOverwritingTheFileItWasReadFrom) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  EXPECT_FALSE(doc.SavesInPlace());  // no name yet
  // The first three records of ei.msp.
  const auto library = f.dir / "three.msp";
  {
    std::ifstream in(msp);
    std::string text, line;
    int names = 0;
    while (std::getline(in, line) && !(line.rfind("Name: ", 0) == 0 && ++names > 3)) text += line + "\n";
    ASSERT_EQ(names, 4);
    testing_support::WriteTextFile(library, text);
  }
  const std::string before = ReadAll(library);
  ASSERT_TRUE(doc.OnOpenDocument(library));
  EXPECT_FALSE(doc.SavesInPlace());
  const auto mine = f.dir / "mine.msp";
  ASSERT_TRUE(doc.OnSaveDocument(mine));
  EXPECT_TRUE(doc.SavesInPlace());  // its own file
  EXPECT_EQ(ReadAll(library), before);
  ASSERT_TRUE(doc.OnOpenDocument(library));
  EXPECT_FALSE(doc.SavesInPlace());
  doc.OnNewDocument();
  EXPECT_FALSE(doc.SavesInPlace());
  // A handed-over compound's name is only proposed, in the folder given while there is no
  // file: Save asks.
  doc.SetDefaultPathName("NEW COMPOUND", f.dir / "documents");
  EXPECT_EQ(doc.pathName(), f.dir / "documents" / "NEWCOMPOUND.MSP");
  EXPECT_FALSE(doc.SavesInPlace());
}

// "Save" never writes another compound over a file in silence: pasted data has no file, and
// the file the document saved is its own only while it holds what was saved there.
TEST(DocumentFiles, SaveAsksForANameOnceTheDocumentHoldsAnotherCompound) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  DocFixture f;
  BrenzikDoc& doc = *f.doc;
  const auto hexanone = f.dir / "hexanone-record.msp";
  ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, "2-HEXANONE", hexanone));
  ASSERT_TRUE(doc.OnOpenDocument(hexanone));
  const auto mine = f.dir / "mine.msp";
  ASSERT_TRUE(doc.OnSaveDocument(mine));
  ASSERT_TRUE(doc.SavesInPlace());

  // A pasted peak list: no file, so Save asks.
  ASSERT_EQ(doc.PasteClipboardLines({"41 100", "43 999"}), 0);
  EXPECT_EQ(doc.title(), "Clipboard");
  EXPECT_TRUE(doc.pathName().empty());
  EXPECT_FALSE(doc.SavesInPlace());

  // Back to the saved file: its own again, until a client replaces the peaks.
  ASSERT_TRUE(doc.OnOpenDocument(mine));
  ASSERT_TRUE(doc.OnSaveDocument(mine));
  EXPECT_TRUE(doc.SavesInPlace());
  const std::string resaved = ReadAll(mine);
  doc.Slot(3).secondPeaks.peaks.resize(1);
  EXPECT_FALSE(doc.SavesInPlace());

  // A handed-over compound gets a name of its own beside the file.
  doc.compound.name = "3-HEXANONE";
  doc.SetDefaultPathName(doc.compound.name, "/opt/brenzik");
  EXPECT_EQ(doc.pathName(), f.dir / "3-HEXANONE.MSP");
  EXPECT_FALSE(doc.SavesInPlace()) << "a name only proposed";
  ASSERT_TRUE(doc.OnSaveDocument(doc.pathName()));
  EXPECT_EQ(ReadAll(mine), resaved);
  // The same name again is that file, which now holds what the document saved.
  doc.SetDefaultPathName(doc.compound.name, "/opt/brenzik");
  EXPECT_FALSE(doc.SavesInPlace()) << "another hand-over of the name is another spectrum";
}

// A spectrum that comes without a structure keeps the document's structure only while the
// structure can be its compound's; otherwise the structure goes and the user is told.
TEST(DocumentFiles, KeptStructureMustFitTheCompoundOfTheNewSpectrum) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const struct {
    const char* structure;  // an SD record of ei.sdf
    const char* spectrum;   // then an MSP record of ei.msp of this name
    bool kept;
    const char* notice;     // a part of what the status bar says
  } cases[] = {
      {"1,4-DICHLOROBENZENE", "1,4-DICHLOROBENZENE", true, ""},
      {"1,4-DICHLOROBENZENE", "1,3-DIBROMOBENZENE", false, "the structure is C6H4Cl2, the compound C6H4Br2"},
      {"2-HEXANONE", "2-HEXANONE", true, ""},
      {"2-HEXANONE", "3-HEXANONE", false, "\"2-HEXANONE\" is not \"3-HEXANONE\""},  // an isomer
      {"2-HEXANONE", "CAFFEINE", false, "the structure is C6H12O, the compound C8H10N4O2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.structure) + " then " + c.spectrum);
    DocFixture f;
    const auto sd = f.dir / "structure.sdf", spectrum = f.dir / "spectrum.msp";
    ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, c.structure, sd));
    ASSERT_TRUE(brenzik_test::WriteMspRecordNamed(msp, c.spectrum, spectrum));
    ASSERT_TRUE(f.doc->OnOpenDocument(sd));
    const int points = f.doc->structure.pointCount;
    ASSERT_GT(points, 0);
    (void)f.doc->TakeNotice();
    ASSERT_TRUE(f.doc->OnOpenDocument(spectrum));
    EXPECT_EQ(f.doc->compound.name, c.spectrum);
    EXPECT_EQ(f.doc->structure.pointCount, c.kept ? points : 0);
    const std::string notice = f.doc->TakeNotice();
    if (c.kept) EXPECT_EQ(notice, "");
    else EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
  }

  // Pasted text that gives a spectrum without a structure: a bare peak list names no
  // compound, so nothing tells that the structure is its compound's; MSP text of another
  // compound is another compound. Either drops the structure and says so. Unreadable text
  // changes nothing.
  const struct {
    const char* what;
    std::vector<std::string> lines;
    const char* notice;
  } pastes[] = {
      {"bare peak list", {"111 300", "146 999", "148 640"}, "a pasted peak list names no compound"},
      {"MSP of another compound",
       {"Name: TOLUENE", "Formula: C7H8", "MW: 92", "Num Peaks: 2", "91 999", "92 700"},
       "the structure is C6H4Cl2, the compound C7H8"},
  };
  for (const auto& paste : pastes) {
    SCOPED_TRACE(paste.what);
    DocFixture f;
    const auto sd = f.dir / "structure.sdf";
    ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "1,4-DICHLOROBENZENE", sd));
    ASSERT_TRUE(f.doc->OnOpenDocument(sd));
    const int points = f.doc->structure.pointCount;
    EXPECT_NE(f.doc->PasteClipboardLines({"no spectrum here"}), 0);
    EXPECT_EQ(f.doc->structure.pointCount, points) << "nothing readable: the structure stays";
    (void)f.doc->TakeNotice();
    ASSERT_EQ(f.doc->PasteClipboardLines(paste.lines), 0);
    EXPECT_EQ(f.doc->structure.pointCount, 0);
    const std::string notice = f.doc->TakeNotice();
    EXPECT_NE(notice.find(paste.notice), std::string::npos) << notice;
  }
}

// A name longer than its field is cut between characters, so that the saved file stays
// UTF-8 and reopens with the same name.
TEST(DocumentFiles, LongUtf8NameIsCutBetweenCharacters) {
  DocFixture f;
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\xE2\x80\x94";  // "—", three bytes
  const auto file = f.dir / "long.msp";
  testing_support::WriteTextFile(file, "Name: " + name + "\nNum Peaks: 2\n41 100\n43 999\n");
  ASSERT_TRUE(f.doc->OnOpenDocument(file));
  const auto saved = f.dir / "saved.msp";
  ASSERT_TRUE(f.doc->OnSaveDocument(saved));
  const std::string text = ReadAll(saved);
  EXPECT_TRUE(platform::IsValidUtf8(text));
  const std::string kept = name.substr(0, 170 * 3);  // 510 of the field's 511 bytes
  EXPECT_NE(text.find("Name: " + kept + "\r\n"), std::string::npos);
  DocFixture other;
  ASSERT_TRUE(other.doc->OnOpenDocument(saved));
  EXPECT_EQ(other.doc->compound.name, kept);
}

// The value of the first line of an MSP text that begins with `key`; "<none>" without one.
std::string FieldOf(const std::string& text, const std::string& key) {
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, key.size(), key) != 0) continue;
    const std::string value = text.substr(at + key.size(), end - at - key.size());
    return value.ends_with('\r') ? value.substr(0, value.size() - 1) : value;
  }
  return "<none>";
}

// A field longer than the record holds is cut where the record ends, between whole letters
// and without the blanks the cut would end in, so that what is saved, opened and saved
// again writes the same bytes: pasted, and opened from a file, the texts the readers take
// whose cut falls on a blank, among blanks, inside a letter of two, three or four bytes, or
// at the end of a name that synonyms follow, and a name in fixed columns after blanks.
TEST(DocumentFiles, FieldsCutToTheirRecordSaveOpenAndSaveAgainAsTheyWere) {
  const std::string e = "\xC3\xA9", dash = "\xE2\x80\x94", smile = "\xF0\x9F\x98\x80";
  const std::string comment(254, 'c'), name(510, 'n');
  const std::string card = "041100043999" + std::string(66, '0') + "01";  // m/z 41 and 43
  const auto msp = [](std::vector<std::string> header) {
    header.insert(header.end(), {"Num Peaks: 2", "41 100; 43 999;"});
    return header;
  };
  const struct {
    const char* what;
    std::vector<std::string> lines;
    const char* key;
    std::string kept;
  } cases[] = {
      {"a comment cut at a blank", msp({"Name: Cut", "Comments: " + comment + " and the rest"}), "Comments: ", comment},
      {"a comment cut among blanks", msp({"Name: Cut", "Comments: " + comment.substr(4) + "      x"}),
       "Comments: ", comment.substr(4)},
      {"a comment cut inside a letter of two bytes", msp({"Name: Cut", "Comments: " + comment + e + "x"}),
       "Comments: ", comment},
      {"a comment cut inside a letter of three bytes after a blank",
       msp({"Name: Cut", "Comments: " + comment.substr(2) + " " + dash + "x"}), "Comments: ", comment.substr(2)},
      {"a comment cut inside a letter of four bytes", msp({"Name: Cut", "Comments: " + comment.substr(1) + smile}),
       "Comments: ", comment.substr(1)},
      {"a contributor cut at a blank", msp({"Name: Cut", "Contributor: " + comment + " and the rest"}),
       "Contributor: ", comment},
      {"a name cut at a blank", msp({"Name: " + name + " and the rest"}), "Name: ", name},
      {"a name cut inside a letter of two bytes", msp({"Name: " + name + e}), "Name: ", name},
      {"a name as long as its field with a synonym after it", msp({"Name: " + name.substr(1), "Synon: another name"}),
       "Name: ", name.substr(1)},
      {"a \"Scan\" text's name cut inside a letter of two bytes",
       {"Scan " + std::string(63, 's') + e + "x", "m/z abundance", "41 100 43 999"},
       "Name: ",
       "Scan " + std::string(63, 's')},
      // A card image's name is the first 19 columns of its line.
      {"a card image's name after blanks", {"   TOLUENE", card}, "Name: ", "TOLUENE"},
      {"a card image's name cut inside a letter of two bytes",
       {"TOLUENE EXTRA NAME" + e, card},
       "Name: ",
       "TOLUENE EXTRA NAME"},
  };
  // Pasted, and opened from a file: the first save writes the field as kept, the second the
  // same bytes.
  const auto saveOpenSave = [](const std::vector<std::string>& lines, const std::string& key, const std::string& kept) {
    for (const bool pasted : {true, false}) {
      SCOPED_TRACE(pasted ? "pasted" : "opened");
      DocFixture f;
      if (pasted) {
        ASSERT_EQ(f.doc->PasteClipboardLines(lines), 0);
      } else {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        testing_support::WriteTextFile(f.dir / "given.msp", text);
        ASSERT_TRUE(f.doc->OnOpenDocument(f.dir / "given.msp"));
      }
      const auto first = f.dir / "first.msp", second = f.dir / "second.msp";
      ASSERT_TRUE(f.doc->OnSaveDocument(first));
      const std::string saved = ReadAll(first);
      EXPECT_TRUE(platform::IsValidUtf8(saved));
      EXPECT_EQ(FieldOf(saved, key), kept);
      DocFixture other;
      ASSERT_TRUE(other.doc->OnOpenDocument(first));
      ASSERT_TRUE(other.doc->OnSaveDocument(second));
      EXPECT_EQ(ReadAll(second), saved);
    }
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    saveOpenSave(c.lines, c.key, c.kept);
  }

  // Real tandem records whose comment the record cuts at a blank: it holds 255 bytes, and the
  // 255th is the blank after Ro's comment (the reader adds the record's other fields to it)
  // and a blank of Re's.
  const auto tandem = UnpackedTandemFile();
  if (!tandem) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  for (const char* db : {"MSBNK-RIKEN-PR303804", "MSBNK-RIKEN-PR305318"}) {  // ginsenosides Ro and Re
    SCOPED_TRACE(db);
    testing_support::TempDir dir;
    ASSERT_TRUE(brenzik_test::WriteMspRecordWithDb(*tandem, db, dir / "record.msp"));
    const std::string record = ReadAll(dir / "record.msp");
    const std::string given = FieldOf(record, "Comments: ");
    ASSERT_GE(given.size(), 254u);
    ASSERT_TRUE(given.size() == 254 || given[254] == ' ') << given;
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < record.size(); at = end + 1) {
      end = std::min(record.find('\n', at), record.size());
      lines.push_back(record.substr(at, end - at));
    }
    saveOpenSave(lines, "Comments: ", given.substr(0, 254));
  }
}

TEST(DocumentFiles, DefaultPathOfAHandedOverCompound) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"2,4-D [acid]", "24-Dacid.MSP"}, {"benzene.spc", "benzene.spc"}, {"", "MassSpec.MSP"}};
  for (const Case& c : cases) {
    DocFixture f;
    f.doc->compound.precursorType = "[M+H]+";
    f.doc->SetDefaultPathName(c.name, "/opt/brenzik");
    EXPECT_EQ(f.doc->pathName(), std::filesystem::path("/opt/brenzik") / c.file) << c.name;
    EXPECT_EQ(f.doc->title(), *c.name ? std::string(c.name) + " [M+H]+" : "[M+H]+");
    EXPECT_TRUE(f.doc->modified());
  }
}

TEST(DocumentSettings, OptionTogglesReachTheIniFileWhenTheDocumentEnds) {
  testing_support::TempDir dir;
  {
    BrenzikDoc doc(dir / "BRENZIK.INI", {});
    EXPECT_TRUE(doc.OptionState(OptionToggle::kErrorSound));
    EXPECT_FALSE(doc.Toggle(OptionToggle::kErrorSound));
    EXPECT_TRUE(doc.Toggle(OptionToggle::kOnTop));
    EXPECT_TRUE(doc.Toggle(OptionToggle::kPrintBlackAndWhite));
    EXPECT_FALSE(doc.Toggle(OptionToggle::kPrintBlackAndWhite));
  }
  BrenzikDoc doc(dir / "BRENZIK.INI", {});
  EXPECT_FALSE(doc.OptionState(OptionToggle::kErrorSound));
  EXPECT_TRUE(doc.OptionState(OptionToggle::kOnTop));
  EXPECT_FALSE(doc.OptionState(OptionToggle::kPrintBlackAndWhite));
}

TEST(HandOverCompletion, MatchesTheResolutionNamesTheCompoundAndShowsTheWindow) {
  struct Case {
    int decimals;
    bool lowResolution;
    bool switches;
    const char* name;
  } cases[] = {{4, true, true, "caffeine"}, {0, false, true, "caffeine"}, {4, false, false, ""}, {0, true, false, "x"}};
  for (const Case& c : cases) {
    DocFixture f;
    BrenzikDoc& doc = *f.doc;
    RecordingView view;
    doc.AddView(&view);
    doc.Slot(3).firstPeaks.decimals = c.decimals;
    doc.tolerance.lowResolution = c.lowResolution;
    doc.ionisation.savedMode = 23;
    int switched = 0, shown = 0;
    bool fragmentsShownWhileSwitching = false;
    const TransferActions actions{[&] {
                                    ++switched;
                                    fragmentsShownWhileSwitching = doc.values.options.showFragments;
                                  },
                                  [&] { ++shown; }};
    doc.ProcessTransfer(actions);  // nothing pending: nothing happens
    EXPECT_EQ(shown, 0);
    doc.SetPendingHandover(c.name);
    doc.ProcessTransfer(actions);
    EXPECT_EQ(switched, c.switches ? 1 : 0) << c.decimals << c.lowResolution;
    EXPECT_EQ(fragmentsShownWhileSwitching, c.switches);
    EXPECT_FALSE(doc.values.options.showFragments);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view.hints, std::vector<int>{kHintNewData});
    EXPECT_EQ(view.names.empty(), std::string(c.name).empty());
    EXPECT_EQ(doc.ionisation.savedMode, 0);
    EXPECT_FALSE(doc.HasPendingHandover());
    doc.RemoveView(&view);
  }
}

}  // namespace
}  // namespace brenzik
