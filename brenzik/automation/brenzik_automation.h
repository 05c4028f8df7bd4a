#pragma once
// The interpreter's automation objects: the application object (members Application,
// FullName, Name, Parent, Visible, Quit, BrenzikMessage, CreateSimpleObj, SayBrenzik,
// IsotopeCalculator) and the transfer object (ObjVal, VarSaMzAndAbund, IdNameSpecStruct,
// Quit), answering the requests of connected clients, and the holds that decide when the
// program ends.
//
// Holds: the program holds both objects once. Every connected client holds the
// application object, and the transfer object once it asked for it; a shown main window
// holds the application object too, and so does an Isotope Calculator opened on request
// while the main window was hidden. When only the program's hold on the application
// object is left, the server stops taking clients and the program closes. When a client
// lets go of the transfer object while the window is shown, a program the user started
// comes to the front.
//
// No sockets and no windows: the server feeds it requests and connection events, and the
// program lends it what it does to its window (AutomationHost).

#include <functional>
#include <map>
#include <string>

#include "brenzik/automation/transfer_decoders.h"
#include "common/automation/automation_codec.h"

namespace brenzik {

class BrenzikDoc;

// What a program started for a client tells its user when it closes because the client let go
// of it after showing its window.
inline constexpr char kClosedForTheClient[] =
    "The program that opened Brenzik has let it go (it ended or closed its link): Brenzik closes.";

class AutomationHost {
 public:
  virtual ~AutomationHost() = default;
  // Shows and activates the main window (also when it is shown already), or hides it.
  virtual void ShowWindow(bool show) = 0;
  // Starts the 100 ms timer whose end completes a hand-over (BrenzikDoc::ProcessTransfer).
  virtual void StartTransferTimer() = 0;
  // Stops taking new clients (the socket is closed and the lock given up).
  virtual void Revoke() = 0;
  // Closes every client's connection; the server reports each with ClientGone.
  virtual void DisconnectAllClients() = 0;
  // Opens the Isotope Calculator in front, on `formula` when that is not empty; `closed`, when
  // given, is called once the calculator's window closes.
  virtual void OpenIsotopeCalculator(const std::string& formula, std::function<void()> closed) = 0;
  // Nobody holds the program any more: it closes (after its pending events). A `why` that is
  // not empty is told to the user first.
  virtual void CloseProgram(const std::string& why) = 0;
};

class BrenzikAutomation {
 public:
  // `automationStart`: the program was started by a client ("/Automation"), hidden.
  BrenzikAutomation(BrenzikDoc& doc, AutomationHost& host, std::string fullName, bool automationStart);

  void ClientConnected(int client);
  // A client's connection ended: every hold it had is let go.
  void ClientGone(int client);
  automation::Reply Invoke(int client, const automation::Request& request);

  // The user (or the program itself) shows or hides the main window; a shown window holds
  // the application object.
  void ShowMainWindow(bool show) { SetWindowShown(show, false); }
  // The emergency quit: in a program started by a client, the application object's Quit.
  void EmergencyQuit();
  // The Isotope Calculator a start with "/IsotopeCalculator" asks for, in this program or
  // handed over by a later start (the application object's IsotopeCalculator): opened in
  // front. Opened while the main window is hidden, it holds the application object as a
  // shown main window does until it closes, so that a program started for it alone ends
  // with it.
  void OpenIsotopeCalculator(const std::string& formula);

  bool visible() const { return visible_; }
  bool automationStart() const { return automationStart_; }
  int applicationHolds() const { return appCount_; }
  int transferHolds() const { return simpleCount_; }
  const ObjValProtocol& objVal() const { return objVal_; }

 private:
  struct Client {
    bool holdsApp = true;
    bool holdsSimple = false;
  };
  automation::Reply InvokeApp(Client& client, const automation::Request& r, int32_t member);
  automation::Reply InvokeSimple(Client& client, const automation::Request& r, int32_t member);
  int32_t PutIdNameSpecStruct(const automation::Value& v);
  int32_t PutVarSaMzAndAbund(const automation::Value& v);
  // `byClient`: the client's Visible or hand-over, not the user's window.
  void SetWindowShown(bool show, bool byClient);
  void Quit();
  void ReleaseApp();
  void ReleaseSimple();

  BrenzikDoc& doc_;
  AutomationHost& host_;
  std::string fullName_;
  std::string message_;
  bool automationStart_;
  bool visible_ = false;
  bool closing_ = false;
  // A client showed the window of a program started for it, and the user has not closed it
  // since: the close that the client's release brings is then told to the user.
  bool shownForClient_ = false;
  bool revoked_ = false;
  bool calculatorHolds_ = false;  // the Isotope Calculator opened without the main window
  int appCount_ = 1;     // the program's own hold
  int simpleCount_ = 1;
  std::map<int, Client> clients_;
  ObjValProtocol objVal_;
};

// The member number of a name (either case) on "app" or "simple"; nullopt when unknown.
std::optional<int32_t> AutomationMemberId(std::string_view object, std::string_view name);

}  // namespace brenzik
