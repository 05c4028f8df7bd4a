// Corvash's launchers of the companion programs (corvash_companions.h).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <QApplication>
#include <QWidget>

#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"
#include "common/automation/registration.h"
#include "corvash/brenzik_locator.h"
#include "corvash/compound_transfer.h"
#include "corvash/corvash_companions.h"
#include "corvash/corvash_links.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/program_start.h"
#include "platform/utf16.h"

namespace {

namespace am = automation::app_member;
namespace sm = automation::simple_member;

// Starts the companion programs for callers with C linkage, turning any exception into a plain
// return value. RunUpBrenzik, GetBrenzikProblem and nQuitBrenzik share one mutex-guarded link: the
// first connects through Connect, hands over the compound and shows the window, the second reads
// the stored reason, and the third releases the connection. The other launchers keep no state
// between calls and start detached programs, though RunUpIsotopCalculator first looks for a window
// already open in this process.
constexpr int kStartTimeoutMs = 30000;

// The one connection of the library, from the first successful RunUpBrenzik to nQuitBrenzik.
struct BrenzikLink {
  // Held for the whole of each call that uses the link, including the wait for a starting
  // interpreter, so a second caller blocks until the first is done.
  std::mutex mutex;
  std::unique_ptr<automation::AutomationConnection> connection;
  int attachCount = 0;  // connections that found the interpreter running
  std::string problem;  // why the last RunUpBrenzik failed; empty after a success
};

// The function-local static is built on first use, and C++ makes that construction thread-safe.
// Its fields are not protected by this, so callers lock the mutex before touching them.
BrenzikLink& Link() {
  static BrenzikLink link;
  return link;
}

std::string Utf8Of(const char16_t* text) { return text != nullptr ? platform::Utf16ToUtf8(text) : std::string(); }

// The launcher's messages go to the program's log (standard error): RunUpBrenzik answers 1
// or 0, and GetBrenzikProblem gives the last failure's reason.
void LogLauncher(const std::string& text) { std::fprintf(stderr, "Brenzik launcher: %s\n", text.c_str()); }

bool Ok(const automation::Reply& reply) { return reply.hr == automation::kOk; }

// Expects the caller to hold the link's mutex. The new connection stays in a local until every
// step has succeeded, so a failure leaves link.connection null and the reason in link.problem.
bool Connect(BrenzikLink& link) {
  if (link.connection && link.connection->IsConnected()) return true;
  link.connection.reset();
  std::string error;
  const std::optional<std::filesystem::path> folder = automation::AutomationFolder(&error);
  if (!folder) {
    link.problem = "no folder for the interpreter's connection: " + error;
    return false;
  }
  auto connection = std::make_unique<automation::AutomationConnection>();
  bool started = false;
  std::string notFound;
  std::optional<std::pair<std::string, std::vector<std::string>>> command;
  // No home folder: no registration to read or write, only the programs in known places.
  std::string noRegistration;
  const std::optional<std::filesystem::path> registration = automation::RegistrationFilePath(&noRegistration);
  if (!registration) LogLauncher(noRegistration);
  std::string passedOver;
  auto server = corvash::FindBrenzikServer(platform::ProgramFolder(), registration, &notFound, &passedOver);
  if (!passedOver.empty()) LogLauncher(passedOver);
  if (server) command = std::pair{std::move(server->program), std::move(server->arguments)};
  // Without a program to start, the connection attempt gets 1000 ms and a failure reports why no
  // program was found. With one, ConnectOrStartServer gets the much longer kStartTimeoutMs.
  if (!command) {
    // Only a running interpreter can answer now: one started by hand or by another program.
    if (!connection->Connect(automation::ServerSocketPath(*folder), 1000)) {
      link.problem = notFound;
      return false;
    }
  } else if (!automation::ConnectOrStartServer(*connection, *folder, command, kStartTimeoutMs, &started, &error)) {
    link.problem = error + " (" + command->first + ")";
    LogLauncher(link.problem);
    return false;
  }
  // RunUpBrenzik addresses its compound to "simple", so that object is requested here, before the
  // connection is stored for use.
  if (!Ok(connection->Call("app", "call", am::kCreateSimpleObj))) {
    link.problem = "the interpreter refused the connection";
    return false;
  }
  // `started` also stays false on the path without a command, so an interpreter reached there
  // counts as attached too.
  if (!started) ++link.attachCount;
  link.connection = std::move(connection);
  return true;
}

// A start file in `folder` whose name is `stem` in any case, with ".exe" or nothing after it.
std::optional<std::filesystem::path> ProgramIn(const std::filesystem::path& folder, const std::string& stem) {
  for (const std::string& name : {stem, stem + ".exe"}) {
    if (auto found = platform::FindFileNoCase(folder, name)) return found;
  }
  return std::nullopt;
}

// Keeps one unit for the terminator: with outSize 8, at most 7 units of text are copied and the
// NUL lands at index 7 or earlier. A null buffer or a size below 1 is left untouched, which lets
// callers pass an optional buffer straight through.
void CopyProblem(const std::string& text, char16_t* out, int32_t outSize) {
  if (out == nullptr || outSize <= 0) return;
  const std::u16string wide = platform::Utf8ToUtf16(text);
  const size_t n = std::min(wide.size(), static_cast<size_t>(outSize) - 1);
  std::copy_n(wide.begin(), n, out);
  out[n] = u'\0';
}

int32_t StartProgram(const std::filesystem::path& folder, const std::string& stem) {
  const std::optional<std::filesystem::path> program = ProgramIn(folder, stem);
  if (!program) return 0;
  return platform::StartDetachedProgram({{program->string()}, {}, {}}) ? 1 : 0;
}

}  // namespace

extern "C" {

CORVASH_API int32_t RunUpBrenzik(const EngineSpectrumRecord* record, const char16_t* name) {
  try {
    BrenzikLink& link = Link();
    const std::lock_guard lock(link.mutex);
    link.problem.clear();
    const std::string nameCp1252 = platform::Utf8ToCp1252Lossy(Utf8Of(name));
    std::optional<automation::Value> compound;
    // Built before connecting, so an exception while converting the record ends the call before
    // any interpreter is started.
    if (record != nullptr) compound = corvash::BuildCompoundTransferArray(*record, nameCp1252);
    if (!Connect(link)) return 0;
    // Hiding the window is also the probe of a reused connection: Connect may have accepted one
    // whose other end has since gone, and this first call reveals it. The retry happens once only.
    automation::Reply hidden = link.connection->Call("app", "put", am::kVisible, automation::Value::Bool(false));
    if (hidden.hr == automation::kDisconnected) {
      // The interpreter ended since the last call (its user closed it): start afresh.
      link.connection.reset();
      // The count belonged to the lost connection. Connect raises it again if it attaches to a
      // running interpreter, and nQuitBrenzik relies on it to decide about hiding.
      link.attachCount = 0;
      if (!Connect(link)) return 0;
      hidden = link.connection->Call("app", "put", am::kVisible, automation::Value::Bool(false));
    }
    if (!Ok(hidden)) {
      link.problem = "the interpreter does not answer";
      return 0;
    }
    automation::AutomationConnection& c = *link.connection;
    // Without a record this step is skipped and the interpreter is simply shown.
    if (compound && !Ok(c.Call("simple", "put", sm::kIdNameSpecStruct, *compound))) {
      link.problem = "the interpreter refused the spectrum (it may still be busy with the one before)";
      return 0;
    }
    if (!Ok(c.Call("app", "put", am::kVisible, automation::Value::Bool(true)))) {
      link.problem = "the interpreter did not show its window";
      return 0;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

// A buffer without room answers 0 whether or not a reason is stored, so 0 means success only when
// a usable buffer was passed.
CORVASH_API int32_t GetBrenzikProblem(char16_t* out, int32_t outSize) {
  try {
    BrenzikLink& link = Link();
    const std::lock_guard lock(link.mutex);
    if (out == nullptr || outSize <= 0) return 0;
    CopyProblem(link.problem, out, outSize);
    return link.problem.empty() ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

CORVASH_API int32_t nQuitBrenzik() {
  try {
    BrenzikLink& link = Link();
    const std::lock_guard lock(link.mutex);
    if (!link.connection) return 2;
    automation::AutomationConnection& c = *link.connection;
    // An interpreter found running gives a count of 1, which drops to 0 here with its window left
    // alone. One started by Connect leaves the count at 0, so its window is hidden before the
    // releases.
    if (link.attachCount > 0) --link.attachCount;
    else c.Call("app", "put", am::kVisible, automation::Value::Bool(false));
    c.Call("simple", "release", 0);
    c.Call("app", "release", 0);
    link.connection.reset();
    return 0;
  } catch (...) {
    return 0;
  }
}

CORVASH_API int32_t RunUpWendo(int32_t kind) {
  try {
    const platform::Profile winIni(platform::WinIniPath());
    std::string folder = winIni.GetString(platform::Utf16ToUtf8(GetWinINISection(kind)), "WendoMSPath", "");
    if (folder.size() > 259) folder.resize(259);
    // A missing key yields the empty default and ends here, before any folder is searched.
    if (folder.empty()) return 0;
    return StartProgram(folder, "wendo32$");
  } catch (...) {
    return 0;
  }
}

CORVASH_API int32_t RunUpIsotopCalculator(const char16_t* folder) {
  try {
    static constexpr const char* kTitles[] = {"Isotope Calculator", "Formula Generator (Element entry)",
                                              "Formula Generator (Formula entry, losses)",
                                              "Formula Generator (Formula entry, normal mass)"};
    // Widgets exist only under a QApplication. A host with no application object, or a plain
    // QCoreApplication, goes straight to starting the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      const QWidgetList windows = QApplication::topLevelWidgets();
      // Titles form the outer loop, so their order sets the priority: a visible "Isotope
      // Calculator" is raised even if a generator window comes earlier in the window list.
      for (const char* title : kTitles) {
        for (QWidget* w : windows) {
          if (!w->isVisible() || w->windowTitle() != QLatin1String(title)) continue;
          w->showNormal();
          w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
          // Changing a window flag in Qt hides the widget, so it must be shown again before it is
          // raised.
          w->show();
          w->raise();
          return 1;
        }
      }
    }
    return StartProgram(Utf8Of(folder), "quistor");
  } catch (...) {
    return 0;
  }
}

// Works apart from the shared link: it takes no lock, opens no automation connection, and reports
// through the caller's buffer instead of link.problem.
CORVASH_API int32_t RunUpBrenzikIsotopeCalculator(const char16_t* formula, char16_t* problem, int32_t problemSize) {
  try {
    // Cleared first, so a successful call leaves an empty text rather than whatever the buffer
    // held.
    CopyProblem("", problem, problemSize);
    std::string noRegistration;
    const std::optional<std::filesystem::path> registration = automation::RegistrationFilePath(&noRegistration);
    if (!registration) LogLauncher(noRegistration);
    std::string notFound;
    std::string passedOver;
    const auto server = corvash::FindBrenzikServer(platform::ProgramFolder(), registration, &notFound, &passedOver);
    if (!passedOver.empty()) LogLauncher(passedOver);
    if (!server) {
      CopyProblem(notFound, problem, problemSize);
      return 0;
    }
    std::string calculator = "/IsotopeCalculator";
    // The formula "H2O" gives the single argument "/IsotopeCalculator:H2O".
    if (formula != nullptr && *formula != u'\0') calculator += ':' + Utf8Of(formula);
    if (!platform::StartDetachedProgram({{server->program, calculator}, {}, {}})) {
      CopyProblem("the interpreter " + server->program + " could not be started", problem, problemSize);
      return 0;
    }
    return 1;
  } catch (...) {
    CopyProblem("the interpreter could not be started", problem, problemSize);
    return 0;
  }
}

}  // extern "C"
