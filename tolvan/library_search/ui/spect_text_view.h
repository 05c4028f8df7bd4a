#pragma once
// The text pane of one spectrum: its compound information (name, formula, numbers, library,
// comment fields, peak tables, synonyms) in the colours and font of the pane's property set,
// read-only, with Find (Ctrl+F, F3 for the next match) and links that open in the desktop's
// browser. Peak tables are laid out in columns: five pairs a row, or, when the set wraps the
// text to the pane ("Wrap text"), as many as fit its width (one to five), laid out again when
// a resize changes that number. Without wrapping, a text wider than the pane scrolls.

#include <QTextBrowser>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/compound_text.h"
#include "tolvan/printing/print_job.h"
#include "tolvan/views/view_properties.h"

class QMenu;

namespace tolvan {

class LibraryList;
struct SearchContext;

// The retention-index parts of a spectrum's text when the set shows retention indices: the
// spectrum's own indices, and, unless it is a spectrum of the MS/MS tree library, the
// database's records of the compound (by CAS number, else by registry number; "RI All" limits
// them to "RI Num") and the estimate from its structure.
void AddRetentionIndexTexts(SearchContext& context, const SpectrumRef& spectrum, const CSpectTextViewProp& prop,
                            CompoundTextSources& sources);

// The comment tags of the "Comment fields" option, kept one per line in `text`.
std::vector<std::string> SplitCommentFields(const std::string& text);

// At most this many peak-table pairs a row on the screen.
inline constexpr int kMaxScreenPeakColumns = 5;

class CSpectTextView : public QTextBrowser {
 public:
  explicit CSpectTextView(QWidget* parent = nullptr);

  // `libraries` names the library of the spectrum's locator; may be null.
  void SetSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries);
  const SpectrumRef& Spectrum() const { return spectrum_; }
  // Takes the set and refills; false (nothing done) when it equals the pane's own.
  bool ApplyViewProp(const CSpectTextViewProp& prop);
  const CSpectTextViewProp& Prop() const { return prop_; }
  // Writes the text again from the spectrum.
  void Refill();
  // While held, a new spectrum or set is only noted: the text is written (and laid out) once,
  // for the last of them, when the hold ends. For a run of spectra that paints nothing
  // between them.
  void SetHeld(bool held);
  // Finds `text` after the cursor, from the top once the end is reached; false when absent.
  bool FindText(const QString& text);
  // The peak-table pairs a row of the text now shows; 0 before a spectrum with peaks.
  int PeakColumns() const { return peakColumns_; }
  // The text on pages of the printer the user picks (of `printers`, else the system's), and
  // those pages previewed.
  std::unique_ptr<PrintJob> MakePrintJob() const;
  PrintResult Print();
  void PrintPreview();
  // The program's printers; unset or null: the system's.
  std::function<PrinterProvider*()> printers;

  std::function<void()> changeOrientation;
  // Adds the window's own entries (the spectrum shown to Brenzik, its information).
  std::function<void(QMenu& menu)> extendContextMenu;
  // Fills the retention-index sources of the text (AddRetentionIndexTexts bound to the
  // connection); without it only the spectrum's own indices are shown.
  std::function<void(const SpectrumRef&, const CSpectTextViewProp&, CompoundTextSources&)> retentionIndexTexts;
  // The comment tags the user keeps as lines of their own ("Comment fields"); without it the
  // whole comment stays on its one line.
  std::function<std::vector<std::string>()> commentFields;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The texts beside the spectrum's own: its library, comment fields, retention indices.
  CompoundTextSources Sources() const;
  void AskAndFind();
  // The pairs a row holds at the pane's width (see the file's head).
  int FittingPeakColumns() const;

  SpectrumRef spectrum_;
  const LibraryList* libraries_ = nullptr;
  CSpectTextViewProp prop_;
  QString lastFind_;
  int peakColumns_ = 0;
  QString shownHtml_;  // the text the document was last set from
  bool held_ = false;
  bool refillHeld_ = false;  // a refill came while held
};

// Opens a PubChem query for an InChIKey a text pane's link names: for the whole key
// (`inchiKeyQuery`), else a text query; unset: the links open nothing.
std::function<void(bool inchiKeyQuery, const std::string& key)>& PubChemQueryOpener();

// The pane's text of `spectrum` as HTML with `peakColumns` pairs a peak-table row; `sources`
// holds the library name and the retention-index parts.
std::string CompoundHtml(const SpectrumRef& spectrum, const CSpectTextViewProp& prop,
                         const CompoundTextSources& sources, int peakColumns = kMaxScreenPeakColumns);

}  // namespace tolvan
