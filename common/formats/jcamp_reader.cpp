#include "common/formats/jcamp_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <numeric>
#include <optional>

#include "common/formats/header_fields.h"
#include "common/formats/peak_text.h"

namespace formats {
namespace {

constexpr size_t kMaxValueBytes = 64 * 1024;

struct LabelLine {
  std::string label;  // normalised
  std::string rawLabel;
  std::string value;
};

// "##$PRECURSOR TYPE= [M+H]+ $$ note" -> label "PRECURSORTYPE", value "[M+H]+".
bool SplitLabel(std::string_view t, LabelLine& out) {
  t = Trim(t);
  if (t.rfind("##", 0) != 0) return false;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  out.rawLabel = std::string(Trim(t.substr(2, eq - 2)));
  out.label = NormaliseKey(out.rawLabel);
  std::string_view v = t.substr(eq + 1);
  if (const size_t c = v.find("$$"); c != std::string_view::npos) v = v.substr(0, c);
  out.value = std::string(Trim(v));
  return true;
}

bool IsStructuralLabel(const std::string& l) {
  static const char* const kLabels[] = {"JCAMPDX", "DATATYPE", "DATACLASS", "XUNITS", "YUNITS", "FIRSTX",
                                        "LASTX",   "FIRSTY",   "MINX",      "MAXX",   "MINY",   "MAXY",
                                        "DELTAX",  "BLOCKID",  "BLOCKS",    "XFACTOR", "YFACTOR", "NPOINTS",
                                        "OWNER",   "END",      "NPEAKS"};
  for (const char* k : kLabels)
    if (l == k) return true;
  return false;
}

std::string FormatMz(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// "(57.07, 999, <C4H9+>)": the x value and the text in angle brackets.
bool ParseAssignment(std::string_view t, double& x, std::string& text) {
  const size_t open = t.find('(');
  if (open == std::string_view::npos) return false;
  auto x0 = LeadingNumber(t.substr(open + 1));
  if (!x0) return false;
  x = *x0;
  const size_t a = t.find('<'), b = t.rfind('>');
  if (a == std::string_view::npos || b == std::string_view::npos || b <= a) return false;
  text = std::string(t.substr(a + 1, b - a - 1));
  return true;
}

// Gives each assignment's text to the first peak (in file order) within 1e-6 of its m/z
// times `xFactor`; when several assignments name one peak, the last one in the file wins.
// Peaks and assignments are each sorted by m/z and swept once, the window of peaks within
// the tolerance keeping its first peak at the front, so a block with many assignments costs
// no more than sorting it (a scan of all peaks per assignment made large files quadratic).
void AttachAssignments(std::vector<ImportedPeak>& peaks, std::vector<std::pair<double, std::string>>& assignments,
                       double xFactor) {
  constexpr double kTolerance = 1e-6;
  std::vector<size_t> byMz(peaks.size());
  std::iota(byMz.begin(), byMz.end(), size_t{0});
  std::stable_sort(byMz.begin(), byMz.end(), [&](size_t a, size_t b) { return peaks[a].mz < peaks[b].mz; });
  std::vector<double> target(assignments.size());
  std::vector<size_t> order;
  for (size_t a = 0; a < assignments.size(); ++a) {
    target[a] = assignments[a].first * xFactor;
    if (std::isfinite(target[a])) order.push_back(a);  // an infinite m/z matches no peak
  }
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return target[a] < target[b]; });

  constexpr size_t kNone = SIZE_MAX;
  std::vector<size_t> chosen(assignments.size(), kNone);
  std::deque<size_t> window;  // positions in byMz, their peak numbers rising from the front
  size_t next = 0;
  for (size_t a : order) {
    const double t = target[a];
    for (; next < byMz.size() && peaks[byMz[next]].mz - t < kTolerance; ++next) {
      while (!window.empty() && byMz[window.back()] > byMz[next]) window.pop_back();
      window.push_back(next);
    }
    while (!window.empty() && !(peaks[byMz[window.front()]].mz - t > -kTolerance)) window.pop_front();
    if (!window.empty()) chosen[a] = byMz[window.front()];
  }
  for (size_t a = 0; a < assignments.size(); ++a)
    if (chosen[a] != kNone) peaks[chosen[a]].annotation = std::move(assignments[a].second);
}

// The declared count as text when it differs from the `peaks` read; nullopt when it is
// the same or declares nothing (none, or below 0). The whole part of the value counts; a
// value beyond any item's count (or not a number) is a mismatch and is never converted to
// an integer.
std::optional<std::string> PeakCountMismatch(std::optional<double> declared, size_t peaks) {
  if (!declared || *declared < 0) return std::nullopt;
  const double whole = std::trunc(*declared);
  if (whole <= static_cast<double>(kMaxPeaksPerItem)) {
    if (whole == static_cast<double>(peaks)) return std::nullopt;
    return std::to_string(static_cast<int64_t>(whole));
  }
  return FormatMz(*declared);
}

}  // namespace

void JcampReader::SkipBlock() {
  TextLine line;
  LabelLine ll;
  while (TakeLine(line))
    if (SplitLabel(line.text, ll) && ll.label == "END") return;
}

bool JcampReader::ReadItem(ImportedSpectrum& out) {
  for (;;) {
    // Nothing of a block skipped before (a link or structure block) stays with the item: a
    // run of garbage after one is text outside any block, nameless as when read by seeking.
    out = ImportedSpectrum{.itemNumber = out.itemNumber};
    // Find the next block's title.
    TextLine line;
    LabelLine ll;
    int64_t garbageLine = 0;
    std::string garbage;
    for (;;) {
      const TextLine* l = Peek();
      if (!l) {
        if (garbageLine == 0) return false;
        break;
      }
      if (!l->binary && !l->truncated && SplitLabel(l->text, ll) && ll.label == "TITLE") break;
      if ((l->binary || l->truncated) && garbageLine == 0) {
        garbageLine = l->number;
        out.offset = l->offset;
        garbage = LineFault(*l);
      }
      Take();
    }
    if (garbageLine != 0) {
      out.line = garbageLine;
      out.problem = garbage + " outside any block";
      return true;
    }
    TakeLine(line);
    out.line = line.number;
    out.offset = line.offset;
    SplitLabel(line.text, ll);
    out.name = ll.value;

    HeaderState state;
    double xFactor = 1, yFactor = 1;
    std::optional<double> declaredPeaks;  // ##NPOINTS= or ##NPEAKS=, as written
    bool hasData = false, massType = false, container = false, ended = false;
    std::vector<std::pair<double, std::string>> assignments;
    std::string dataKind;  // label whose continuation lines are being read
    while (const TextLine* l = Peek()) {
      if (l->binary || l->truncated) {
        out.problem = LineFault(*l);
        Take();
        SkipBlock();
        return true;
      }
      if (SplitLabel(l->text, ll) && ll.label == "TITLE") {
        if (container) break;  // inner block of a linked file: read it as the item
        out.problem = "line " + std::to_string(l->number) + ": a new block starts before \"##END=\"";
        return true;
      }
      TakeLine(line);
      auto t = Trim(line.text);
      if (const size_t c = t.find("$$"); c != std::string_view::npos) t = Trim(t.substr(0, c));  // a comment
      if (t.empty()) continue;
      if (!SplitLabel(t, ll)) {
        // Continuation of the label before.
        if (dataKind == "PEAKTABLE" || dataKind == "XYDATA") {
          std::string error;
          if (!ParsePeakLine(t, out.peaks, error)) {
            out.problem = "line " + std::to_string(line.number) + ": " + error;
            SkipBlock();
            return true;
          }
          if (out.peaks.size() > kMaxPeaksPerItem) {
            out.problem = "more than " + std::to_string(kMaxPeaksPerItem) + " peaks";
            out.peaks.clear();
            SkipBlock();
            return true;
          }
        } else if (dataKind == "PEAKASSIGNMENTS") {
          double x;
          std::string text;
          if (ParseAssignment(t, x, text)) assignments.emplace_back(x, text);
        } else if (dataKind == "NAMES") {
          ApplyField(out, state, "NAMES", t);
        } else if (!dataKind.empty() && !state.unknownItems.empty() && dataKind == "UNKNOWN") {
          // Long free-text values carry on; keep them with their label.
          if (state.unknownItems.back().size() < kMaxValueBytes) state.unknownItems.back() += " " + std::string(t);
        } else if (dataKind == "COMMENTS" && state.commentText.size() < kMaxValueBytes) {
          state.commentText += " " + std::string(t);
        }
        continue;
      }
      dataKind.clear();
      if (ll.label == "END") {
        ended = true;
        break;
      }
      if (ll.label == "BLOCKS") container = true;
      if (ll.label == "DATATYPE") massType = NormaliseKey(ll.value).find("MASS") != std::string::npos;
      if (ll.label == "XFACTOR") xFactor = LeadingNumber(ll.value).value_or(1.0);
      if (ll.label == "YFACTOR") yFactor = LeadingNumber(ll.value).value_or(1.0);
      if (ll.label == "NPOINTS" || ll.label == "NPEAKS") declaredPeaks = LeadingNumber(ll.value);
      if (ll.label == "OWNER" && !ll.value.empty()) ApplyField(out, state, ll.rawLabel, ll.value);
      if (ll.label == "PEAKTABLE" || ll.label == "XYDATA") {
        const std::string form = NormaliseKey(ll.value);
        if (form != "XYXY") {
          out.problem = "line " + std::to_string(line.number) + ": the data form " + ll.value +
                        " is not read (only (XY..XY) peak lists)";
          SkipBlock();
          return true;
        }
        hasData = true;
        dataKind = ll.label;
        continue;
      }
      if (ll.label == "PEAKASSIGNMENTS") {
        dataKind = ll.label;
        continue;
      }
      if (ll.label == "NAMES") {
        dataKind = "NAMES";
        if (!ll.value.empty()) ApplyField(out, state, "NAMES", ll.value);
        continue;
      }
      if (IsStructuralLabel(ll.label)) continue;
      if (ll.label == "ORIGIN" && ll.value.empty()) continue;
      const FieldKeyInfo info = LookUpFieldKey(ll.rawLabel);
      dataKind = info.key == FieldKey::kUnknown ? "UNKNOWN" : info.key == FieldKey::kComment ? "COMMENTS" : "";
      ApplyField(out, state, ll.rawLabel, ll.value);
    }
    if (container && !ended) continue;  // go on with the inner block
    if (!ended) {
      out.problem = "the file ends before the block's \"##END=\"";
      FinishFields(out, state);
      return true;
    }
    if (container || (!hasData && !massType)) continue;  // a link or structure block
    FinishFields(out, state);
    if (xFactor != 1.0 || yFactor != 1.0) {
      for (auto& p : out.peaks) {
        p.mz *= xFactor;
        p.abundance *= yFactor;
        p.mzText = FormatMz(p.mz);
        p.mzReadFromText = false;  // the text is written from the scaled value
      }
    }
    AttachAssignments(out.peaks, assignments, xFactor);
    if (const std::optional<std::string> declared = PeakCountMismatch(declaredPeaks, out.peaks.size()))
      out.problem = std::to_string(out.peaks.size()) + " peaks where ##NPOINTS= declares " + *declared;
    return true;
  }
}

}  // namespace formats
