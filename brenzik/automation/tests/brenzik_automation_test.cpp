// The automation objects: members, errors, the holds that decide when the program ends, and
// a handed-over structure perceived as one read from a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/testing/doc_test_support.h"
#include "common/automation/automation_ids.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/formats/structure_molfile.h"
#include "corvash/compound_transfer.h"
#include "platform/files.h"

namespace brenzik {
namespace {

using automation::Request;
using automation::Value;
namespace am = automation::app_member;
namespace sm = automation::simple_member;

// Stands in for the program around the automation objects: each call they make is logged as one
// entry, in order, and nothing is shown or closed in earnest. A test has to play what would
// follow, such as a client going after "disconnect".
struct RecordingHost : AutomationHost {
  std::vector<std::string> log;
  std::string told;  // what the last close told the user
  std::function<void()> calculatorClosed;  // what the Isotope Calculator's close will call
  void ShowWindow(bool show) override { log.push_back(show ? "show" : "hide"); }
  void StartTransferTimer() override { log.push_back("timer"); }
  void Revoke() override { log.push_back("revoke"); }
  void DisconnectAllClients() override { log.push_back("disconnect"); }
  void CloseProgram(const std::string& why) override {
    log.push_back("close");
    told = why;
  }
  void OpenIsotopeCalculator(const std::string& formula, std::function<void()> closed) override {
    log.push_back("calculator " + formula);
    calculatorClosed = std::move(closed);
  }
  int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

// The order of the members matters: `objects` is built from the document and the host, so both
// come before it and outlive it. `automationStart` is true for a program a client started and
// false for one the user started.
struct Fixture {
  brenzik_test::DocFixture docs;
  RecordingHost host;
  BrenzikAutomation objects;
  explicit Fixture(bool automationStart, DormikEntries dormik = {})
      : docs(GetQualEntry{}, std::move(dormik)), objects(*docs.doc, host, "/opt/brenzik", automationStart) {}
  // Goes straight to Invoke, with no socket or frame in between. `client` is a number the test
  // picks and must have been passed to ClientConnected, or the answer is kDisconnected.
  automation::Reply Call(int client, std::string obj, std::string op, int32_t member, Value v = {}) {
    Request r;
    r.object = std::move(obj);
    r.op = std::move(op);
    r.dispatchId = member;
    r.value = std::move(v);
    return objects.Invoke(client, r);
  }
};

// A hand-over array in its fixed order: numbers, texts, peaks and, where given, a structure as the
// fourth element. The peaks are mass and abundance in turn, so the six numbers make three peaks:
// 31 with 999, 45 with 500 and 46 with 200.
Value Ethanol() {
  return Value::Variants({Value::Numbers(automation::kVtI4, {64175, 0, 1, 46, 0}), Value::Texts({"Ethanol", "C2H6O", ""}),
                          Value::Numbers(automation::kVtI4, {31, 999, 45, 500, 46, 200})});
}

TEST(BrenzikAutomation, ClientStartedProgramLivesWhileHeldAndClosesWhenLetGo) {
  Fixture f(true);
  f.objects.ClientConnected(1);
  // The count is 1 with nobody connected, so 2 means one client. A shown window adds one more, and
  // the program closes when the count is back at 1, not at 0.
  EXPECT_EQ(f.objects.applicationHolds(), 2);
  EXPECT_EQ(f.Call(1, "app", "put", am::kVisible, Value::Bool(false)).hr, automation::kOk);
  EXPECT_EQ(f.host.Count("hide"), 0) << "hiding a hidden window does nothing";
  ASSERT_EQ(f.Call(1, "app", "call", am::kCreateSimpleObj).value.text, "simple");
  ASSERT_EQ(f.Call(1, "app", "call", am::kCreateSimpleObj).hr, automation::kOk);
  EXPECT_EQ(f.objects.transferHolds(), 2) << "the same transfer object, held once";
  ASSERT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, Ethanol()).hr, automation::kOk);
  // The name and peaks are in the document as soon as the call returns; pending is what the timer
  // will do next. The recording host never runs that timer, so the next hand-over finds this one
  // still waiting.
  EXPECT_TRUE(f.docs.doc->HasPendingHandover());
  EXPECT_EQ(f.host.Count("timer"), 1);
  EXPECT_EQ(f.docs.doc->compound.name, "Ethanol");
  EXPECT_EQ(f.docs.doc->Slot(3).secondPeaks.peaks.size(), 3u);
  EXPECT_EQ(f.objects.objVal().state(), 1) << "a handed-over spectrum is complete: ObjVal takes only a start";
  // A second hand-over before the timer ran is refused and shows the window.
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, Ethanol()).hr, automation::kInvalidArg);
  EXPECT_TRUE(f.objects.visible());
  EXPECT_EQ(f.objects.applicationHolds(), 3) << "a shown window holds the program";
  EXPECT_EQ(f.Call(1, "app", "get", am::kVisible).value.number, -1);
  // Compared whole, 0x10000 is not 0 and would count as true; cut to the 16 bits of a variant
  // boolean, whose true is the -1 read above, it is false.
  EXPECT_EQ(f.Call(1, "app", "put", am::kVisible, Value::Int(0x10000)).hr, automation::kOk) << "low 16 bits are 0: hide";
  EXPECT_FALSE(f.objects.visible());
  EXPECT_EQ(f.host.Count("close"), 0);
  f.objects.ClientGone(1);
  EXPECT_EQ(f.objects.applicationHolds(), 1);
  // With "close" as the last entry, the one revoke counted below must have come before it.
  EXPECT_EQ(f.host.log.back(), "close");
  EXPECT_EQ(f.host.told, kClosedForTheClient) << "the user saw the window: told why it goes";
  EXPECT_EQ(f.host.Count("revoke"), 1);
  // The one show is from the refused hand-over. In a program the user started, letting go of the
  // transfer object would add another.
  EXPECT_EQ(f.host.Count("show"), 1) << "no bring-to-front in a program a client started";
}

// A window the user closed needs no word when the program ends, whether the client lets go
// before or after the close; a client that shows the window again makes its close worth telling.
TEST(BrenzikAutomation, ClientStartedProgramClosedByTheUserTellsNothing) {
  // Each case ends with the window hidden and no client, so each closes once; `told` depends on
  // who hid the window after it was last shown.
  const struct {
    const char* what;
    std::vector<std::string> steps;  // "client shows", "client hides", "user closes", "client goes"
    const char* told;
  } cases[] = {
      {"the client goes, then the user closes the window", {"client shows", "client goes", "user closes"}, ""},
      {"the user closes the window, then the client goes", {"client shows", "user closes", "client goes"}, ""},
      {"shown again by the client after the user's close",
       {"client shows", "user closes", "client shows", "client hides", "client goes"},
       kClosedForTheClient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(true);
    f.objects.ClientConnected(1);
    for (const std::string& step : c.steps) {
      // Runs before each step, so the close can come from the last step alone. In the first case
      // the window still holds the program after the client has gone: 1 + 1 = 2.
      EXPECT_EQ(f.host.Count("close"), 0) << "closed before " << step;
      // A client hides the window by a put on Visible, the user by ShowMainWindow(false) directly.
      // Both hide it, but just the first leaves something to tell.
      if (step == "client shows" || step == "client hides")
        ASSERT_EQ(f.Call(1, "app", "put", am::kVisible, Value::Bool(step == "client shows")).hr, automation::kOk);
      else if (step == "user closes")
        f.objects.ShowMainWindow(false);
      else
        f.objects.ClientGone(1);
    }
    EXPECT_FALSE(f.objects.visible());
    EXPECT_EQ(f.host.Count("close"), 1);
    EXPECT_EQ(f.host.told, c.told);
  }
}

TEST(BrenzikAutomation, UserStartedProgramStaysWhenTheClientGoesAndComesToTheFront) {
  Fixture f(false);
  f.objects.ShowMainWindow(true);
  f.objects.ClientConnected(4);
  f.Call(4, "app", "call", am::kCreateSimpleObj);
  f.host.log.clear();
  EXPECT_EQ(f.Call(4, "simple", "release", 0).hr, automation::kOk);
  EXPECT_EQ(f.host.log, std::vector<std::string>{"show"}) << "the client let go of the transfer object";
  f.objects.ClientGone(4);
  EXPECT_EQ(f.host.Count("close"), 0) << "the user still holds it through the window";
  f.objects.ShowMainWindow(false);  // the user closes the window
  EXPECT_EQ(f.host.Count("close"), 1);
  EXPECT_EQ(f.host.told, "") << "the user closed it";
}

// The Isotope Calculator asked for while the main window is hidden holds the program until it
// closes, as a shown window does: a program started for it alone ends with it, one a client
// holds stays for the client. Beside the shown main window it holds nothing.
TEST(BrenzikAutomation, AnIsotopeCalculatorWithoutTheMainWindowHoldsTheProgramUntilItCloses) {
  const struct {
    const char* what;
    bool automationStart, windowShown, client;
    // The starting hold of 1, plus one each for a shown window, a client and a calculator opened
    // without the window. That gives 1 + 1 for the calculator alone, 1 + 1 for the window with the
    // calculator uncounted, and 1 + 1 + 1 for the last case.
    int holdsWhileOpen;
    int closesWhenClosed;
  } cases[] = {
      {"started for the calculator alone", false, false, false, 2, 1},
      {"beside the shown main window", false, true, false, 2, 0},
      {"a hidden program a client holds", true, false, true, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.automationStart);
    if (c.windowShown) f.objects.ShowMainWindow(true);
    if (c.client) f.objects.ClientConnected(1);
    f.host.log.clear();
    if (c.client) ASSERT_EQ(f.Call(1, "app", "call", am::kIsotopeCalculator, Value::Text("C6H4Cl2")).hr, automation::kOk);
    else f.objects.OpenIsotopeCalculator("C6H4Cl2");
    EXPECT_EQ(f.host.log, std::vector<std::string>{"calculator C6H4Cl2"});
    EXPECT_EQ(f.objects.applicationHolds(), c.holdsWhileOpen);
    // Without a hold the host gets an empty function, so it has to be tested before it is called.
    EXPECT_EQ(static_cast<bool>(f.host.calculatorClosed), !c.windowShown) << "a hold to give back";
    if (f.host.calculatorClosed) f.host.calculatorClosed();
    EXPECT_EQ(f.host.Count("close"), c.closesWhenClosed);
    EXPECT_EQ(f.host.told, "");
  }

  // Asked for again while it holds: one hold; a formula must be a text.
  Fixture f(false);
  f.objects.OpenIsotopeCalculator("");
  f.objects.OpenIsotopeCalculator("C7H7Br");
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"calculator ", "calculator C7H7Br"}));
  // One hold per request would give 3 here, and closing the calculator once would leave 2 and keep
  // the program running.
  EXPECT_EQ(f.objects.applicationHolds(), 2);
  f.objects.ClientConnected(2);
  EXPECT_EQ(f.Call(2, "app", "call", am::kIsotopeCalculator, Value::Int(7)).hr, automation::kTypeMismatch);
  EXPECT_EQ(f.Call(2, "app", "call", am::kIsotopeCalculator).hr, automation::kOk) << "no formula: the calculator's own";
  // These are the first direct request and the client's call without a value. Had the refused
  // Int(7) reached the host as an empty formula, there would be three.
  EXPECT_EQ(f.host.Count("calculator "), 2);
  f.objects.ClientGone(2);
  EXPECT_EQ(f.host.Count("close"), 0) << "the calculator still holds it";
}

TEST(BrenzikAutomation, MembersByNumberOrNameAndOutOfOrderCalls) {
  Fixture f(true);
  f.objects.ClientConnected(1);
  Request byName;
  byName.object = "app";
  byName.op = "get";
  byName.memberName = "brenzikmessage";
  EXPECT_EQ(f.objects.Invoke(1, byName).value.text, "Simple Message");
  EXPECT_EQ(f.Call(1, "app", "put", am::kBrenzikMessage, Value::Text("hello")).hr, automation::kOk);
  EXPECT_EQ(f.objects.Invoke(1, byName).value.text, "hello");
  EXPECT_EQ(f.Call(1, "app", "get", am::kName).value.text, "Brenzik 1.0");
  EXPECT_EQ(f.Call(1, "app", "get", am::kFullName).value.text, "/opt/brenzik");
  EXPECT_EQ(f.Call(1, "app", "call", am::kSayBrenzik).hr, automation::kOk);

  // The rows share one fixture, and the first and the last rely on no CreateSimpleObj having been
  // called in this test. An unknown object or operation gives kUnexpected, an unknown or
  // unwritable member kMemberNotFound, a value of the wrong type kTypeMismatch.
  const struct {
    const char* what;
    std::string obj, op;
    int32_t member;
    Value value;
    int32_t hr;
  } refused[] = {
      {"transfer object before CreateSimpleObj", "simple", "put", sm::kObjVal, Value::Int(-1), automation::kUnexpected},
      {"unknown member", "app", "get", 0x12345, {}, automation::kMemberNotFound},
      {"put on a read-only member", "app", "put", am::kName, Value::Text("x"), automation::kMemberNotFound},
      {"Visible with a text", "app", "put", am::kVisible, Value::Text("yes"), automation::kTypeMismatch},
      {"unknown object", "doc", "get", 0, {}, automation::kUnexpected},
      {"unknown operation", "app", "invoke", am::kName, {}, automation::kUnexpected},
      {"release of what is not held", "simple", "release", 0, {}, automation::kUnexpected},
  };
  for (const auto& c : refused) EXPECT_EQ(f.Call(1, c.obj, c.op, c.member, c.value).hr, c.hr) << c.what;
  EXPECT_EQ(f.Call(2, "app", "get", am::kName).hr, automation::kDisconnected) << "not a connected client";
  // These refusals leave the window hidden, unlike a refused hand-over, which shows it.
  EXPECT_FALSE(f.objects.visible());
}

TEST(BrenzikAutomation, RefusedHandOverChangesNothingAndPeakCallsActAtOnce) {
  Fixture f(true);
  f.objects.ClientConnected(1);
  f.Call(1, "app", "call", am::kCreateSimpleObj);
  BrenzikDoc& doc = *f.docs.doc;
  doc.compound.name = "Before";
  doc.structure.pointCount = 2;
  doc.Slot(3).secondPeaks.peaks = {{"77", 77, 999, 0}};
  // The peak list has an odd count: 41 goes with 5, but 43 has no abundance. The name "After"
  // comes ahead of it in the array, so the parts must be checked before the first is stored.
  const Value bad = Value::Variants({Value::Numbers(automation::kVtI4, {1, 2, 3, 200}), Value::Texts({"After"}),
                                     Value::Numbers(automation::kVtI4, {41, 5, 43}),
                                     Value::Numbers(automation::kVtI4, {1, 0, 0, 0, 0, 0, 0})});
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, bad).hr, automation::kInvalidArg);
  EXPECT_EQ(doc.compound.name, "Before");
  // EXPECT_EQ takes references; the plus hands it a promoted copy instead of the field itself.
  EXPECT_EQ(+doc.structure.pointCount, 2);
  ASSERT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 1u);
  EXPECT_FALSE(doc.HasPendingHandover());
  EXPECT_TRUE(f.objects.visible()) << "a refusal shows the window";

  EXPECT_EQ(f.Call(1, "simple", "put", sm::kVarSaMzAndAbund, Value::Numbers(automation::kVtI4, {1, 2, 3})).hr,
            automation::kInvalidArg);
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 1u) << "a refused peak array keeps the spectrum";
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kVarSaMzAndAbund, Value::Numbers(automation::kVtI2, {50, 10, 51, 20})).hr,
            automation::kOk);
  // The four numbers are the pairs 50, 10 and 51, 20. The new list replaces the old peak; added to
  // it, there would be three.
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 2u);
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kObjVal, Value::Int(77)).hr, automation::kFail) << "only -1 after a peak array";
  // The value is kept although the put was refused, and reads back as 77.
  EXPECT_EQ(f.Call(1, "simple", "get", sm::kObjVal).value.number, 77);
  // Peaks can also come one number at a time: -1 starts a spectrum, 60 and 5 are one peak's mass
  // and abundance, and -2 ends it. The new spectrum takes the place of the two peaks from before.
  for (int32_t v : {-1, 60, 5, -2}) EXPECT_EQ(f.Call(1, "simple", "put", sm::kObjVal, Value::Int(v)).hr, automation::kOk);
  ASSERT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 1u);
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks[0].mz, 60);

  // A structure alone is stored at once: nothing is left for the timer.
  const Value structure = Value::Variants({Value::Empty(), Value::Empty(), Value::Empty(),
                                           Value::Numbers(automation::kVtI2, {1, 0, 0, 0, 0, 3, 4})});
  f.host.log.clear();
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, structure).hr, automation::kOk);
  EXPECT_EQ(+doc.structure.pointX[0], 3);
  EXPECT_FALSE(doc.HasPendingHandover());
  EXPECT_EQ(f.host.Count("timer"), 0);
}

TEST(BrenzikAutomation, QuitAndTheEmergencyQuitDisconnectTheClients) {
  Fixture user(false);
  user.objects.ClientConnected(1);
  // The reply is kOk even where the quit does nothing, so the log has to show it.
  EXPECT_EQ(user.Call(1, "app", "emergencyQuit", 0).hr, automation::kOk);
  EXPECT_EQ(user.host.Count("disconnect"), 0) << "no effect in a program the user started";
  EXPECT_EQ(user.Call(1, "app", "call", am::kQuit).hr, automation::kOk);
  EXPECT_EQ(user.host.Count("revoke"), 1);
  EXPECT_EQ(user.host.Count("disconnect"), 1);

  Fixture client(true);
  client.objects.ClientConnected(1);
  client.objects.EmergencyQuit();
  EXPECT_EQ(client.host.Count("disconnect"), 1);
  client.objects.ClientGone(1);
  EXPECT_EQ(client.host.Count("close"), 1);
  EXPECT_EQ(client.host.told, "") << "never shown: nothing to tell";
  EXPECT_EQ(client.host.Count("revoke"), 1) << "revoked once";
}

TEST(BrenzikAutomation, MemberNamesAnyCase) {
  EXPECT_EQ(AutomationMemberId("app", "VISIBLE"), am::kVisible);
  EXPECT_EQ(AutomationMemberId("app", "isotopecalculator"), am::kIsotopeCalculator);
  EXPECT_EQ(AutomationMemberId("simple", "idnamespecstruct"), sm::kIdNameSpecStruct);
  // Names are looked up per object: "Visible" belongs to "app", so "simple" does not know it.
  EXPECT_EQ(AutomationMemberId("simple", "Visible"), std::nullopt);
  EXPECT_EQ(AutomationMemberId("other", "Name"), std::nullopt);
}

// What the fragments make of one compound: the structure pane's caption, every listed
// fragment (nominal mass and score), and how the drawing's rings were perceived.
struct Perceived {
  std::string caption;
  std::vector<std::pair<int, int>> fragments;
  int aromaticBonds = 0;
  int ringCentres = 0;
  bool operator==(const Perceived&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Perceived& p) {
  out << p.caption << ", " << p.aromaticBonds << " aromatic bonds, " << p.ringCentres << " ring centres, fragments";
  for (const auto& [mass, score] : p.fragments) out << ' ' << mass << ':' << score;
  return out;
}

// Changes the document it reads, as it takes the spectrum and runs the fragmentation; the test
// calls it once per document.
Perceived Perceive(BrenzikDoc& doc) {
  Perceived p;
  const StructureRecord& s = doc.structure;
  // Each bond has two ends, so bondEndCount is halved: 12 ends are 6 bonds. Type 3 is aromatic in
  // this record; a molfile writes it as 4.
  for (int i = 0; i < s.bondEndCount / 2; ++i) p.aromaticBonds += s.bondType[i] == 3;
  p.ringCentres = s.ringCount;
  doc.TakeIncomingSpectrum();  // what the spectrum pane does on a new compound
  doc.tolerance.lowResolution = true;
  if (!doc.fragments().RunFragmentation()) return p;
  p.caption = doc.fragments().StructureCaption();
  const FragmentList& list = doc.fragments().list();
  for (int i = 0; i < list.GetCount(); ++i)
    if (const FragmentRecord* r = list.ListedRecord(i)) p.fragments.emplace_back(r->nominalMass, r->score);
  return p;
}

// The SD record at `kekule` with its molfile replaced by `molfile`.
std::string WithMolfile(const std::filesystem::path& kekule, const std::string& molfile) {
  const std::string record = platform::ReadWholeFile(kekule).value_or("");
  const size_t end = record.find("M  END");
  if (end == std::string::npos) return {};
  // Keeps what follows the "M  END" line, the SD data fields with the spectrum, so the drawing
  // alone changes.
  return molfile + record.substr(record.find('\n', end) + 1);
}

// Each compound goes in by three ways: the file as drawn, the file with aromatic bonds, and a
// hand-over. The first result is the reference for the other two, and the three use the same
// library entries.
TEST(BrenzikAutomation, AHandedOverRingInKekuleFormFragmentsAsTheSameRingReadFromAFile) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DormikLibrary library;
  std::string message;
  ASSERT_TRUE(library.Load(DORMIK_LIBRARY_PATH, &message)) << message;
  // The public structures are drawn in Kekulé form; each is also given with its rings drawn
  // as aromatic bonds, and as Tolvan hands it over from a library built of the same record.
  for (const char* name : {"BROMOBENZENE", "TOLUENE", "NAPHTHALENE", "DIETHYL PHTHALATE", "PYRIDINE"}) {
    SCOPED_TRACE(name);
    brenzik_test::DocFixture fromFile(GetQualEntry{}, library.entries());
    const auto kekule = fromFile.dir / "kekule.sdf";
    ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, name, kekule));
    ASSERT_TRUE(fromFile.doc->OnOpenDocument(kekule));
    const Perceived read = Perceive(*fromFile.doc);
    // Guards the comparisons below: without a ring and fragments here, three equally empty results
    // would pass.
    ASSERT_GT(read.aromaticBonds, 0) << "the Kekulé ring is read as aromatic";
    ASSERT_FALSE(read.fragments.empty());

    formats::ParsedMolecule molecule;
    std::string error;
    // Starts from the structure as perceived, where the ring bonds are aromatic already, so the
    // written molfile carries them as type 4.
    ASSERT_TRUE(formats::StructureToMolecule(fromFile.doc->structure, molecule, error)) << error;
    ASSERT_TRUE(std::any_of(molecule.bonds.begin(), molecule.bonds.end(), [](const auto& b) { return b.type == 4; }));
    const auto aromatic = fromFile.dir / "aromatic.sdf";
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete when it is opened below.
    std::ofstream(aromatic, std::ios::binary) << WithMolfile(kekule, formats::WriteMolfile(molecule, name, ""));
    brenzik_test::DocFixture fromAromatic(GetQualEntry{}, library.entries());
    ASSERT_TRUE(fromAromatic.doc->OnOpenDocument(aromatic));
    EXPECT_EQ(Perceive(*fromAromatic.doc), read) << "drawn with aromatic bonds";

    std::string readError;
    // Reads the file anew instead of using the structure in `fromFile`, whose ring is already
    // aromatic, so that the hand-over carries the Kekulé form.
    auto reader = formats::SpectrumFileReader::Open(kekule, &readError);
    ASSERT_TRUE(reader) << readError;
    formats::ImportedSpectrum item;
    ASSERT_TRUE(reader->Next(item) && item.structure);
    formats::OwnedEngineRecord owned;
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
    Fixture handOver(true, library.entries());
    handOver.objects.ClientConnected(1);
    handOver.Call(1, "app", "call", am::kCreateSimpleObj);
    ASSERT_EQ(handOver.Call(1, "simple", "put", sm::kIdNameSpecStruct,
                            corvash::BuildCompoundTransferArray(owned.record, name))
                  .hr,
              automation::kOk);
    EXPECT_EQ(Perceive(*handOver.docs.doc), read) << "handed over in Kekulé form";
  }
}

}  // namespace
}  // namespace brenzik
