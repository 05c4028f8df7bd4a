#pragma once
// The interpreter's one document: the compound under study (its spectrum slots, structure
// and header), the program-wide options, tolerance and ionisation it is judged with, its
// file operations, the hand-over completion and the spectrum-quality rating. No Qt: the
// main window lends it a message sink and a beep, and the quality library's entry.
//
// Slot 3 receives every spectrum a file, a paste, a new document or a hand-over brings;
// the spectrum pane copies it into slot 0 (TakeIncomingSpectrum) when hint 1124 arrives,
// and everything the document computes reads slot 0.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/document/interpreter_settings.h"
#include "brenzik/document/ionisation.h"
#include "brenzik/document/mass_tolerance.h"
#include "brenzik/fragments/dormik_binding.h"
#include "brenzik/shell/doc_hints.h"
#include "brenzik/shell/quality_binding.h"
#include "common/structure_record.h"

namespace brenzik {

struct DocServices {
  std::function<void(const std::string&)> warn;  // a warning box; null: dropped
  std::function<void()> beep;                    // the error beep; null: silent
  GetQualEntry getQual;                          // empty while the quality library is missing
  DormikEntries dormik;                          // null entries while the fragmentation library is missing
};

class FragmentSession;

// What the Spectrum Quality dialog shows: the seven indexes as "%d", one "mz = " line per
// peak the formula does not explain, and why the formula could not be judged, when so.
struct QualityDialogTexts {
  std::string highMasses, higherMassImpurities, illogicalLosses, isotopicAccuracy, lowerMassLimit, numberOfPeaks,
      saturated, unexplainedPeaks, notice;
};

// The options the document's menu commands switch on and off.
enum class OptionToggle { kErrorSound, kOnTop, kReduceFlicker, kPrintBlackAndWhite, kChooseFontBeforePrinting };

// What the main window does for a hand-over's completion.
struct TransferActions {
  std::function<void()> switchResolution;  // command "Hi or Low Mass Spectrum Resolution"
  std::function<void()> showWindow;
};

class BrenzikDoc {
 public:
  // Loads "Doc Values" and the pane fonts from `iniPath`; the destructor saves them.
  BrenzikDoc(std::filesystem::path iniPath, DocServices services);
  ~BrenzikDoc();
  BrenzikDoc(const BrenzikDoc&) = delete;
  BrenzikDoc& operator=(const BrenzikDoc&) = delete;

  void AddView(DocView* view);
  void RemoveView(DocView* view);
  void UpdateAllViews(DocView* sender, int hint, const HintPayload& payload = {});

  // Reads a spectrum or structure file by its extension (the structure of an .msp file from
  // its side file); true when peaks or a structure came. A spectrum without a structure keeps
  // the document's structure only while that can belong to its compound. A failed read
  // beeps, changes nothing and says why in `whyNot`.
  bool OnOpenDocument(const std::filesystem::path& path, std::string* whyNot = nullptr);
  // Empties the spectrum and the header; the structure stays.
  bool OnNewDocument();
  // Writes slot 3 as an MSP record and the structure to its side file; false with a warning
  // for another extension, a spectrum without peaks or a file that could not be written
  // (nothing is then written or truncated).
  bool OnSaveDocument(const std::filesystem::path& path);
  // Whether "Save" may write to the document's path without asking for a name: an MSP path
  // whose file does not exist yet, or the file this document last saved while it still
  // holds what was saved there. A file the document was read from may hold more records and
  // fields than the one record a save writes (a whole library), and a file saved before may
  // hold another compound, so neither is overwritten unasked; nor is a handed-over
  // compound saved under the name it was given before the user confirms it.
  bool SavesInPlace() const;
  // Pasted text as a MOL/SD/MSP record or a list of peaks; 0 when it gave a spectrum or a
  // structure (the document then has no file: Save asks for one), else the reader's status
  // with the document unchanged. A bare list of peaks names no compound: it keeps no
  // structure.
  int PasteClipboardLines(const std::vector<std::string>& lines);
  // A structure pasted on its own (a molfile): it replaces the document's and, like any
  // paste, leaves the document without a file.
  void TakePastedStructure(const StructureRecord& pasted);
  // A handed-over compound's title and default file name in the folder of the document's
  // path, or in `folder` while it has none; "Save" proposes that name.
  void SetDefaultPathName(std::string_view name, const std::filesystem::path& folder);
  // What the last open or paste did besides its work, for the status bar (the structure of
  // the previous compound dropped, a paste that gave nothing); empty when nothing. Taking it
  // empties it.
  std::string TakeNotice() { return std::exchange(notice_, {}); }

  const std::filesystem::path& pathName() const { return pathName_; }
  const std::string& title() const { return title_; }
  void SetTitle(std::string title) { title_ = std::move(title); }
  bool modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  DocSpectrum& Slot(int index) { return slots_.at(static_cast<size_t>(index)); }
  const DocSpectrum& Slot(int index) const { return slots_.at(static_cast<size_t>(index)); }
  void TakeIncomingSpectrum() { slots_[0] = slots_[3]; }

  // Rates slot 0's unit-mass peaks above abundance 50 against the formula; 1 when the
  // library ran. Results are zero and no peak is unexplained without the library.
  int ComputeSpectrumQuality();
  bool IsUnexplainedPeak(double mz) const;
  bool QualityAvailable() const { return static_cast<bool>(services_.getQual); }
  const std::array<int32_t, 10>& qualityResults() const { return quality_; }
  const std::vector<double>& unexplainedPeaks() const { return unexplained_; }
  // The texts of the last computation with `decimals` m/z decimals; nothing is computed.
  QualityDialogTexts QualityTexts(int decimals) const;

  bool HasMolecularWeight() const { return compound.molecularWeight != 0; }
  // The m/z of the compound's parent ion: the handed-over precursor, else the exact parent
  // mass or the molecular weight as the ionisation makes an ion of it.
  double ParentIonMass() const;
  // Whether there is a parent ion: a molecular weight, a precursor or an exact parent mass.
  bool HasParentIon() const;
  // Whether the parent ion's m/z is exact (a precursor or an exact parent mass), not nominal.
  bool HasExactParentIon() const;
  bool IsFormulaEmpty() const { return compound.formula.empty(); }
  // The formula with its adduct, "C6H12O6(K)".
  std::string GetIonFormulaText() const;
  int GetNumOfDec() const { return tolerance.decimals; }

  // Switches an option; the new state.
  bool Toggle(OptionToggle option);
  bool OptionState(OptionToggle option) const;

  // The m/z bar's command that switches between high and low resolution: an opened or
  // pasted spectrum brings the resolution of its masses with it.
  void SetResolutionSwitch(std::function<void()> switchResolution) { switchResolution_ = std::move(switchResolution); }

  // A hand-over stored its compound; ProcessTransfer completes it on the main window's timer.
  void SetPendingHandover(std::string name) { pendingName_ = std::move(name); }
  bool HasPendingHandover() const { return pendingName_.has_value(); }
  void ProcessTransfer(const TransferActions& actions);

  // The fragments of the structure and of a part of it.
  FragmentSession& fragments() { return *fragments_; }

  void Warn(const std::string& text) const;
  void Beep() const;

  StructureRecord structure{};
  CompoundHeader compound;
  DocValues values;
  std::array<PaneFont, 3> paneFonts{};
  std::array<PaneFont, 3> printerFonts{};  // chosen before printing; size 0 while none was
  IonisationState ionisation;
  MassTolerance tolerance;
  bool resolutionChanged = false;  // set by the m/z bar, read by the panes on hint 1124
  int parentMassChoice = 1;

 private:
  void TakeRecord(const struct SpectrumTextRecord& record);
  ParentMasses ParentMassesOf() const;
  // Switches to high resolution for an `accurate` spectrum, to low resolution otherwise.
  void FollowResolution(bool accurate, const std::function<void()>& switchResolution);
  // The same for the spectrum of slot 3 by its m/z: any with decimals make it accurate.
  void FollowIncomingResolution();
  // Drops the structure when it cannot belong to the compound that just came without one.
  void CheckKeptStructure(const CompoundHeader& previous);
  // Drops the structure, when there is one, and says why in the notice.
  void DropStructure(const std::string& why);
  // What a save writes, to tell whether the document still holds it.
  size_t ContentDigest() const;

  std::filesystem::path iniPath_;
  DocServices services_;
  std::vector<DocView*> views_;
  std::array<DocSpectrum, 4> slots_{};
  std::filesystem::path pathName_;
  std::filesystem::path savedPath_;  // the file this document last wrote
  bool proposedPath_ = false;        // pathName_ is a name given to a handed-over compound
  size_t savedDigest_ = 0;           // what it wrote there
  std::string notice_;
  std::string title_ = "Untitled";
  bool modified_ = false;
  std::array<int32_t, 10> quality_{};
  std::vector<double> unexplained_;
  std::string qualityNotice_;
  std::optional<std::string> pendingName_;
  std::function<void()> switchResolution_;
  std::unique_ptr<FragmentSession> fragments_;
};

}  // namespace brenzik
