/*
 * Writes the compound information of a spectrum as RTF, HTML or plain text. One of the Init
 * methods picks the form and must come first; WriteCompoundInformation then adds the parts through
 * a CompoundTextWriter. The Append methods and AddTab collect one line in line_, escaped for the
 * form, and EndLine moves it to body_, so text not yet ended is missing from the result. GetText
 * joins header and body, while SplitLines cuts the body into lines. The canvas passed to Init is
 * kept by pointer for measuring text and must outlive the writing.
 */
#include "tolvan/plot/compound_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "corvash/corvash.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_synonyms.h"
#include "tolvan/plot/text_line_painter.h"
#include "tolvan/plot/text_utilities.h"

namespace tolvan {

namespace {

// Numbers of the string table, read with AppString. The texts for the largest peaks, the peak list
// and the two notes are printf formats that receive a count.
constexpr unsigned kLabelName = 643, kLabelFormula = 645, kLabelMw = 646, kLabelCas = 648, kLabelRegistry = 650,
                   kLabelId = 651, kLabelDb = 652, kLabelOtherDbs = 653, kLabelContributor = 654,
                   kLabelComment = 655, kLabelLargestPeaks = 656, kNoteOneLowPeak = 657, kNoteLowPeaks = 658,
                   kLabelPeakList = 659, kLabelSynonyms = 660, kTextNoSynonyms = 661, kLabelEstimatedRi = 662,
                   kTextNotAvailable = 665, kLabelExactMass = 744, kLabelExperimentalRi = 4407;

// Decodes one UTF-8 code point at text[i], advancing i; a broken sequence gives its lead byte.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
  // The lead byte tells how many bytes follow and supplies the top bits. For C3 A9, `extra` is 1
  // and cp starts as 3; the second byte adds 29 hex, which gives E9, or 233.
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? lead & 0x07u : extra == 2 ? lead & 0x0Fu : lead & 0x1Fu;
  // An ASCII byte, a stray continuation byte and a sequence cut off by the end of the text all
  // take this way and advance by one byte, so the loop of the caller always moves on.
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return lead;
  }
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    // Only the lead byte is used up when a later byte does not fit; the bytes after it are then
    // decoded on their own.
    if ((next & 0xC0) != 0x80) {
      ++i;
      return lead;
    }
    cp = (cp << 6) | (next & 0x3Fu);
  }
  i += extra + 1;
  return cp;
}

std::string Format(unsigned id, int value) { return FormatPrintfArgs(AppString(id), value).text; }

// The abundance is display text; atof reads the number at its start and gives 0 when there is
// none.
double IntensityOf(const PeakAnnotation& p) { return std::atof(p.abundance.c_str()); }

std::string HtmlColor(canvas::Color c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", canvas::RedOf(c), canvas::GreenOf(c), canvas::BlueOf(c));
  return text;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += ch;
    }
  }
  return out;
}

// ReplaceTags pairs these with its replacements by index, so each array of eight passed to it must
// keep this order.
constexpr std::string_view kTags[] = {"<b>", "</b>", "<i>", "</i>", "<sup>", "</sup>", "<sub>", "</sub>"};

// Replaces the exact lower-case tags in one pass and copies any other '<' as it is. Replacements
// are not scanned again. With the RTF set, "H<sub>2</sub>O" becomes "H\dn4 2\dn0 O".
std::string ReplaceTags(std::string_view text, const std::string_view (&with)[8]) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '<') {
      for (size_t t = 0; t < 8; ++t) {
        if (text.substr(i).starts_with(kTags[t])) {
          out += with[t];
          i += kTags[t].size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

// Turns UTF-8 into RTF text for the code page that InitRtf declares; the result can hold single
// bytes above 127 and is then no longer UTF-8. Backslashes and braces are RTF syntax and get a
// backslash, and a line feed becomes a new paragraph.
std::string EscapeRtfText(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const char ch = utf8[i];
    if (ch == '\\') out += "\\\\";
    else if (ch == '{') out += "\\{";
    else if (ch == '}') out += "\\}";
    else if (ch == '\n') out += "\r\n\\par ";
    if (ch == '\\' || ch == '{' || ch == '}' || ch == '\n') {
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(ch) < 0x80) {
      out += ch;
      ++i;
      continue;
    }
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp >= 160 && cp < 256) {
      out += static_cast<char>(cp);  // the code page byte
    } else {
      // RTF reads \u as a signed 16-bit number; characters past the first plane go as
      // their two UTF-16 halves.
      auto word = [&out](uint32_t unit) {
        char text[24];
        std::snprintf(text, sizeof text, "\\u%d?", unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit));
        out += text;
      };
      if (cp > 0xFFFF) {
        word(0xD800 + ((cp - 0x10000) >> 10));
        word(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        word(cp);
      }
    }
  }
  return out;
}

// When the whole text is already bold or italic, those tags are dropped: a \b0 in the middle would
// switch the base style off for all that follows. The input must be escaped beforehand, since the
// control words added here contain backslashes.
std::string ReplaceTagsWithRtf(std::string_view text, bool bold, bool italic) {
  const std::string_view with[8] = {bold ? "" : "\\b ",   bold ? "" : "\\b0 ",  italic ? "" : "\\i ",
                                    italic ? "" : "\\i0 ", "\\up4 ",              "\\up0 ",
                                    "\\dn4 ",              "\\dn0 "};
  return ReplaceTags(text, with);
}

std::string RemoveTextTags(std::string_view text) {
  const std::string_view none[8] = {"", "", "", "", "", "", "", ""};
  return ReplaceTags(text, none);
}

void CompoundTextWriter::InitMarked(const canvas::Canvas& c, Form form, canvas::Color text, canvas::Color label,
                                    canvas::Color mz, canvas::Color intensity, int pixelsPerInch) {
  // The common start of the RTF and HTML forms. header_ is left alone, so both callers must assign
  // it afresh. The base style is remembered because the header opens it and the tags and the end
  // of the text depend on it.
  form_ = form;
  wrapWidth_ = 0;
  canvas_ = &c;
  // The resolution is a divisor in the tab stop and font size calculations, so zero or a negative
  // value is replaced.
  pixelsPerInch_ = pixelsPerInch > 0 ? pixelsPerInch : 96;
  colors_[kTextColour] = text;
  colors_[kLabelColour] = label;
  colors_[kMzColour] = mz;
  colors_[kIntensityColour] = intensity;
  const canvas::FontSpec& font = c.GetFont();
  bold_ = font.bold;
  italic_ = font.italic;
  openColor_ = kTextColour;
  inTable_ = false;
  line_.clear();
  tabStops_.clear();
  body_.clear();
  line_.reserve(65000);
  body_.reserve(65000);
}

void CompoundTextWriter::InitRtf(const canvas::Canvas& c, canvas::Color text, canvas::Color label, canvas::Color mz,
                                 canvas::Color intensity, int pixelsPerInch) {
  InitMarked(c, Form::kRtf, text, label, mz, intensity, pixelsPerInch);
  const canvas::FontSpec& font = c.GetFont();
  // The font family class and pitch from the face name.
  const std::string& face = font.family;
  // Fixed pitch is tested first, so "Sans Mono" counts as fixed. A face with "Sans" in its name is
  // never taken as a serif one, which keeps "Sans Serif" in the swiss family.
  const bool fixed = face.find("Mono") != std::string::npos || face.find("Courier") != std::string::npos;
  const bool serif = !fixed && face.find("Sans") == std::string::npos &&
                     (face.find("Serif") != std::string::npos || face.find("Times") != std::string::npos);
  std::string fonts = "{\\fonttbl{\\f0\\";
  fonts += fixed ? "fmodern" : serif ? "froman" : "fswiss";
  fonts += "\\fcharset0";
  if (fixed) fonts += "\\fprq1";
  fonts += " " + face + ";}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n";
  std::string colors = "{\\colortbl";
  // The table follows the index order of colors_ and has no empty first entry, so \cfN picks
  // colors_[N].
  for (canvas::Color col : colors_) {
    char item[64];
    std::snprintf(item, sizeof item, "\\red%d\\green%d\\blue%d;", canvas::RedOf(col), canvas::GreenOf(col),
                  canvas::BlueOf(col));
    colors += item;
  }
  colors += "}\r\n";
  char size[48];
  // \fs counts half points. An ascent of 16 pixels at 96 pixels per inch gives 2 * 16 * 72 / 96 =
  // 24, which is 12 points.
  std::snprintf(size, sizeof size, "\\deflang1033\\pard\\plain\\f0\\fs%d\\cf0",
                2 * c.Metrics().ascent * 72 / pixelsPerInch_);
  header_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720" + fonts + colors + size;
  if (italic_) header_ += "\\i";
  if (bold_) header_ += "\\b";
  header_ += "\\uc1 ";
}

void CompoundTextWriter::InitHtml(const canvas::Canvas& c, canvas::Color text, canvas::Color label, canvas::Color mz,
                                  canvas::Color intensity) {
  InitMarked(c, Form::kHtml, text, label, mz, intensity, 96);
  const canvas::FontSpec& font = c.GetFont();
  // The pre-wrap style keeps runs of blanks and the tab characters that AddTab writes, which HTML
  // would otherwise fold into one blank. Bold and italic opened here are closed in GetText.
  header_ = "<html><body style=\"white-space:pre-wrap; font-family:'" + EscapeHtml(font.family) +
            "'; font-size:" + std::to_string(font.pixelHeight) + "px; color:" + HtmlColor(text) + "\">";
  if (bold_) header_ += "<b>";
  if (italic_) header_ += "<i>";
}

// Plain text has no header and no colours; the wrap width is used by EndLine for the lines that
// ask for wrapping.
void CompoundTextWriter::InitPlain(int wrapWidth, const canvas::Canvas& c) {
  form_ = Form::kPlain;
  wrapWidth_ = wrapWidth;
  canvas_ = &c;
  header_.clear();
  line_.clear();
  tabStops_.clear();
  body_.clear();
}

std::string CompoundTextWriter::Escape(std::string_view text) const {
  switch (form_) {
    case Form::kRtf: return EscapeRtfText(text);
    case Form::kHtml: return EscapeHtml(text);
    case Form::kPlain: break;
  }
  return std::string(text);
}

void CompoundTextWriter::AppendColor(Colour colour) {
  if (form_ == Form::kRtf) {
    line_ += "\\cf" + std::to_string(colour) + " ";
  } else if (form_ == Form::kHtml) {
    // An open span is closed before the next one starts, so spans do not nest. The text colour
    // needs none, because the body element already has it. Plain text ignores colours.
    if (openColor_ != kTextColour) line_ += "</span>";
    if (colour != kTextColour) line_ += "<span style=\"color:" + HtmlColor(colors_[colour]) + "\">";
    openColor_ = colour;
  }
}

void CompoundTextWriter::AppendText(std::string_view text) { line_ += Escape(text); }

void CompoundTextWriter::AppendLink(std::string_view text, std::string_view target) {
  // The target is dropped in RTF and plain text, where only the visible text remains.
  if (form_ != Form::kHtml) {
    AppendText(text);
    return;
  }
  line_ += "<a href=\"" + EscapeHtml(target) + "\">" + EscapeHtml(text) + "</a>";
}

void CompoundTextWriter::AppendLabel(std::string_view label) {
  switch (form_) {
    case Form::kRtf: line_ += "\\cf1\\ul " + EscapeRtfText(label) + "\\cf0\\ul0  "; break;
    case Form::kHtml:
      AppendColor(kLabelColour);
      line_ += "<u>" + EscapeHtml(label) + "</u>";
      AppendColor(kTextColour);
      line_ += " ";
      break;
    case Form::kPlain: line_ += std::string(label) + " "; break;
  }
}

void CompoundTextWriter::AppendLabelId(unsigned id) { AppendLabel(AppString(id)); }

void CompoundTextWriter::AppendFormula(std::string_view formula) {
  // The plain form sets no subscripts: it puts a form feed in front of the formula and leaves its
  // digits as they are. In the other two each digit is lowered on its own, so C10 gets two
  // subscripts side by side.
  if (form_ == Form::kPlain) {
    line_ += '\f';
    line_ += formula;
    return;
  }
  for (char ch : formula) {
    const bool digit = ch >= '0' && ch <= '9';
    if (form_ == Form::kRtf) {
      line_ += digit ? "\\dn4 " + std::string(1, ch) + "\\dn0 " : std::string(1, ch);
    } else {
      line_ += digit ? "<sub>" + std::string(1, ch) + "</sub>" : EscapeHtml(std::string_view(&ch, 1));
    }
  }
}

void CompoundTextWriter::AppendMarkedText(std::string_view text) {
  switch (form_) {
    // Escaping comes first. The other way round, the backslashes of the control words put in for
    // the tags would be escaped too and appear as text.
    case Form::kRtf: line_ += ReplaceTagsWithRtf(EscapeRtfText(text), bold_, italic_); break;
    case Form::kHtml: {
      // The tags are HTML already: escape the rest around them.
      const std::string_view same[8] = {"\x01" "b>", "\x01/b>", "\x01i>", "\x01/i>",
                                        "\x01sup>", "\x01/sup>", "\x01sub>", "\x01/sub>"};
      std::string marked = EscapeHtml(ReplaceTags(text, same));
      for (char& ch : marked) {
        if (ch == '\x01') ch = '<';
      }
      line_ += marked;
      break;
    }
    case Form::kPlain: line_ += RemoveTextTags(text); break;
  }
}

void CompoundTextWriter::AddTab(int twips) {
  // RTF wants the stops in front of the paragraph, so they gather in tabStops_ until EndLine. The
  // other forms write a bare tab character and ignore the position, which is in twips, 1440 to the
  // inch.
  if (form_ == Form::kRtf) {
    tabStops_ += "\\tx" + std::to_string(twips);
    line_ += "\\tab ";
  } else {
    line_ += '\t';
  }
}

// Positions are in twips. The m/z, the intensity and the closing separator text go into one cell,
// and the separator keeps the intensity's colour.
void CompoundTextWriter::AppendPeakCell(std::string_view mz, std::string_view intensity, int x1, int x2) {
  AddTab(x1);
  AppendColor(kMzColour);
  line_ += Escape(mz);
  AddTab(x2);
  AppendColor(kIntensityColour);
  line_ += Escape(intensity);
  line_ += AppString(666);
}

void CompoundTextWriter::WriteHtmlPeakRow(int row, const std::vector<PeakAnnotation>& texts, int rows, int columns,
                                          bool rowMajor) {
  // The first row opens the table and later rows join it; the next EndLine closes it. Rows go
  // straight to body_, and line_ is emptied at the end, so a caller has to end any text line
  // before the first row.
  if (!inTable_) {
    body_ += "<table cellspacing=\"0\" cellpadding=\"0\">";
    inTable_ = true;
  }
  // Two blanks between an m/z and its intensity, as the tab stops of the RTF leave.
  const int gap = canvas_->TextExtent("  ").width;
  const std::string number = "<td align=\"right\" style=\"padding-left:" + std::to_string(gap) + "px\">";
  const std::string separator = EscapeHtml(AppString(666));
  std::string cells;
  for (int i = 0; i < columns; ++i) {
    // With 10 peaks in 3 columns there are 4 rows. Row 1 holds the entries 3, 4 and 5 when filled
    // by rows, and 1, 5 and 9 when filled by columns. In row 3 the entries 10 and 11 do not exist
    // and are skipped.
    const size_t entry = static_cast<size_t>(rowMajor ? i + row * columns : row + rows * i);
    if (entry >= texts.size()) continue;
    cells += number + "<span style=\"color:" + HtmlColor(colors_[kMzColour]) + "\">" + EscapeHtml(texts[entry].mz) +
             "</span></td>" + number + "<span style=\"color:" + HtmlColor(colors_[kIntensityColour]) + "\">" +
             EscapeHtml(texts[entry].abundance) + "</span></td><td>" + separator + "</td>";
  }
  body_ += "<tr>" + cells + "</tr>\n";
  line_.clear();
  tabStops_.clear();
}

void CompoundTextWriter::WritePeakRow(int row, const std::vector<PeakAnnotation>& texts, int rows, int columns,
                                      bool rowMajor) {
  if (form_ == Form::kHtml) {
    WriteHtmlPeakRow(row, texts, rows, columns, rowMajor);
    return;
  }
  // The widths come from all the texts, not from this row's, so every row of one list works with
  // the same column widths.
  const PeakColumnWidths widths = MeasurePeakColumnWidths(texts, *canvas_);
  const int pitch = AddSeparatorWidth(*canvas_, widths.mz, widths.intensity);
  bool first = true;
  for (int i = 0; i < columns; ++i) {
    const size_t entry = static_cast<size_t>(rowMajor ? i + row * columns : row + rows * i);
    if (entry >= texts.size()) continue;
    const int wm = canvas_->TextExtent(texts[entry].mz).width;
    const int wi = canvas_->TextExtent(texts[entry].abundance).width;
    const int x1 = wm < widths.mz ? widths.mz + i * pitch - wm : 0;
    const int x2 = wi < widths.intensity ? widths.mz + widths.intensity + i * pitch - wi : 0;
    // A plain row begins with a single carriage return however many columns it has.
    if (form_ == Form::kPlain && first) line_ += '\r';
    first = false;
    // Pixels become twips: 48 pixels at 96 pixels per inch are 48 * 1440 / 96 = 720.
    AppendPeakCell(texts[entry].mz, texts[entry].abundance, x1 * 1440 / pixelsPerInch_, x2 * 1440 / pixelsPerInch_);
  }
  // A peak row is not wrapped, even on a printer, as that would tear its pairs apart.
  EndLine(false);
}

void CompoundTextWriter::EndLine(bool wrap) {
  switch (form_) {
    case Form::kRtf:
      // The stops were collected while the line was being written but have to stand before it.
      // \pard clears those of the paragraph before, so they do not add up from row to row.
      if (!tabStops_.empty()) body_ += "\\pard" + tabStops_ + " ";
      body_ += line_ + "\r\n\\par ";
      break;
    case Form::kHtml:
      // A colour does not run on into the next line. The open table is closed before the line is
      // added, so text that follows peak rows lands below the table and not inside it.
      if (openColor_ != kTextColour) line_ += "</span>";
      openColor_ = kTextColour;
      if (inTable_) body_ += "</table>";
      inTable_ = false;
      body_ += line_ + "<br>\n";
      break;
    case Form::kPlain:
      // Only the plain form heeds `wrap`; RTF and HTML leave the breaking of long lines to the
      // program that shows them.
      if (wrap && canvas_) WrapText(*canvas_, wrapWidth_, line_);
      body_ += line_ + "\n";
      break;
  }
  line_.clear();
  tabStops_.clear();
}

std::string CompoundTextWriter::GetText() const {
  switch (form_) {
    case Form::kRtf: return header_ + body_ + "}\r\n";
    case Form::kHtml:
      // The open table is closed in the returned text only, so the writer's state stays as it is
      // and more rows can follow. Italic was opened last and is closed first.
      return header_ + body_ + (inTable_ ? "</table>" : "") + (italic_ ? "</i>" : "") + (bold_ ? "</b>" : "") +
             "</body></html>\n";
    case Form::kPlain: break;
  }
  return body_;
}

std::vector<std::string> CompoundTextWriter::SplitLines() const {
  std::vector<std::string> lines;
  size_t at = 0;
  // Empty lines are kept: "a\n\nb\n" gives three lines, the second empty. Text after the last line
  // feed would be left out, but EndLine finishes each plain line with one.
  for (size_t lf = body_.find('\n'); lf != std::string::npos; lf = body_.find('\n', at)) {
    lines.push_back(body_.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

namespace {

// A single peak of zero intensity counts as no peaks, and the whole section, label included, is
// then left out.
bool HasPeaks(const std::vector<PeakAnnotation>& list) {
  return list.size() > 1 || (list.size() == 1 && IntensityOf(list[0]) > 0);
}

// Name, formula, MW, exact mass, CAS and registry numbers, identifier and library, the other
// databases, contributor, comment fields and the extra fields (an InChIKey with its links).
void WriteIdentity(CompoundTextWriter& w, const CompoundTextOptions& options, const SpectrumRef& spectrum,
                   const CompoundTextSources& sources, bool p) {
  const Spectrum& s = *spectrum;
  w.AppendLabelId(kLabelName);
  w.AppendText(DisplayName(s));
  // `p` is true when the canvas is a printer, and lines then wrap. The name also wraps on the
  // screen if word wrap is on.
  w.EndLine(options.wordWrap || p);
  if (!s.Formula.empty()) {
    w.AppendLabelId(kLabelFormula);
    w.AppendFormula(s.Formula);
    w.EndLine(p);
  }
  // From here to the library name everything shares one line, which is why each value brings its
  // own trailing blank and EndLine comes only after the library.
  w.AppendLabelId(kLabelMw);
  w.AppendText(s.NominalMW >= 1 ? std::to_string(s.NominalMW) + " " : std::string(AppString(kTextNotAvailable)));
  const std::string exact = FormatExactMass(spectrum);
  if (!exact.empty()) {
    w.AppendLabelId(kLabelExactMass);
    w.AppendText(exact + " ");
  }
  if (s.CasNumber > 0) {
    w.AppendLabelId(kLabelCas);
    w.AppendText(corvash::CasToText(s.CasNumber) + " ");
  }
  if (s.RegistryNumber != 0) {
    w.AppendLabelId(kLabelRegistry);
    w.AppendText(std::to_string(s.RegistryNumber) + " ");
  }
  w.AppendLabelId(kLabelId);
  w.AppendText(s.IdNumber != 0 ? std::to_string(s.IdNumber) + " " : std::string(AppString(kTextNotAvailable)));
  w.AppendLabelId(kLabelDb);
  w.AppendText(sources.libraryName);
  w.EndLine(p);
  if (s.CasNumber > 0) {
    w.AppendLabelId(kLabelOtherDbs);
    w.AppendText(corvash::OtherDatabasesText(static_cast<int32_t>(s.OtherDbFlags)));
    w.EndLine(p);
  }
  if (!s.Contributor.empty()) {
    w.AppendLabelId(kLabelContributor);
    w.AppendText(s.Contributor);
    w.EndLine(p);
  }
  if (!s.Comment.empty()) {
    std::vector<std::string> names, values;
    std::string rest;
    ExtractCommentFields(spectrum, sources.commentFieldList, names, values, rest);
    for (size_t i = 0; i < names.size(); ++i) {
      // An empty field name is a line break between the comment fields, not a field. What is left
      // of the comment follows under its own label, after the last field on the same line.
      if (names[i].empty()) {
        w.EndLine(p);
        continue;
      }
      w.AppendLabel(names[i] + ":");
      w.AppendText(values[i] + " ");
    }
    w.AppendLabelId(kLabelComment);
    w.AppendText(rest);
    w.EndLine(p);
  }
  std::vector<std::string> labels, values;
  GetExtraFieldLabelsAndValues(spectrum, labels, values);
  constexpr std::string_view kNonStereo = "Non-stereo";
  for (size_t i = 0; i < labels.size(); ++i) {
    w.AppendLabel(labels[i]);
    const std::string& value = values[i];
    // Such a value holds the key, blanks and the closing word. The word and the blanks are cut off
    // to get the bare key, which becomes the target of two links with different schemes. In RTF
    // and plain text the key and the word appear without links.
    if (labels[i] == ExtraFieldLabel(kExtraFieldInChIKey) && value.ends_with(kNonStereo)) {
      std::string key = value.substr(0, value.size() - kNonStereo.size());
      while (!key.empty() && key.back() == ' ') key.pop_back();
      w.AppendLink(key, std::string(kInChIKeyLinkScheme) + ":" + key);
      w.AppendText("   ");
      w.AppendLink(kNonStereo, std::string(kInChIKeyTextLinkScheme) + ":" + key);
    } else {
      w.AppendText(value);
    }
    w.EndLine(p);
  }
}

// The datasets the spectrum comes from, each with its fields.
void WriteReferences(CompoundTextWriter& w, const CompoundTextSources& sources, bool p) {
  w.AppendLabel("References");
  w.EndLine(p);
  static const char* const kFieldLabels[] = {"Contributor", "Number of Files", "Source", "Reference", "Title",
                                             "Authors"};
  int n = 0;
  std::vector<std::string> fields;
  for (const std::string& reference : sources.references) {
    SplitAtTabs(reference, fields);
    // An entry without fields is skipped before the counter moves, so the printed numbers have no
    // gaps.
    if (fields.empty()) continue;
    ++n;
    w.AppendText(std::to_string(n) + ". Dataset: " + fields[0]);
    w.EndLine(p);
    // Field 0 is the dataset itself, so field 1 takes label 0. The bound of 6 matches the six
    // labels; further fields are ignored.
    for (size_t f = 1; f < fields.size() && f <= 6; ++f) {
      w.AppendText(std::string(kFieldLabels[f - 1]) + ": " + fields[f]);
      w.EndLine(p);
    }
    w.EndLine(p);
  }
}

// The ten most intense peaks in rows of `columns`.
void WriteLargestPeaks(CompoundTextWriter& w, const CompoundTextOptions& options,
                       const std::vector<PeakAnnotation>& texts, int columns, bool p) {
  std::vector<PeakAnnotation> largest = texts;
  // The stable sort leaves peaks of equal intensity in the order of the spectrum. It works on a
  // copy, because the peak list needs the original order afterwards.
  std::stable_sort(largest.begin(), largest.end(),
                   [](const PeakAnnotation& a, const PeakAnnotation& b) { return IntensityOf(a) > IntensityOf(b); });
  if (largest.size() > 10) largest.resize(10);
  if (HasPeaks(largest)) {
    w.AppendLabel(Format(kLabelLargestPeaks, static_cast<int>(largest.size())));
    w.EndLine(p);
    // Rounds up, so that a last row with fewer peaks is counted: 10 peaks in 4 columns need (10 +
    // 3) / 4 = 3 rows. The caller makes sure that `columns` is at least 1.
    const int rows = (static_cast<int>(largest.size()) + columns - 1) / columns;
    for (int r = 0; r < rows; ++r) w.WritePeakRow(r, largest, rows, columns, options.rowMajor);
  }
}

// The peaks at or above the list's threshold: with their annotations one to a line, else in
// rows of `columns`.
void WritePeakList(CompoundTextWriter& w, const CompoundTextOptions& options, const std::vector<PeakAnnotation>& texts,
                   int columns, bool p) {
  std::vector<PeakAnnotation> shown;
  for (const PeakAnnotation& t : texts) {
    // The intensity is rounded before the comparison: with a threshold of 5, a peak of 4.5 stays
    // and one of 4.4 is dropped.
    if (static_cast<int>(IntensityOf(t) + 0.5) >= options.peakListThreshold) shown.push_back(t);
  }
  if (HasPeaks(shown)) {
    const int dropped = static_cast<int>(texts.size() - shown.size());
    // The label states how many peaks were left out, with a separate wording for one; nothing is
    // added when all are shown.
    const std::string note =
        dropped == 0 ? std::string() : Format(dropped == 1 ? kNoteOneLowPeak : kNoteLowPeaks, dropped);
    w.AppendLabel(FormatPrintfArgs(AppString(kLabelPeakList), static_cast<int>(shown.size()), note).text);
    w.EndLine(p);
    // One annotated peak is enough to put the whole list one to a line, since the rows of columns
    // have no room for the annotations.
    const bool annotated =
        std::any_of(shown.begin(), shown.end(), [](const PeakAnnotation& t) { return !t.text.empty(); });
    if (annotated) {
      const PeakColumnWidths widths = MeasurePeakColumnWidths(shown, w.canvas());
      for (const PeakAnnotation& t : shown) {
        if (w.form() == CompoundTextWriter::Form::kPlain) {
          char line[64];
          // Both numbers are set to the right in 8 characters and cut at 8, so the line takes 22
          // characters and fits the buffer. The annotation can be long and is added outside it.
          std::snprintf(line, sizeof line, "%8.8s  %8.8s    ", t.mz.c_str(), t.abundance.c_str());
          w.AppendText(line + t.text);
        } else {
          w.AppendColor(CompoundTextWriter::kMzColour);
          w.AppendText(t.mz);
          w.AddTab(widths.mz * 1440 / w.pixelsPerInch());
          w.AppendColor(CompoundTextWriter::kIntensityColour);
          w.AppendText(t.abundance);
          w.AddTab((widths.mz + widths.intensity) * 1440 / w.pixelsPerInch());
          w.AppendColor(CompoundTextWriter::kTextColour);
          w.AppendText(t.text);
        }
        w.EndLine(p);
      }
    } else {
      const int rows = (static_cast<int>(shown.size()) + columns - 1) / columns;
      for (int r = 0; r < rows; ++r) w.WritePeakRow(r, shown, rows, columns, options.rowMajor);
    }
  }
}

// The numbered synonyms, one to a line or run on with word wrap.
void WriteSynonyms(CompoundTextWriter& w, const CompoundTextOptions& options, const SpectrumRef& spectrum, bool p) {
  w.AppendLabelId(kLabelSynonyms);
  w.EndLine(p);
  std::vector<std::string> synonyms;
  GetSynonyms(spectrum, synonyms);
  if (synonyms.empty()) {
    w.AppendText(AppString(kTextNoSynonyms));
    w.EndLine(p);
  } else {
    for (size_t i = 0; i < synonyms.size(); ++i) {
      // With word wrap the synonyms run on as one line, such as "1.abc; 2.def", which is ended
      // once after the loop and wrapped there. Without it each has a line of its own and no
      // semicolon.
      if (options.wordWrap && i > 0) w.AppendText("; ");
      w.AppendColor(CompoundTextWriter::kLabelColour);
      w.AppendText(std::to_string(i + 1) + ".");
      w.AppendColor(CompoundTextWriter::kTextColour);
      w.AppendText(synonyms[i]);
      if (!options.wordWrap) w.EndLine(p);
    }
    if (options.wordWrap) w.EndLine(true);
  }
}

// The experimental, estimated and stored retention indices.
void WriteRetentionIndices(CompoundTextWriter& w, const CompoundTextSources& sources, bool p) {
  // Each of the three blocks appears only if its source has text, so a spectrum without retention
  // data adds nothing here.
  if (!sources.experimentalRiLines.empty()) {
    w.AppendLabelId(kLabelExperimentalRi);
    w.EndLine(p);
    for (const std::string& line : sources.experimentalRiLines) {
      w.AppendText(line);
      w.EndLine(p);
    }
  }
  if (!sources.estimatedRi.empty()) {
    w.AppendLabelId(kLabelEstimatedRi);
    w.EndLine(p);
    w.AppendText(sources.estimatedRi);
    w.EndLine(p);
  }
  if (!sources.riRecordsText.empty()) {
    w.AppendLabel("Retention index.");
    w.EndLine(p);
    w.AppendMarkedText(sources.riRecordsText);
    w.EndLine(p);
  }
}

}  // namespace

// Writes the chosen parts in a fixed order into a writer that has been through one of its Init
// methods; the caller then fetches the result. References and retention indices have no option of
// their own and depend only on whether the sources hold any.
void WriteCompoundInformation(CompoundTextWriter& w, const CompoundTextOptions& options, const SpectrumRef& spectrum,
                              const CompoundTextSources& sources) {
  const bool p = w.canvas().IsPrinter();
  if (options.identity) WriteIdentity(w, options, spectrum, sources, p);
  if (!sources.references.empty()) WriteReferences(w, sources, p);
  const std::vector<PeakAnnotation> texts = GetPeakTexts(spectrum);
  // At least one column, because the number of rows is found by dividing by it.
  const int columns = std::max(options.peakColumns, 1);
  if (options.largestPeaks) WriteLargestPeaks(w, options, texts, columns, p);
  if (options.peakList) WritePeakList(w, options, texts, columns, p);
  if (options.synonyms) WriteSynonyms(w, options, spectrum, p);
  // Leaves a blank line before the retention indices, and in HTML also closes a table that the
  // peak rows left open.
  w.EndLine(false);
  WriteRetentionIndices(w, sources, p);
}

}  // namespace tolvan
