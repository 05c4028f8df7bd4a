#pragma once
// The compound information text of a spectrum: name, formula, numbers, library, other
// databases, contributor, comment fields, references, peak tables, synonyms and retention
// indices, each behind a field label. One writer makes it in two forms: RTF (the clipboard's
// text/rtf, and the HTML of the text panes made from the same pieces) and plain lines that
// the text line painter draws on screen and on printed reports.
//
// Plain lines carry two markers for the painter: a form feed before a formula, whose digits
// are then drawn lowered, and a carriage return at the start of a peak-table row, whose cells
// are a tab, the m/z text, a tab, the intensity text and " |".

#include <string>
#include <string_view>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

class CompoundTextWriter {
 public:
  enum class Form { kRtf, kPlain, kHtml };

  // RTF in the canvas's current font with four colours: text, field labels, m/z values and
  // intensities. Tab positions are converted to twips at `pixelsPerInch`.
  void InitRtf(const canvas::Canvas& c, canvas::Color text, canvas::Color label, canvas::Color mz,
               canvas::Color intensity, int pixelsPerInch = 96);
  // Plain lines; lines ended with wrapping are broken to `wrapWidth` pixels.
  void InitPlain(int wrapWidth, const canvas::Canvas& c);
  // The HTML form of the RTF, for the text panes: the same pieces and colours; the rows of a
  // peak table are one table whose cells hold the numbers right-aligned, so that a row never
  // breaks between an m/z and its intensity, whatever the pane's width.
  void InitHtml(const canvas::Canvas& c, canvas::Color text, canvas::Color label, canvas::Color mz,
                canvas::Color intensity);

  void AppendText(std::string_view text);
  void AppendLabel(std::string_view label);
  void AppendLabelId(unsigned id);
  void AppendFormula(std::string_view formula);
  // Text with <b>, <i>, <sup> and <sub> tags.
  void AppendMarkedText(std::string_view text);
  // A link to `target` in the HTML form; the other forms show the text alone.
  void AppendLink(std::string_view text, std::string_view target);
  void AddTab(int twips);
  void AppendPeakCell(std::string_view mz, std::string_view intensity, int x1, int x2);
  void WritePeakRow(int row, const std::vector<PeakAnnotation>& texts, int rows, int columns, bool rowMajor);
  void EndLine(bool wrap);

  // The whole document (RTF: header, body and the closing brace) or the plain body.
  std::string GetText() const;
  // The body cut at each line feed; text after the last one is dropped.
  std::vector<std::string> SplitLines() const;

  Form form() const { return form_; }
  const canvas::Canvas& canvas() const { return *canvas_; }
  int pixelsPerInch() const { return pixelsPerInch_; }
  // Text written as it stands (RTF control words, HTML tags).
  void AppendRaw(std::string_view text) { line_ += text; }
  // The colours of the marked forms, numbered as their colour tables are.
  enum Colour : int { kTextColour = 0, kLabelColour, kMzColour, kIntensityColour, kColourCount };
  // The colour-switching words of each form.
  void AppendColor(Colour colour);

 private:
  void InitMarked(const canvas::Canvas& c, Form form, canvas::Color text, canvas::Color label, canvas::Color mz,
                  canvas::Color intensity, int pixelsPerInch);
  void WriteHtmlPeakRow(int row, const std::vector<PeakAnnotation>& texts, int rows, int columns, bool rowMajor);
  std::string Escape(std::string_view text) const;

  Form form_ = Form::kPlain;
  int wrapWidth_ = 0;
  bool bold_ = false;
  bool italic_ = false;
  const canvas::Canvas* canvas_ = nullptr;
  int pixelsPerInch_ = 96;
  canvas::Color colors_[kColourCount] = {};
  Colour openColor_ = kTextColour;  // HTML: the colour of the open span
  bool inTable_ = false;  // HTML: the rows of a peak table are being written
  std::string header_;
  std::string line_;
  std::string tabStops_;
  std::string body_;
};

// The links of an InChIKey in the text panes: the key itself (a query for the whole key) and
// "Non-stereo" (a text query), each "scheme:" followed by the key.
inline constexpr std::string_view kInChIKeyLinkScheme = "inchikey";
inline constexpr std::string_view kInChIKeyTextLinkScheme = "inchikey-text";

// RTF text escapes: backslash, braces, line feeds as paragraph breaks, characters from 256
// up as \u control words; 160 to 255 as their code page byte.
std::string EscapeRtfText(std::string_view utf8);
// <b>, <i>, <sup>, <sub> and their ends as RTF words (bold and italic left out when the font
// already has them); RemoveTextTags drops the same eight tags.
std::string ReplaceTagsWithRtf(std::string_view text, bool bold, bool italic);
std::string RemoveTextTags(std::string_view text);

struct CompoundTextOptions {
  int peakColumns = 4;  // peak-table cells per row
  bool wordWrap = false;
  bool identity = true;
  bool largestPeaks = true;
  bool rowMajor = true;
  bool peakList = true;
  int peakListThreshold = 0;
  bool synonyms = true;
};

struct CompoundTextSources {
  std::string libraryName;
  std::vector<std::string> experimentalRiLines;
  std::string estimatedRi;
  std::string riRecordsText;                // the retention-index records' text, with tags
  std::vector<std::string> commentFieldList;
  std::vector<std::string> references;      // tab-separated fields each
};

// Writes the sections of the spectrum's information text in order. Lines end with wrapping
// when the writer measures on a printer.
void WriteCompoundInformation(CompoundTextWriter& w, const CompoundTextOptions& options, const SpectrumRef& spectrum,
                              const CompoundTextSources& sources);

}  // namespace tolvan
