// The compound information text. Two real spectra of ei.msp are written in RTF and plain
// form and compared byte for byte with golden files written by hand from the writer's rules
// (golden/): 4-methoxy-6-methylpyrimidine as a query spectrum (no CAS number, ID number 0,
// full peak list with a threshold) and sinapic acid (CAS number, synonyms word-wrapped,
// peaks column by column). Debian's unrtf reads the RTF back to the text of the plain form.

#include "tolvan/plot/compound_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/plot/text_utilities.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/plot/tests/canvas16.h"

namespace tolvan {
namespace {

using canvas::RecordingCanvas;

// Binary mode keeps the \r\n pairs of the golden files as they are, which a byte for byte
// comparison needs. A file that can't be opened gives an empty string, so the test fails on the
// comparison and not here.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path Golden(const std::string& name) { return std::filesystem::path(TOLVAN_PLOT_GOLDEN_DIR) / name; }

// The first spectrum of ei.msp with the name.
std::optional<Spectrum> EiSpectrum(const std::string& name) {
  // Parsed once, on the first call, and shared by the tests after that. Without ei.msp the list is
  // empty and each lookup gives nullopt, so callers check the file first and the result before
  // using it.
  static const MspTestFile file = [] {
    const auto msp = testing_support::MassbankFile("ei.msp");
    return msp ? ReadMspForTests(*msp) : MspTestFile{};
  }();
  for (const Spectrum& s : file.spectra) {
    if (s.Name == name) return s;
  }
  return std::nullopt;
}

const CompoundTextSources kSources = [] {
  CompoundTextSources s;
  s.libraryName = "massbank-ei";
  s.commentFieldList = {"SMILES License", "DB#"};
  return s;
}();

// Three different colours, so that a mix-up of label, m/z and intensity shows in the output. The
// HTML test expects them in hex: 128, 0, 0 becomes #800000 and 0, 0, 200 becomes #0000c8.
const canvas::Color kLabelColor = canvas::Rgb(128, 0, 0);
const canvas::Color kMzColor = canvas::Rgb(0, 0, 200);
const canvas::Color kIntensityColor = canvas::Rgb(0, 128, 0);

// The Init call picks the output form, so it comes before the text is written; GetText comes last.
// WritePlain differs only in that call, which lets the two results be compared.
std::string WriteRtf(const SpectrumRef& s, const CompoundTextOptions& options) {
  RecordingCanvas c = Canvas16();
  CompoundTextWriter w;
  w.InitRtf(c, canvas::kBlack, kLabelColor, kMzColor, kIntensityColor);
  WriteCompoundInformation(w, options, s, kSources);
  return w.GetText();
}

std::string WritePlain(const SpectrumRef& s, const CompoundTextOptions& options, int wrapWidth) {
  RecordingCanvas c = Canvas16();
  CompoundTextWriter w;
  w.InitPlain(wrapWidth, c);
  WriteCompoundInformation(w, options, s, kSources);
  return w.GetText();
}

// The text without its blanks, tabs, line breaks and the painter's markers.
std::string Compact(const std::string& text) {
  // \r and \f go too, because the plain form uses them as markers within its lines, as in
  // "\r\t43\t5 |", and the RTF read back has no counterpart to them.
  std::string out;
  for (char ch : text) {
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\f') out += ch;
  }
  return out;
}

// unrtf's text output after its banner ("###" lines and the dashed rule).
std::string Unrtf(const std::string& rtf) {
  // The directory has to outlive the pipe, since unrtf reads the file while its output is being
  // collected. Every failure on the way returns an empty string, which the caller tests for.
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "text.rtf", rtf);
  const std::string command = "unrtf --text '" + (dir / "text.rtf").string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A missing unrtf shows up here and not at popen, which only starts a shell; the shell then
  // exits with a status other than 0.
  if (pclose(pipe) != 0) return {};
  // The pattern is 17 dashes and a line feed, 18 characters, hence the + 18. A longer rule is
  // matched by its last 17 dashes, so the text after it still starts in the right place.
  const size_t rule = out.find("-----------------\n");
  return rule == std::string::npos ? std::string() : out.substr(rule + 18);
}

struct GoldenCase {
  const char* spectrum;
  const char* rtfFile;
  const char* plainFile;
  CompoundTextOptions options;
  int wrapWidth;
  bool queryWithoutId;  // a query spectrum: ID number 0
};

// The first case covers the threshold and the full list. The second turns the full list off, so
// its column by column order is seen in the largest peaks alone, and its narrower width makes the
// synonyms wrap.
std::vector<GoldenCase> GoldenCases() {
  CompoundTextOptions full;
  full.peakListThreshold = 5;
  CompoundTextOptions wrapped;
  wrapped.wordWrap = true;
  wrapped.peakList = false;
  wrapped.rowMajor = false;
  return {{"4-METHOXY-6-METHYLPYRIMIDINE", "pyrimidine.rtf", "pyrimidine_plain.txt", full, 400, true},
          {"Sinapic acid", "sinapic_acid_wrapped.rtf", "sinapic_acid_wrapped_plain.txt", wrapped, 240, false}};
}

TEST(CompoundText, RealSpectraMatchTheGoldenFiles) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  for (const GoldenCase& g : GoldenCases()) {
    SCOPED_TRACE(g.spectrum);
    std::optional<Spectrum> s = EiSpectrum(g.spectrum);
    ASSERT_TRUE(s);
    // s is a copy, so the shared spectra of EiSpectrum keep their ID number. The change must come
    // before NewSpectrumCopy, which makes the spectrum that both writers get.
    if (g.queryWithoutId) s->IdNumber = 0;
    const SpectrumRef ref = NewSpectrumCopy(*s);
    const std::string rtf = WriteRtf(ref, g.options);
    const std::string plain = WritePlain(ref, g.options, g.wrapWidth);
    EXPECT_EQ(rtf, ReadFile(Golden(g.rtfFile)));
    EXPECT_EQ(plain, ReadFile(Golden(g.plainFile)));

    // unrtf renders tabs as line breaks and runs of blanks as one, and the plain form breaks
    // wrapped lines inside words: the texts are compared without their white space.
    const std::string back = Unrtf(rtf);
    ASSERT_FALSE(back.empty()) << "unrtf failed or is not installed (scripts/install-deps.sh installs it)";
    EXPECT_EQ(Compact(back), Compact(plain));
  }
}

TEST(CompoundText, PaneHtmlFromTheSameWriter) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::optional<Spectrum> s = EiSpectrum("Sinapic acid");
  ASSERT_TRUE(s);
  // Puts the characters that HTML reserves into the text. They must come out as entities, and the
  // last check makes sure that the raw form is nowhere in the page.
  s->Comment += " note=<a&b>";
  RecordingCanvas c = Canvas16();
  CompoundTextWriter w;
  w.InitHtml(c, canvas::kBlack, kLabelColor, kMzColor, kIntensityColor);
  WriteCompoundInformation(w, CompoundTextOptions{}, NewSpectrumCopy(*s), kSources);
  const std::string html = w.GetText();
  EXPECT_NE(html.find("<span style=\"color:#800000\"><u>CAS#:</u></span> 530-59-6 "), std::string::npos);
  // Each digit of a formula gets its own sub element, so C11 is written as C with two of them.
  EXPECT_NE(html.find("C<sub>1</sub><sub>1</sub>H<sub>1</sub><sub>2</sub>O<sub>5</sub>"), std::string::npos);
  EXPECT_NE(html.find("note=&lt;a&amp;b&gt;"), std::string::npos);
  // A peak-table row is a table row: the numbers in right-aligned cells, the separator in its own.
  EXPECT_NE(html.find("<span style=\"color:#0000c8\">224</span></td><td align=\"right\""), std::string::npos)
      << html.substr(0, 2000);
  EXPECT_NE(html.find("<span style=\"color:#008000\">999</span></td><td> |</td>"), std::string::npos)
      << html.substr(0, 2000);
  EXPECT_EQ(html.find("<a&b>"), std::string::npos);
}

TEST(CompoundText, RtfEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } const cases[] = {
      {"a{b}c", "a\\{b\\}c"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\r\n\\par lines"},
      {"\xCE\xB1-pinene", "\\u945?-pinene"},          // alpha
      {"caf\xC3\xA9", "caf\xE9"},                      // e acute: its code page byte
      {"\xE2\x82\xAC", "\\u8364?"},                    // euro sign: from 256 up
      {"\xEF\xBC\xA1", "\\u-223?"},                    // fullwidth A, 65313: RTF's signed 16 bits
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},     // past the first plane: two halves
      {"bad\xFF", "bad\xFF"},                          // a broken sequence keeps its byte
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeRtfText(c.in), c.out) << c.in;
  EXPECT_EQ(ReplaceTagsWithRtf("<b>x</b><i>y</i>H<sub>2</sub>O<sup>+</sup>", false, false),
            "\\b x\\b0 \\i y\\i0 H\\dn4 2\\dn0 O\\up4 +\\up0 ");
  // With both flags set the tags are dropped and no RTF codes take their place.
  EXPECT_EQ(ReplaceTagsWithRtf("<b>x</b><i>y</i>", true, true), "xy");
  // Only known tags are removed; <c> stays as text.
  EXPECT_EQ(RemoveTextTags("<b>a</b><c>"), "a<c>");
}

SpectrumRef PeaksOnly(std::vector<SpectrumPeak> peaks) {
  Spectrum s;
  s.Name = "Test";
  s.Peaks = std::move(peaks);
  return NewSpectrumCopy(s);
}

// Returns the plain form line by line. The sources are left at their defaults, so the library name
// and comment fields of kSources don't reach these tests.
std::vector<std::string> PlainLines(const SpectrumRef& s, const CompoundTextOptions& options) {
  RecordingCanvas c = Canvas16();
  CompoundTextWriter w;
  w.InitPlain(400, c);
  WriteCompoundInformation(w, options, s, CompoundTextSources{});
  return w.SplitLines();
}

TEST(CompoundText, PeakSections) {
  CompoundTextOptions options;
  options.identity = false;
  options.synonyms = false;
  options.largestPeaks = false;
  options.peakListThreshold = 5;
  // Intensities 4 (drops: 4 + 0.5 truncates to 4) and 5 (kept).
  std::vector<std::string> lines = PlainLines(PeaksOnly({{41, 4}, {43, 5}, {57, 999}, {58, 4}}), options);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2 m/z Values and Intensities (2 low intensity peaks are not shown): ");
  EXPECT_EQ(lines[1], "\r\t43\t5 |\t57\t999 |");
  lines = PlainLines(PeaksOnly({{41, 4}, {43, 5}, {57, 999}}), options);
  EXPECT_EQ(lines[0], "2 m/z Values and Intensities (1 low intensity peak is not shown): ");
  // One peak of intensity 0 ("Tr"): no largest-peaks section.
  options.largestPeaks = true;
  options.peakList = false;
  lines = PlainLines(PeaksOnly({{41, 0}}), options);
  // An empty text still splits into one empty line, not into no lines.
  EXPECT_EQ(lines, std::vector<std::string>{""});
  // Annotated peaks: one line each.
  Spectrum annotated;
  // The three strings are m/z, intensity and annotation. The heading and one line for each of the
  // two peaks make the three lines asked for below; the second peak has no annotation text but is
  // still counted.
  annotated.Annotations = {{"91", "999", "C7H7+"}, {"92", "700", ""}};
  options.largestPeaks = false;
  options.peakList = true;
  options.peakListThreshold = 0;
  lines = PlainLines(NewSpectrumCopy(annotated), options);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "      91       999    C7H7+");
}

TEST(CompoundText, NamesAndNumbers) {
  Spectrum s;
  s.Name = "Test";
  // Zero stands for an unknown weight or ID number and is printed as N/A.
  s.NominalMW = 0;
  s.IdNumber = 0;
  s.Synonyms = {"one", "two", "three", "four", "five"};
  CompoundTextOptions options;
  options.peakList = options.largestPeaks = false;
  options.wordWrap = true;
  std::vector<std::string> lines = PlainLines(NewSpectrumCopy(s), options);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "MW:  N/A ID#:  N/A DB: ");  // no CAS: no CAS#: and no Other DBs line
  EXPECT_EQ(lines[2], "Synonyms: ");
  EXPECT_EQ(lines[3], "1.one; 2.two; 3.three; 4.four; 5.five");
  options.wordWrap = false;
  lines = PlainLines(NewSpectrumCopy(s), options);
  EXPECT_EQ(lines[3], "1.one");
  EXPECT_EQ(lines[7], "5.five");
}

TEST(TextUtilities, WrapSplitAndMeasure) {
  RecordingCanvas c = Canvas16();
  std::string text = "Hello world";
  // At 8 pixels a character, "Hello" fills the 40 pixels exactly. The blank moves to the start of
  // the next line and is not dropped.
  WrapText(c, 40, text);
  EXPECT_EQ(text, "Hello\n world");
  text = "Hello world";
  WrapText(c, 30, text);  // not even the first word fits
  EXPECT_EQ(text, "Hello world");
  // The result is the index just after the character to break at: the comma is at 1, so 2. Where
  // no break is found, as in the next two, it is the length of the text; an opening bracket at the
  // very start offers none.
  EXPECT_EQ(FindWrapPoint("1,2-(x)"), 2);
  EXPECT_EQ(FindWrapPoint("abc"), 3);
  EXPECT_EQ(FindWrapPoint("(abc"), 4);

  std::vector<std::string> fields;
  SplitAtTabs("a\t\tb\t", fields);
  // An empty field between two tabs is kept, but a tab at the end adds no further field. The
  // second call shows that the old contents of the vector are cleared.
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "", "b"}));
  SplitAtTabs("", fields);
  EXPECT_TRUE(fields.empty());

  const PeakColumnWidths widths = MeasurePeakColumnWidths({{"12345.5", "99", ""}}, c);
  // The seven characters of "12345.5" are given a width of eight, and the two of "99" a width of
  // four.
  EXPECT_EQ(widths.mz, 8 * 8);
  EXPECT_EQ(widths.intensity, 4 * 8);
  EXPECT_EQ(AddSeparatorWidth(c, 10, 20), 10 + 20 + 16);
}

// The outputs are written on failure too: "5-3" is refused but leaves 5 and 3, and "1-99999999999"
// leaves 1 and 0. Callers have to look at the result before the numbers. An f= prefix is accepted
// in either case and gives 0 and 0.
TEST(TextUtilities, NumberRanges) {
  struct Case {
    const char* text;
    bool ok;
    int first, second;
  } const cases[] = {{"7", true, 7, 0},  {"1-5", true, 1, 5}, {"5-3", false, 5, 3}, {"0", false, 0, 0},
                     {"f=x", true, 0, 0}, {"F=12", true, 0, 0}, {"3-3", true, 3, 3}, {"abc", false, 0, 0},
                     {" 2 - 9", true, 2, 9}, {"99999999999", false, 0, 0}, {"1-99999999999", false, 1, 0},
                     {"2147483647", true, 2147483647, 0}, {"5x", false, 0, 0}, {"1-5-7", false, 1, 0},
                     {"-3", false, 0, 0}, {"", false, 0, 0}, {"\xc2\xbd", false, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1, a value that no case expects, shows that the call sets both numbers each
    // time. Note that second is passed before first.
    int first = -1, second = -1;
    EXPECT_EQ(ParseNumberRange(c.text, second, first), c.ok) << c.text;
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
  EXPECT_FALSE(HasFEqualsPrefix("xF="));
}

TEST(SpectrumInfoTexts, CommentAndExtraFields) {
  Spectrum s;
  s.Comment = "SCAN=12 FOO= \"a b\" rest";
  std::vector<std::string> names, values;
  std::string rest;
  // One list entry can hold several names separated by blanks. The results follow the order of the
  // list, not of the comment, where SCAN comes first, and an empty pair ends them. Quotes around a
  // value are taken off.
  EXPECT_TRUE(ExtractCommentFields(NewSpectrumCopy(s), {"FOO SCAN"}, names, values, rest));
  EXPECT_EQ(names, (std::vector<std::string>{"FOO", "SCAN", ""}));
  EXPECT_EQ(values, (std::vector<std::string>{"a b", "12", ""}));
  EXPECT_EQ(rest, "rest");

  // A name matches only as a whole word, so SCAN is not found in XSCAN. An unclosed quote or a
  // value of blanks alone counts as not found and leaves the text untouched. A field that is found
  // is cut out, and one blank remains between its neighbours.
  struct Case {
    const char* text;
    const char* name;
    bool found;
    const char* value;
    const char* left;
  } const cases[] = {
      {"XSCAN=12", "SCAN", false, "", "XSCAN=12"},
      {"A=\"open", "A", false, "", "A=\"open"},
      {"A=   ", "A", false, "", "A=   "},
      {"x A=1  y", "A", true, "1", "x y"},
  };
  for (const Case& c : cases) {
    std::string text = c.text, value;
    EXPECT_EQ(TakeCommentField(text, c.name, value), c.found) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(text, c.left) << c.text;
  }

  Spectrum e;
  for (int n : {18, 29, 31, 40, 28, 6}) e.ExtraFields.push_back(MakeExtraField(n, "v"));
  std::vector<std::string> labels;
  // Six fields go in but only two rows come out, and the count returned is that of the rows.
  // values still holds three entries from the comment test above, so the call must replace them
  // and not append.
  EXPECT_EQ(GetExtraFieldLabelsAndValues(NewSpectrumCopy(e), labels, values), 2);
  EXPECT_EQ(labels, (std::vector<std::string>{"InChIKey:", "Instrument type:"}));
  EXPECT_EQ(values, (std::vector<std::string>{"v   Non-stereo", "v"}));
}

}  // namespace
}  // namespace tolvan
