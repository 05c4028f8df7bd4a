// The automation objects: members, errors and the holds that decide when the program ends.

#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/shell/tests/doc_test_support.h"
#include "common/automation/automation_ids.h"

namespace brenzik {
namespace {

using automation::Request;
using automation::Value;
namespace am = automation::app_member;
namespace sm = automation::simple_member;

struct RecordingHost : AutomationHost {
  std::vector<std::string> log;
  void ShowWindow(bool show) override { log.push_back(show ? "show" : "hide"); }
  void StartTransferTimer() override { log.push_back("timer"); }
  void Revoke() override { log.push_back("revoke"); }
  void DisconnectAllClients() override { log.push_back("disconnect"); }
  void CloseProgram() override { log.push_back("close"); }
  int Count(const std::string& what) const { return static_cast<int>(std::count(log.begin(), log.end(), what)); }
};

struct Fixture {
  brenzik_test::DocFixture docs;
  RecordingHost host;
  BrenzikAutomation objects;
  explicit Fixture(bool automationStart) : objects(*docs.doc, host, "/opt/brenzik", automationStart) {}
  automation::Reply Call(int client, std::string obj, std::string op, int32_t member, Value v = {}) {
    Request r;
    r.object = std::move(obj);
    r.op = std::move(op);
    r.dispatchId = member;
    r.value = std::move(v);
    return objects.Invoke(client, r);
  }
};

Value Ethanol() {
  return Value::Variants({Value::Numbers(automation::kVtI4, {64175, 0, 1, 46, 0}), Value::Texts({"Ethanol", "C2H6O", ""}),
                          Value::Numbers(automation::kVtI4, {31, 999, 45, 500, 46, 200})});
}

TEST(BrenzikAutomation, ClientStartedProgramLivesWhileHeldAndClosesWhenLetGo) {
  Fixture f(true);
  f.objects.ClientConnected(1);
  EXPECT_EQ(f.objects.applicationHolds(), 2);
  EXPECT_EQ(f.Call(1, "app", "put", am::kVisible, Value::Bool(false)).hr, automation::kOk);
  EXPECT_EQ(f.host.Count("hide"), 0) << "hiding a hidden window does nothing";
  ASSERT_EQ(f.Call(1, "app", "call", am::kCreateSimpleObj).value.text, "simple");
  ASSERT_EQ(f.Call(1, "app", "call", am::kCreateSimpleObj).hr, automation::kOk);
  EXPECT_EQ(f.objects.transferHolds(), 2) << "the same transfer object, held once";
  ASSERT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, Ethanol()).hr, automation::kOk);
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
  EXPECT_EQ(f.Call(1, "app", "put", am::kVisible, Value::Int(0x10000)).hr, automation::kOk) << "low 16 bits are 0: hide";
  EXPECT_FALSE(f.objects.visible());
  EXPECT_EQ(f.host.Count("close"), 0);
  f.objects.ClientGone(1);
  EXPECT_EQ(f.objects.applicationHolds(), 1);
  EXPECT_EQ(f.host.log.back(), "close");
  EXPECT_EQ(f.host.Count("revoke"), 1);
  EXPECT_EQ(f.host.Count("show"), 1) << "no bring-to-front in a program a client started";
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
  const Value bad = Value::Variants({Value::Numbers(automation::kVtI4, {1, 2, 3, 200}), Value::Texts({"After"}),
                                     Value::Numbers(automation::kVtI4, {41, 5, 43}),
                                     Value::Numbers(automation::kVtI4, {1, 0, 0, 0, 0, 0, 0})});
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kIdNameSpecStruct, bad).hr, automation::kInvalidArg);
  EXPECT_EQ(doc.compound.name, "Before");
  EXPECT_EQ(+doc.structure.pointCount, 2);
  ASSERT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 1u);
  EXPECT_FALSE(doc.HasPendingHandover());
  EXPECT_TRUE(f.objects.visible()) << "a refusal shows the window";

  EXPECT_EQ(f.Call(1, "simple", "put", sm::kVarSaMzAndAbund, Value::Numbers(automation::kVtI4, {1, 2, 3})).hr,
            automation::kInvalidArg);
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 1u) << "a refused peak array keeps the spectrum";
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kVarSaMzAndAbund, Value::Numbers(automation::kVtI2, {50, 10, 51, 20})).hr,
            automation::kOk);
  EXPECT_EQ(doc.Slot(3).secondPeaks.peaks.size(), 2u);
  EXPECT_EQ(f.Call(1, "simple", "put", sm::kObjVal, Value::Int(77)).hr, automation::kFail) << "only -1 after a peak array";
  EXPECT_EQ(f.Call(1, "simple", "get", sm::kObjVal).value.number, 77);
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
  EXPECT_EQ(client.host.Count("revoke"), 1) << "revoked once";
}

TEST(BrenzikAutomation, MemberNamesAnyCase) {
  EXPECT_EQ(AutomationMemberId("app", "VISIBLE"), am::kVisible);
  EXPECT_EQ(AutomationMemberId("simple", "idnamespecstruct"), sm::kIdNameSpecStruct);
  EXPECT_EQ(AutomationMemberId("simple", "Visible"), std::nullopt);
  EXPECT_EQ(AutomationMemberId("other", "Name"), std::nullopt);
}

}  // namespace
}  // namespace brenzik
