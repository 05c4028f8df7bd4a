/*
 * Supplies the document base's neutral display behaviour and the structure and interpreter
 * commands that spectrum windows share. Commands pass an enabling test before they run, and the
 * structure work is forwarded to free functions together with one shared environment. Send To
 * programs are numbered by their place in the environment's list, and the same numbering builds
 * the menu and picks the program.
 */
#include "tolvan/shell/ui/tolvan_document.h"

#include <QAction>
#include <QMenu>

#include "tolvan/engine_client/interpreter_link.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/shell/main_frame_commands.h"

namespace tolvan {

CTolvanDocument::~CTolvanDocument() = default;

void CTolvanDocument::SelectItem(QWidget*, int) {}
void CTolvanDocument::UpdateCompareDisplays(int32_t) {}
void CTolvanDocument::OnDisplayRangeChanged(QWidget*, const PlotRange&) {}
// Leaves all three arguments untouched, so a caller must set them beforehand.
void CTolvanDocument::GetDisplayRanges(PlotRange&, PlotRange&, int32_t&) {}
bool CTolvanDocument::HasCompareDisplays() { return false; }
SpectrumRef* CTolvanDocument::GetDisplaySpectrum(int) { return nullptr; }
void CTolvanDocument::DrawDisplay(int, QPainter&, const QRect&) {}
void CTolvanDocument::EnsureHitVisible(int) {}
int CTolvanDocument::PasteSpectra(int) { return 0; }
void CTolvanDocument::RefreshCompareDisplays() {}
MoleculeRef* CTolvanDocument::GetExtraStructure(const SpectrumRef&) { return nullptr; }
int CTolvanDocument::GetDerivativeFlags() { return 0; }

// Adds the Send To programs to the first submenu that holds the drawing program's item, directly
// after it, and then stops. Only items inside submenus are looked at, and a menu without that item
// stays unchanged.
void CTolvanDocument::PrepareContextMenu(QMenu& menu) {
  DocumentEnvironment& environment = Environment();
  const std::vector<SendToEntry>& entries = environment.sendTo.Entries(environment.workFolder,
                                                                       environment.readSendToList);
  if (entries.empty()) return;
  for (QAction* item : menu.actions()) {
    QMenu* submenu = item->menu();
    if (submenu == nullptr) continue;
    const QList<QAction*> subItems = submenu->actions();
    for (qsizetype i = 0; i < subItems.size(); ++i) {
      if (subItems[i]->data().toUInt() != command::kSendToDrawingProgram) continue;
      // Each program is inserted before this same action, which keeps them in list order. Null,
      // when the drawing program's item is last, makes insertAction append.
      QAction* before = i + 1 < subItems.size() ? subItems[i + 1] : nullptr;
      for (std::size_t e = 0; e < entries.size(); ++e) {
        auto* sendTo = new QAction(QString::fromStdString(entries[e].menuText), submenu);
        // The list position is coded in the id: the third entry gets kSendToFirstProgram + 2, and
        // OnSpectrumCommand subtracts the base to get 2 back.
        sendTo->setData(command::kSendToFirstProgram + static_cast<unsigned>(e));
        submenu->insertAction(before, sendTo);
      }
      return;
    }
  }
}

bool CTolvanDocument::OnCommand(unsigned id) {
  if (id != command::kSetReplicateOptions) return CDocument::OnCommand(id);
  DocumentEnvironment& environment = Environment();
  // The enabling test is repeated here, so a command arriving while the options are unavailable
  // returns false without opening anything.
  if (!IsCommandEnabled(id).value_or(false) || !environment.editReplicateOptions) return false;
  environment.editReplicateOptions();
  return true;
}

std::optional<bool> CTolvanDocument::IsCommandEnabled(unsigned id) const {
  if (id != command::kSetReplicateOptions) return CDocument::IsCommandEnabled(id);
  const DocumentEnvironment& environment = Environment();
  return environment.replicateOptionsAvailable && environment.replicateOptionsAvailable();
}

bool CTolvanDocument::CopyStructureToClipboard(const Spectrum& spectrum) {
  // The tolvan:: prefix is needed: inside the member function the plain name would find the member
  // itself, not the free function. The same holds for the forwarders below.
  return tolvan::CopyStructureToClipboard(Environment(), StructureSourceOf(spectrum));
}

bool CTolvanDocument::OpenStructureExternally(const Spectrum& spectrum) {
  return tolvan::OpenStructureExternally(Environment(), StructureSourceOf(spectrum));
}

bool CTolvanDocument::SendStructureToProgram(const Spectrum& spectrum, std::size_t entry) {
  return tolvan::SendStructureToProgram(Environment(), StructureSourceOf(spectrum), entry);
}

bool CTolvanDocument::WriteStructureFile(const std::filesystem::path& path, const Spectrum& spectrum) {
  DocumentEnvironment& environment = Environment();
  // The engine is tested before it is dereferenced; without one no file is written and the result
  // is false.
  return environment.engine != nullptr && tolvan::WriteStructureFile(path, StructureSourceOf(spectrum), *environment.engine);
}

bool CTolvanDocument::AnyLibrariesForSearchType(int searchType) {
  const DocumentEnvironment& environment = Environment();
  return environment.anyLibrariesForSearchType && environment.anyLibrariesForSearchType(searchType);
}

namespace {

// A structure counts whether the spectrum carries it itself or only the engine holds it under the
// locator; the engine is asked only in the second case.
bool HasStructure(const Spectrum& spectrum) {
  return !spectrum.Structure.empty() || EngineHoldsStructure(spectrum.StructureLocator);
}

}  // namespace

std::vector<std::string> CTolvanDocument::SendToMenuTexts() {
  DocumentEnvironment& environment = Environment();
  std::vector<std::string> texts;
  for (const SendToEntry& entry : environment.sendTo.Entries(environment.workFolder, environment.readSendToList)) {
    texts.push_back(entry.menuText);
  }
  return texts;
}

// Has three answers: true or false for the spectrum commands, and nullopt for an id that is not
// one of them, which leaves the decision to the caller. The interpreter needs just a spectrum, the
// other commands also a structure.
std::optional<bool> CTolvanDocument::IsSpectrumCommandEnabled(unsigned id, const Spectrum* current) {
  const bool sendTo = id >= command::kSendToFirstProgram &&
                      id < command::kSendToFirstProgram + SendToTable::kMaxEntries;
  if (id == command::kRunInterpreterOnSpectrum) return current != nullptr;
  if (id == command::kCopyStructure || id == command::kSendToDrawingProgram || sendTo) {
    return current != nullptr && HasStructure(*current);
  }
  return std::nullopt;
}

bool CTolvanDocument::OnSpectrumCommand(unsigned id, const Spectrum* current) {
  // Comparing with true refuses both false and nullopt. Past this line current is not null, and an
  // id that reaches the default case can only be a Send To program's.
  if (IsSpectrumCommandEnabled(id, current) != true) return false;
  switch (id) {
    case command::kRunInterpreterOnSpectrum: return SendToInterpreter(current) != 0;
    case command::kCopyStructure: return CopyStructureToClipboard(*current);
    case command::kSendToDrawingProgram: return OpenStructureExternally(*current);
    default: return SendStructureToProgram(*current, id - command::kSendToFirstProgram);
  }
}

SpectrumCommandHooks CTolvanDocument::SpectrumCommands() {
  // The menu texts are a copy taken at this call, while the two functions consult the environment
  // each time they run.
  return {IsSpectrumCommandEnabled, OnSpectrumCommand, SendToMenuTexts()};
}

DocumentEnvironment& CTolvanDocument::Environment() {
  // Created at the first call and shared by all callers; the reference lets start-up code fill it
  // in place.
  static DocumentEnvironment environment;
  return environment;
}

}  // namespace tolvan
