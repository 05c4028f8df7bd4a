/*
 * Carries out client requests on the application and transfer objects and counts the holds that
 * keep the program running. Invoke checks the object, the operation and the client's hold, then
 * passes member access to InvokeApp or InvokeSimple, which change the window, the document or the
 * counts. Connecting, showing the window and opening the calculator while the window is hidden
 * each add to appCount_, and their counterparts go through ReleaseApp, which starts the close when
 * only the program's own hold is left. Peaks and compound data are decoded into copies and reach
 * the document only after decoding succeeds.
 */
#include "brenzik/automation/brenzik_automation.h"

#include <cmath>

#include "brenzik/input/spectrum_input.h"
#include "brenzik/shell/brenzik_doc.h"
#include "common/automation/automation_ids.h"
#include "platform/codepage.h"

namespace brenzik {
namespace {

using automation::Reply;
using automation::Request;
using automation::Value;
namespace am = automation::app_member;
namespace sm = automation::simple_member;

struct MemberName {
  std::string_view name;
  int32_t id;
};
// Used both to look names up and to answer "describe", which lists the entries in this order as
// name=number.
constexpr MemberName kAppMembers[] = {
    {"Application", am::kApplication}, {"FullName", am::kFullName},   {"Name", am::kName},
    {"Parent", am::kParent},           {"Visible", am::kVisible},     {"Quit", am::kQuit},
    {"BrenzikMessage", am::kBrenzikMessage}, {"CreateSimpleObj", am::kCreateSimpleObj}, {"SayBrenzik", am::kSayBrenzik},
    {"IsotopeCalculator", am::kIsotopeCalculator},
};
constexpr MemberName kSimpleMembers[] = {
    {"ObjVal", sm::kObjVal},
    {"VarSaMzAndAbund", sm::kVarSaMzAndAbund},
    {"IdNameSpecStruct", sm::kIdNameSpecStruct},
    {"Quit", sm::kQuit},
};

Reply Answer(int32_t hr, Value value = {}) {
  Reply r;
  r.hr = hr;
  r.value = std::move(value);
  return r;
}

Reply Refuse(int32_t hr, std::string why) {
  Reply r;
  r.hr = hr;
  r.error = std::move(why);
  return r;
}

// A whole number carried by a value (16/32-bit integer, boolean, or a whole real).
std::optional<int32_t> WholeNumber(const Value& v) {
  if (v.IsArray()) return std::nullopt;
  switch (v.type) {
    case automation::kVtI2:
    case automation::kVtI4:
    case automation::kVtBool: return static_cast<int32_t>(v.number);
    case automation::kVtR4:
    case automation::kVtR8:
      // The range is tested before the cast because converting an out-of-range real to an integer
      // is undefined; 3e9 therefore gives nullopt, and so do infinities and NaN.
      if (std::isfinite(v.number) && v.number >= INT32_MIN && v.number <= INT32_MAX)
        return static_cast<int32_t>(std::nearbyint(v.number));
      return std::nullopt;
    default: return std::nullopt;
  }
}

}  // namespace

// The object has to be given because both tables contain a "Quit", each with its own entry.
std::optional<int32_t> AutomationMemberId(std::string_view object, std::string_view name) {
  const auto find = [name](const auto& table) -> std::optional<int32_t> {
    for (const MemberName& m : table)
      if (platform::EqualNoCase(m.name, name)) return m.id;
    return std::nullopt;
  };
  if (object == "app") return find(kAppMembers);
  if (object == "simple") return find(kSimpleMembers);
  return std::nullopt;
}

BrenzikAutomation::BrenzikAutomation(BrenzikDoc& doc, AutomationHost& host, std::string fullName, bool automationStart)
    : doc_(doc), host_(host), fullName_(std::move(fullName)), message_(automation::kInitialMessage),
      automationStart_(automationStart) {}

void BrenzikAutomation::ClientConnected(int client) {
  // A new Client starts with holdsApp true, and the increment below is the count that belongs to
  // it. The two must change together, or the program would close too early or not at all.
  clients_[client] = Client{};
  ++appCount_;
}

void BrenzikAutomation::ClientGone(int client) {
  const auto found = clients_.find(client);
  if (found == clients_.end()) return;
  // The holds are copied and the entry erased before anything is released, so a second report for
  // the same client finds nothing and cannot lower the counts twice.
  const Client held = found->second;
  clients_.erase(found);
  if (held.holdsSimple) ReleaseSimple();
  if (held.holdsApp) ReleaseApp();
}

// The program's own hold is 1, so reaching 1 means nobody else is left. With one client and a
// shown window the count is 3; the client leaving makes it 2, and hiding the window makes it 1 and
// closes the program. closing_ keeps CloseProgram from being asked for twice.
void BrenzikAutomation::ReleaseApp() {
  if (appCount_ == 0) return;
  --appCount_;
  if (appCount_ == 1 && !closing_) {
    closing_ = true;
    // Quit sets the same flag, so the host is told to revoke once, whichever comes first.
    if (!revoked_) {
      revoked_ = true;
      host_.Revoke();
    }
    // The window a client showed the user vanishes with the client's hold: say why it goes.
    // A window the user closed needs no word.
    host_.CloseProgram(shownForClient_ ? kClosedForTheClient : "");
  }
}

void BrenzikAutomation::ReleaseSimple() {
  if (simpleCount_ == 0) return;
  --simpleCount_;
  // A client let go of the transfer object: a program the user started comes to the front.
  if (simpleCount_ == 1 && visible_ && !automationStart_) host_.ShowWindow(true);
}

// Three cases: hiding a hidden window does nothing, showing a shown one only brings it forward,
// and a real change updates the views, the host and the hold. Because the hold moves only on a
// real change, repeated requests cannot unbalance appCount_.
void BrenzikAutomation::SetWindowShown(bool show, bool byClient) {
  if (!visible_ && !show) return;
  if (visible_ == show) {
    host_.ShowWindow(true);  // shown again: to the front, no further hold
    return;
  }
  // Set before the views and the host are called, so that a nested call sees the new state.
  visible_ = show;
  HintPayload shown;
  shown.value = show ? 1 : 0;
  doc_.UpdateAllViews(nullptr, kHintWindowShown, shown);
  host_.ShowWindow(show);
  if (show) {
    shownForClient_ = shownForClient_ || automationStart_;
    ++appCount_;
  } else {
    // This has to precede ReleaseApp, which reads the flag to choose the closing message. A hide
    // by the user clears it and the program closes without a word; a hide by a client leaves it
    // set.
    if (!byClient) shownForClient_ = false;
    ReleaseApp();
  }
}

// Does not close the program itself. The close follows from the clients' holds ending through
// ClientGone, so a shown window or a calculator hold still keeps the program running.
void BrenzikAutomation::Quit() {
  if (!revoked_) {
    revoked_ = true;
    host_.Revoke();
  }
  host_.DisconnectAllClients();
}

void BrenzikAutomation::EmergencyQuit() {
  if (automationStart_) Quit();
}

void BrenzikAutomation::OpenIsotopeCalculator(const std::string& formula) {
  std::function<void()> closed;
  // At most one hold is taken for the calculator. A request made while that hold exists, or while
  // the window is shown, passes an empty callback, so ReleaseApp runs once for the one increment.
  if (!visible_ && !calculatorHolds_) {
    calculatorHolds_ = true;
    ++appCount_;
    closed = [this] {
      calculatorHolds_ = false;
      ReleaseApp();
    };
  }
  host_.OpenIsotopeCalculator(formula, std::move(closed));
}

// Emergency quit is handled before the object name is checked and so needs none. "describe" works
// without a hold on the object, while "release" and member access require one.
Reply BrenzikAutomation::Invoke(int clientId, const Request& r) {
  const auto found = clients_.find(clientId);
  if (found == clients_.end()) return Refuse(automation::kDisconnected, "the connection holds no object");
  Client& client = found->second;
  if (r.op == "emergencyQuit") {
    EmergencyQuit();
    return Answer(automation::kOk);
  }
  if (r.object != "app" && r.object != "simple") return Refuse(automation::kUnexpected, "unknown object \"" + r.object + "\"");
  if (r.op == "describe") {
    std::vector<std::optional<std::string>> names;
    const auto list = [&names](const auto& table) {
      for (const MemberName& m : table) names.push_back(std::string(m.name) + "=" + std::to_string(m.id));
    };
    if (r.object == "app") list(kAppMembers);
    else list(kSimpleMembers);
    return Answer(automation::kOk, Value::Texts(std::move(names)));
  }
  if (r.op == "release") {
    if (r.object == "app" && client.holdsApp) {
      // Cleared before the release so that ClientGone, when the connection ends later, does not
      // let the same hold go again.
      client.holdsApp = false;
      ReleaseApp();
    } else if (r.object == "simple" && client.holdsSimple) {
      client.holdsSimple = false;
      ReleaseSimple();
    } else {
      return Refuse(automation::kUnexpected, "the connection does not hold \"" + r.object + "\"");
    }
    return Answer(automation::kOk);
  }
  if (r.op != "get" && r.op != "put" && r.op != "call") return Refuse(automation::kUnexpected, "unknown operation \"" + r.op + "\"");
  // A number sent by the client wins over a name. It is not checked here; an unknown one falls to
  // the default case of the member switch and is refused there.
  std::optional<int32_t> member = r.dispatchId;
  if (!member) member = AutomationMemberId(r.object, r.memberName);
  if (!member) return Refuse(automation::kMemberNotFound, "unknown member");
  if (r.object == "app") {
    if (!client.holdsApp) return Refuse(automation::kUnexpected, "the application object was released");
    return InvokeApp(client, r, *member);
  }
  if (!client.holdsSimple) return Refuse(automation::kUnexpected, "no transfer object: call CreateSimpleObj first");
  return InvokeSimple(client, r, *member);
}

// An operation that a member does not support breaks out of its case and reaches the shared
// refusal at the end.
Reply BrenzikAutomation::InvokeApp(Client& client, const Request& r, int32_t member) {
  const bool get = r.op == "get", put = r.op == "put", call = r.op == "call";
  switch (member) {
    case am::kApplication:
    case am::kParent:
      if (get) return Answer(automation::kOk, Value::Text("app"));
      break;
    case am::kFullName:
      if (get) return Answer(automation::kOk, Value::Text(fullName_));
      break;
    case am::kName:
      if (get) return Answer(automation::kOk, Value::Text(std::string(automation::kApplicationName)));
      break;
    case am::kVisible:
      if (get) return Answer(automation::kOk, Value::Bool(visible_));
      if (put) {
        const std::optional<int32_t> v = WholeNumber(r.value);
        if (!v) return Refuse(automation::kTypeMismatch, "Visible takes a boolean");
        // Only the low 16 bits count, the width of an automation boolean: -1 becomes 0xFFFF and
        // shows the window, while 65536 becomes 0 and hides it.
        SetWindowShown((*v & 0xFFFF) != 0, true);
        return Answer(automation::kOk);
      }
      break;
    case am::kQuit:
      if (call) {
        // This can remove the calling client's entry, so the client reference must not be used
        // afterwards.
        Quit();
        return Answer(automation::kOk);
      }
      break;
    case am::kBrenzikMessage:
      if (get) return Answer(automation::kOk, Value::Text(message_));
      if (put) {
        if (r.value.type != automation::kVtBstr || r.value.IsArray()) return Refuse(automation::kTypeMismatch, "BrenzikMessage takes a text");
        // A text value that carries no string is stored as an empty message.
        message_ = r.value.text.value_or("");
        return Answer(automation::kOk);
      }
      break;
    case am::kCreateSimpleObj:
      if (call || get) {
        // A connection has at most one hold on the transfer object; asking again returns the same
        // name without raising simpleCount_. After a release, the next request takes a new hold.
        if (!client.holdsSimple) {
          client.holdsSimple = true;
          ++simpleCount_;
        }
        return Answer(automation::kOk, Value::Text("simple"));
      }
      break;
    case am::kSayBrenzik:
      if (call) return Answer(automation::kOk);
      break;
    case am::kIsotopeCalculator:
      if (call) {
        // An absent argument is accepted and opens the calculator with an empty formula.
        if (!r.value.IsEmptyOrNull() && (r.value.type != automation::kVtBstr || r.value.IsArray()))
          return Refuse(automation::kTypeMismatch, "IsotopeCalculator takes a formula text");
        OpenIsotopeCalculator(r.value.text.value_or(""));
        return Answer(automation::kOk);
      }
      break;
    default: break;
  }
  return Refuse(automation::kMemberNotFound, "no such member or operation on the application object");
}

Reply BrenzikAutomation::InvokeSimple(Client& client, const Request& r, int32_t member) {
  (void)client;
  const bool get = r.op == "get", put = r.op == "put", call = r.op == "call";
  switch (member) {
    case sm::kObjVal:
      if (get) return Answer(automation::kOk, Value::Int(objVal_.lastValue()));
      if (put) {
        const std::optional<int32_t> v = WholeNumber(r.value);
        if (!v) return Refuse(automation::kTypeMismatch, "ObjVal takes a whole number");
        bool finished = false;
        // Put's status goes back to the client whether or not the transfer is complete; the views
        // are refreshed only when it reports that this value finished it.
        const int32_t hr = objVal_.Put(*v, doc_.Slot(3), doc_.GetNumOfDec(), &finished);
        if (finished) doc_.UpdateAllViews(nullptr, kHintNewData);
        return Answer(hr);
      }
      break;
    case sm::kVarSaMzAndAbund:
      if (put) return Answer(PutVarSaMzAndAbund(r.value));
      break;
    case sm::kIdNameSpecStruct:
      if (put) return Answer(PutIdNameSpecStruct(r.value));
      break;
    case sm::kQuit:
      if (call) {
        // Every client's hold on the transfer object ends (while anyone but the program holds it).
        if (simpleCount_ > 1) {
          // With two holders the count goes from 3 to 1, and the last release is the one that may
          // bring the window forward. The clients keep their application hold and can ask for the
          // transfer object again.
          for (auto& [id, c] : clients_) {
            if (!c.holdsSimple) continue;
            c.holdsSimple = false;
            ReleaseSimple();
          }
        }
        return Answer(automation::kOk);
      }
      break;
    default: break;
  }
  return Refuse(automation::kMemberNotFound, "no such member or operation on the transfer object");
}

// Decoding works on a copy of slot 3, so a refused value leaves the document, the ObjVal state and
// the views unchanged.
int32_t BrenzikAutomation::PutVarSaMzAndAbund(const Value& v) {
  DocSpectrum spectrum = doc_.Slot(3);
  const int32_t hr = DecodeTransferPeaks(v, spectrum, doc_.compound.molecularWeight);
  if (hr != automation::kOk) return hr;
  doc_.Slot(3) = std::move(spectrum);
  objVal_.SpectrumCompleted();
  doc_.UpdateAllViews(nullptr, kHintNewData);
  return hr;
}

int32_t BrenzikAutomation::PutIdNameSpecStruct(const Value& v) {
  // Only one hand-over may wait at a time. Another one is refused before it is decoded, so it
  // cannot replace data the waiting one has already put in the document.
  if (doc_.HasPendingHandover()) {
    SetWindowShown(true, true);
    return automation::kInvalidArg;
  }
  // The draft starts from the document's current contents, so whatever the decoder leaves alone
  // keeps its value when the draft is copied back.
  CompoundDraft draft{doc_.compound, doc_.Slot(3), doc_.structure};
  if (DecodeCompoundTransfer(v, doc_.GetNumOfDec(), draft) != automation::kOk) {
    // Nothing of a refused hand-over is kept.
    SetWindowShown(true, true);
    return automation::kInvalidArg;
  }
  doc_.compound = std::move(draft.header);
  doc_.Slot(3) = std::move(draft.spectrum);
  // A received drawing is perceived as one read from a file, so that a ring handed over in
  // Kekulé form is the same aromatic ring to the fragments, the drawing and the counts.
  if (draft.structureCleared) CopyStructureRecord(&doc_.structure, &draft.structure);
  // A hand-over without peaks leaves the ObjVal protocol where it was.
  if (draft.peaksGiven) objVal_.SpectrumCompleted();
  // The immediate path redraws and shows the window now. The delayed path does neither here: it
  // records the compound name as pending and leaves the rest to the timer.
  if (!draft.processLater) {
    doc_.UpdateAllViews(nullptr, kHintRedraw);  // a new structure alone is only redrawn
    SetWindowShown(true, true);
    return automation::kOk;
  }
  // The pending mark is set before the timer starts, so the hand-over is already recorded when the
  // timer ends, and further ones are refused while it stands.
  doc_.SetPendingHandover(doc_.compound.name);
  host_.StartTransferTimer();
  return automation::kOk;
}

}  // namespace brenzik
