#pragma once
// The Librarian's questions, dialogs and progress windows on the screen: Yes/No boxes, the
// library pick and create dialogs, the spectrum editor, the identifier dialog, the
// Corvash progress window; and the import's item selection dialog, overwrite question and
// progress window.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/spectrum_import.h"

class QWidget;

namespace tolvan {

struct SearchContext;
class QtOtherSearchDialogs;

// The Corvash progress window; the bar moves when its percentage changes and Cancel is
// looked at then or a tenth of a second after the last look, so that long runs are neither
// slowed by painting nor deaf to Cancel.
class QtProgress {
 public:
  ~QtProgress() { Close(); }
  void Open(int animation, const std::string& title, const std::string& line2, int count);
  void SetLine(int line, const std::string& text);
  // Moves to `done` of the count; true when Cancel was pressed.
  bool Advance(int done, const std::string& line3);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }

 private:
  static constexpr std::chrono::milliseconds kLookInterval{100};

  void* window_ = nullptr;
  int count_ = 0;
  int percent_ = -1;
  std::chrono::steady_clock::time_point lastLook_{};
};

class QtLibrarianUi : public LibrarianUi {
 public:
  QtLibrarianUi(SearchContext& context, QWidget* parent);
  ~QtLibrarianUi() override;
  bool CanAsk() const override { return true; }
  bool AskYesNo(const std::string& text) override;
  void OpenProgress(int animation, const std::string& title, const std::string& line2, int count) override;
  void SetProgressItem(const std::string& line3) override { line3_ = line3; }
  bool StepProgress() override { return progress_.Advance(++done_, line3_); }
  void CloseProgress() override { progress_.Close(); }
  void SetWaitCursor(bool on) override;
  bool PickLibrary(int pickKind, std::string& name) override;
  bool AskNewLibraryName(std::string& name) override;
  SpectrumEditResult EditSpectrum(SpectrumRef& spectrum) override;
  OtherSearchDialogs* IdentifierDialogs() override;

 private:
  SearchContext& context_;
  QWidget* parent_;
  QtProgress progress_;
  int done_ = 0;
  std::string line3_;
  std::unique_ptr<QtOtherSearchDialogs> identifierDialogs_;
};

class QtSpectrumImportUi : public SpectrumImportUi {
 public:
  QtSpectrumImportUi(SearchContext& context, QWidget* parent) : context_(context), parent_(parent) {}
  bool SelectSpectra(std::vector<ImportFileItem>& items, const std::string& path, CImpExpSpect& options) override;
  bool SelectStructures(std::vector<StructureListEntry>& entries, EngineFileHandle* file) override;
  int AskOverwriteOrPrepend() override;
  // The "Structure" dialog: the structure with its name and comment, which may be changed.
  bool EditStructure(const MoleculeRef& structure, std::string& name, std::string& comment) override;
  void OpenProgress(const std::string& title, int itemCount) override;
  bool StepProgress(const std::string& itemName, int percent) override;
  void CloseProgress() override { progress_.Close(); }

 protected:
  SearchContext& context_;
  QWidget* parent_;

 private:
  QtProgress progress_;
  int done_ = 0;
};

}  // namespace tolvan
