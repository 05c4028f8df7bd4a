/*
 * Supplies the peak list as text, from stored annotations or else from the numeric peaks, and
 * derives the m/z range from those same texts, so the range fits what is shown.
 */
#include "tolvan/engine_client/spectrum_peak_texts.h"

#include <charconv>
#include <cmath>
#include <string>

#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

namespace {

// The leading decimal number of a text (blanks before it skipped); 0 when there is none.
double LeadingNumber(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  // from_chars accepts neither leading blanks nor a plus sign, so both are passed over first.
  if (first != last && *first == '+') ++first;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(first, last, value);
  // Text after the number is ignored; "inf", "nan" and out-of-range numbers count as 0.
  return ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

int ClampToInt(double v) {
  // Converting a double outside the range of int is undefined, hence the limits before the cast.
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

}  // namespace

std::vector<PeakAnnotation> GetPeakTexts(const SpectrumRef& ref) {
  const Spectrum& s = *ref;
  if (!s.Annotations.empty()) return s.Annotations;
  std::vector<PeakAnnotation> texts;
  texts.reserve(s.Peaks.size());
  for (const SpectrumPeak& peak : s.Peaks) {
    PeakAnnotation entry = InitPeakText();
    entry.mz = std::to_string(peak.mz);
    entry.abundance = peak.abundance == 0 ? std::string("Tr") : std::to_string(peak.abundance);
    texts.push_back(std::move(entry));
  }
  return texts;
}

std::pair<int, int> GetSpectrumMzRange(const SpectrumRef& ref) {
  const std::vector<PeakAnnotation> texts = GetPeakTexts(ref);
  if (texts.empty()) return {0, 0};
  // Relies on entries in ascending m/z: "50.4" first and "199.2" last give (50, 200).
  return {ClampToInt(std::floor(LeadingNumber(texts.front().mz))),
          ClampToInt(std::ceil(LeadingNumber(texts.back().mz)))};
}

}  // namespace tolvan
