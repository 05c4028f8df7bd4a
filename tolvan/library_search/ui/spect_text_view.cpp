/*
 * Writes a spectrum's compound information by one route for screen and paper: Sources gathers the
 * texts kept beside the spectrum, TextOptionsOf picks the parts to show, and a CompoundTextWriter
 * produces HTML or plain lines. Refill alone sets the document; new spectra, new properties,
 * resizes and the end of a hold all go through it. It keeps the last HTML and column count, so
 * that equal text is not laid out again and a resize can tell whether the columns still fit.
 * Printing gathers its sources afresh and measures on the printer's canvas.
 */
#include "tolvan/library_search/ui/spect_text_view.h"

#include <QContextMenuEvent>
#include <QResizeEvent>
#include <algorithm>
#include <QDesktopServices>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>

#include "tolvan/library_search/ui/estimate_actions.h"
#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/retention_index_texts.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/plot/compound_text.h"
#include "tolvan/plot/text_line_painter.h"
#include "tolvan/plot/text_utilities.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

// Colour elements of the text set.
constexpr int32_t kTitleColor = 683;
constexpr int32_t kTextColor = 684;
constexpr int32_t kMassColor = 685;
constexpr int32_t kAbundanceColor = 686;

}  // namespace

// Fills the sources in steps, from the spectrum's own indices to database records and an estimate.
// The own lines come before the tree-library test, so spectra of that library keep them and lack
// only the other two.
void AddRetentionIndexTexts(SearchContext& context, const SpectrumRef& spectrum, const CSpectTextViewProp& prop,
                            CompoundTextSources& sources) {
  if (!prop.retentionIndices) return;
  GetRiTextLines(spectrum, sources.experimentalRiLines);
  if (IsInMsMsTreeLibrary(spectrum->Locator, context.libraries)) return;
  const int32_t cas = spectrum->CasNumber, registry = spectrum->RegistryNumber;
  // Registry numbers are looked up as negative keys, which keeps them apart from CAS numbers. CAS
  // 0 with registry 1234 gives key -1234; with both numbers 0 the key is 0 and no lookup is made.
  const int32_t key = cas != 0 ? cas : -registry;
  const int32_t limit = prop.retentionIndexChoice != 0 ? prop.retentionIndexCount : -1;
  RiDisplayList list;
  // The second lookup runs only after a CAS key found nothing and a registry number exists. A key
  // that is already negative is not tried twice.
  if (key != 0 && !GetRiRecords(context.riDatabaseOpen, key, limit, list) && key > 0 &&
      registry != 0) {
    GetRiRecords(context.riDatabaseOpen, -registry, limit, list);
  }
  for (RiDisplayEntry& e : list.entries) e.shown = true;
  sources.riRecordsText = FormatRiRecordList(list);
  // Only the estimate's text is kept; the two numbers are there because the call returns them.
  double value = 0, interval = 0;
  EstimateRi(spectrum, PrepareStructureRecord, value, interval, sources.estimatedRi);
}

// Splits at carriage returns, line feeds and tabs, and drops empty pieces, so Windows line ends
// and blank lines add no tags. "A\r\n\nB C" gives "A" and "B C": spaces stay inside a tag and are
// not trimmed.
std::vector<std::string> SplitCommentFields(const std::string& text) {
  std::vector<std::string> tags;
  std::string tag;
  // The added line feed ends the last tag, which would otherwise be lost when the text lacks a
  // final line end.
  for (const char c : text + "\n") {
    if (c != '\r' && c != '\n' && c != '\t') {
      tag += c;
    } else if (!tag.empty()) {
      tags.push_back(std::move(tag));
      tag.clear();
    }
  }
  return tags;
}

namespace {

// What the pane's set shows, with `peakColumns` pairs a peak-table row.
CompoundTextOptions TextOptionsOf(const CSpectTextViewProp& prop, int peakColumns) {
  CompoundTextOptions options;
  options.peakColumns = peakColumns;
  options.wordWrap = prop.wrapSynonyms;
  options.identity = prop.compoundInfo;
  options.largestPeaks = prop.tenLargestPeaks;
  options.rowMajor = prop.rows == 0;
  options.peakList = prop.massIntensityList;
  // Maps a noise level of 0 to 100 onto a threshold of 0 to 999.
  options.peakListThreshold = prop.noiseLevel * 999 / 100;
  options.synonyms = prop.synonyms;
  return options;
}

// The pane's text on pages: the screen's composition as plain lines for the page's width,
// ten peak-table pairs a row where ten fit across the page, else five, and as many lines a
// page as fit (at least one page).
class SpectrumTextPrintJob : public PrintJob {
 public:
  // The job holds its own property set and sources, so a later change of the pane's set does not
  // alter its pages.
  SpectrumTextPrintJob(SpectrumRef spectrum, const CSpectTextViewProp& prop, CompoundTextSources sources)
      : spectrum_(std::move(spectrum)), prop_(prop), sources_(std::move(sources)) {}

  // Must run before PrintPage, which relies on the lines, widths and lines per page worked out
  // here. All are measured on the canvas given, so another printer or page size needs a new Begin.
  void Begin(canvas::Canvas& c, PrintInfo& info) override {
    const canvas::Rect& page = info.drawRect;
    const PeakColumnWidths widths = MeasurePeakColumnWidths(GetPeakTexts(spectrum_), c);
    mzWidth_ = widths.mz;
    intensityWidth_ = widths.intensity;
    // At least 1, because the page width is divided by it.
    pitch_ = std::max(AddSeparatorWidth(c, widths.mz, widths.intensity), 1);
    // A page 4800 wide with a pitch of 450 holds 10 pairs and gets ten columns; with a pitch of
    // 500 it holds 9 and drops to five, with nothing in between.
    const int columns = std::max(page.Width() / pitch_, 1) >= 10 ? 10 : 5;
    lines_.clear();
    if (!spectrum_->Peaks.empty() || HasStructure(spectrum_)) {
      CompoundTextWriter w;
      w.InitPlain(page.Width(), c);
      WriteCompoundInformation(w, TextOptionsOf(prop_, columns), spectrum_, sources_);
      lines_ = w.SplitLines();
    }
    const canvas::FontMetrics m = c.Metrics();
    linesPerPage_ = std::max(page.Height() / std::max(m.height + m.descent, 1), 1);
    const int lines = static_cast<int>(lines_.size());
    // Rounds up: 101 lines at 50 a page give 150 / 50 = 3 pages. No lines give 0, raised to one
    // blank page.
    info.maxPage = std::max((lines + linesPerPage_ - 1) / linesPerPage_, 1);
  }
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override {
    // Pages count from 1, so at 50 lines a page the third starts at line index 100.
    PaintTextLines(info.drawRect, c, mzWidth_, intensityWidth_, pitch_, lines_,
                   linesPerPage_ * (info.currentPage - 1));
  }

 private:
  SpectrumRef spectrum_;
  CSpectTextViewProp prop_;
  CompoundTextSources sources_;
  std::vector<std::string> lines_;
  int mzWidth_ = 0, intensityWidth_ = 0, pitch_ = 1, linesPerPage_ = 1;
};

}  // namespace

std::string CompoundHtml(const SpectrumRef& spectrum, const CSpectTextViewProp& prop,
                         const CompoundTextSources& sources, int peakColumns) {
  // The shared empty spectrum gives an empty string, which blanks the pane.
  if (spectrum.IsSharedEmpty()) return {};
  MeasuringCanvas measure(ToFontSpec(prop.font));
  CompoundTextWriter w;
  w.InitHtml(measure.Canvas(), LookupColor(prop.colors, kTextColor), LookupColor(prop.colors, kTitleColor),
             LookupColor(prop.colors, kMassColor), LookupColor(prop.colors, kAbundanceColor));
  WriteCompoundInformation(w, TextOptionsOf(prop, std::clamp(peakColumns, 1, kMaxScreenPeakColumns)), spectrum,
                           sources);
  return w.GetText();
}

// One opener serves all text panes. It is returned by reference so that the program can assign it,
// and it is read at each click, so it may be set after the panes exist.
std::function<void(bool inchiKeyQuery, const std::string& key)>& PubChemQueryOpener() {
  static std::function<void(bool, const std::string&)> opener;
  return opener;
}

CSpectTextView::CSpectTextView(QWidget* parent) : QTextBrowser(parent) {
  setReadOnly(true);
  // Stops the browser from loading a clicked link in place of the text; the click is still
  // signalled and handled below.
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const std::string scheme = url.scheme().toStdString();
    if (scheme == kInChIKeyLinkScheme || scheme == kInChIKeyTextLinkScheme) {
      if (PubChemQueryOpener()) PubChemQueryOpener()(scheme == kInChIKeyLinkScheme, url.path().toStdString());
      return;
    }
    // Only web addresses leave the program; nothing is handed to a shell.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
  });
  setFont(ToQFont(prop_.font));
  setLineWrapMode(prop_.wrapSynonyms ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void CSpectTextView::SetSpectrum(const SpectrumRef& spectrum, const LibraryList* libraries) {
  spectrum_ = spectrum;
  // The pointer is kept and read again at later refills and print jobs, so the list must live as
  // long as the pane shows this spectrum.
  libraries_ = libraries;
  Refill();
}

bool CSpectTextView::ApplyViewProp(const CSpectTextViewProp& prop) {
  if (prop == prop_) return false;
  // Stored first, since the refill below takes its options, colours and column count from it.
  // During a hold the font, wrapping and background change at once and only the text waits.
  prop_ = prop;
  setFont(ToQFont(prop_.font));
  setLineWrapMode(prop_.wrapSynonyms ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Base, ToQColor(LookupColor(prop_.colors, kBackgroundColorId)));
  setPalette(palette);
  shownHtml_.clear();  // laid out again in the new font
  Refill();
  return true;
}

// The hold is a flag, not a count: the first call with false ends it, however many calls with true
// came before. The text is written then only if a refill was asked for meanwhile.
void CSpectTextView::SetHeld(bool held) {
  held_ = held;
  if (!held_ && refillHeld_) Refill();
}

void CSpectTextView::Refill() {
  if (held_) {
    refillHeld_ = true;
    return;
  }
  refillHeld_ = false;
  const CompoundTextSources sources = Sources();
  // 0 marks a text without peak columns, which resizeEvent takes as nothing to lay out again; the
  // writer is still given at least 1.
  peakColumns_ = spectrum_->Peaks.empty() ? 0 : FittingPeakColumns();
  // The same text again (the unknown's pane after each search of one query, say) keeps the
  // laid-out document and its scroll position: laying it out is most of a refill's cost.
  QString html = QString::fromStdString(CompoundHtml(spectrum_, prop_, sources, std::max(peakColumns_, 1)));
  if (html == shownHtml_) return;
  shownHtml_ = std::move(html);
  setHtml(shownHtml_);
}

CompoundTextSources CSpectTextView::Sources() const {
  CompoundTextSources sources;
  // A negative library index means the spectrum belongs to no library, so none is named.
  if (libraries_ != nullptr && spectrum_->Locator.library >= 0) {
    sources.libraryName = GetLibraryDisplayName(*libraries_, spectrum_->Locator);
  }
  if (commentFields) sources.commentFieldList = commentFields();
  // The hook replaces the fallback entirely and is called even when the set hides retention
  // indices, so it has to check the set itself, as AddRetentionIndexTexts does.
  if (retentionIndexTexts) retentionIndexTexts(spectrum_, prop_, sources);
  else if (prop_.retentionIndices) GetRiTextLines(spectrum_, sources.experimentalRiLines);
  return sources;
}

std::unique_ptr<PrintJob> CSpectTextView::MakePrintJob() const {
  return std::make_unique<SpectrumTextPrintJob>(spectrum_, prop_, Sources());
}

PrintResult CSpectTextView::Print() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  return PrintAskedFrom(*job, this, printers ? printers() : nullptr);
}

void CSpectTextView::PrintPreview() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  PreviewAskedFrom(*job, this);
}

int CSpectTextView::FittingPeakColumns() const {
  // Without wrapping the pane scrolls sideways, so its width does not matter.
  if (!prop_.wrapSynonyms) return kMaxScreenPeakColumns;
  MeasuringCanvas measure(ToFontSpec(prop_.font));
  const PeakColumnWidths widths = MeasurePeakColumnWidths(GetPeakTexts(spectrum_), measure.Canvas());
  // A pair's cells: the two numbers, the blanks before each and the separator.
  const int pair = AddSeparatorWidth(measure.Canvas(), widths.mz, widths.intensity) +
                   2 * measure.Canvas().TextExtent("  ").width;
  const int width = viewport()->width() - 2 * static_cast<int>(document()->documentMargin());
  // A viewport 420 wide with margins of 4 leaves 412; at 100 a pair that is 4 columns. A pane
  // narrower than one pair still gets 1.
  return std::clamp(width / std::max(pair, 1), 1, kMaxScreenPeakColumns);
}

void CSpectTextView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  // Only a changed number of pairs a row is laid out again; the scroll position stays otherwise.
  if (peakColumns_ == 0 || !prop_.wrapSynonyms || spectrum_->Peaks.size() < 2) return;
  if (!prop_.tenLargestPeaks && !prop_.massIntensityList) return;
  if (FittingPeakColumns() != peakColumns_) Refill();
}

// Searches from the cursor, then once more from the top. The text is remembered even when it is
// absent, so F3 can repeat it; an empty text leaves the remembered one alone. After a failed
// search the cursor stands at the start.
bool CSpectTextView::FindText(const QString& text) {
  if (text.isEmpty()) return false;
  lastFind_ = text;
  if (find(text)) return true;
  moveCursor(QTextCursor::Start);
  return find(text);
}

void CSpectTextView::AskAndFind() {
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("Find"), QStringLiteral("Find what:"),
                                             QLineEdit::Normal, lastFind_, &ok);
  if (ok) FindText(text);
}

void CSpectTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Find)) {
    AskAndFind();
    return;
  }
  if (event->key() == Qt::Key_F3) {
    // Before any search the remembered text is empty, and F3 does nothing.
    FindText(lastFind_);
    return;
  }
  QTextBrowser::keyPressEvent(event);
}

void CSpectTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("&Copy"), this, [this] { copy(); })->setEnabled(textCursor().hasSelection());
  menu.addAction(QStringLiteral("Select &All"), this, [this] { selectAll(); });
  menu.addAction(QStringLiteral("&Find..."), this, [this] { AskAndFind(); });
  AddEstimateActions(menu, spectrum_);
  menu.addSeparator();
  // The same test as in the print job's Begin, so printing is offered just when there are lines to
  // print.
  const bool shown = !spectrum_->Peaks.empty() || HasStructure(spectrum_);
  menu.addAction(QStringLiteral("&Print..."), this, [this] { Print(); })->setEnabled(shown);
  menu.addAction(QStringLiteral("Print Pre&view"), this, [this] { PrintPreview(); })->setEnabled(shown);
  if (changeOrientation) menu.addAction(QStringLiteral("Change &Splitter Orientation"), this, changeOrientation);
  if (extendContextMenu) {
    menu.addSeparator();
    extendContextMenu(menu);
  }
  menu.exec(event->globalPos());
}

}  // namespace tolvan
