/*
 * Turns a hit list into text: the result report written after a search, the short summary of one
 * hit, and the score label of one row. WriteResult builds its whole report in UTF-8 with plain
 * line breaks, has WriteHitLines add the hits, and converts everything once at the end. Names,
 * formulas and scores come from the hit records, while the ID number, and in the report also the
 * CAS number and MW, are read from the library spectrum through the services. The wording follows
 * the search type, with DP and DIST for structure searches where library searches have MF and RMF.
 */
#include "tolvan/search_windows/hit_list_text.h"

#include <algorithm>

#include "common/name_codec.h"
#include "corvash/corvash.h"
#include "platform/codepage.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/search_windows/c_format.h"
#include "tolvan/search_windows/hit_list_column_sets.h"
#include "tolvan/search_windows/hit_list_services.h"

namespace tolvan {

namespace {

// Only the upper end is limited: 1000 becomes 999, while a negative score passes unchanged.
int32_t CapScore(int32_t v) { return v >= 999 ? 999 : v; }

// "%-60s": padded with blanks to 60 characters, never cut.
std::string PadTo60(const std::string& utf8) {
  // Characters are counted rather than bytes, because an accented letter takes two bytes or more
  // in UTF-8 and would otherwise shorten the padding.
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size();) {
    // The decoder moves `i` past the character it reads, which is why the loop has no step of its
    // own.
    platform::DecodeUtf8At(utf8, i);
    ++characters;
  }
  return characters >= 60 ? utf8 : utf8 + std::string(60 - characters, ' ');
}

// Zero and negative numbers give empty text, so the field after "CAS:" stays blank.
std::string CasText(int32_t cas) { return cas > 0 ? corvash::CasToText(cas) : std::string(); }

}  // namespace

// Converts to code page 1252 and writes each line feed as carriage return and line feed. The input
// must hold bare line feeds: a pair already there would come out with two carriage returns.
std::string ToWindowsTextFile(std::string_view utf8) {
  const std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// Appends one line for each printable hit, up to `hitsToPrint`. The two positions index the extra
// scores; one that is negative or beyond the slots leaves its field out of the line.
void WriteHitLines(const HitVector& hits, std::string& out, int32_t hitsToPrint, bool structureSearch,
                   int32_t riPosition, int32_t matchNoRiPosition, bool convertedNames, HitListServices& services) {
  int32_t n = 0;
  for (const auto& hp : hits) {
    if (n >= hitsToPrint) break;
    const HitRecord& hit = *hp;
    // Skipped hits are passed over before the count goes up, so the printed numbers have no gaps
    // and the limit applies to lines written.
    if (hit.hidden || hit.locators.empty()) continue;
    ++n;
    const HitCompound* own = hit.compounds.empty() ? nullptr : &hit.compounds[0];
    std::string name = own != nullptr ? own->name : std::string();
    if (convertedNames) name = services.ConvertName(name);
    out += CFormat("Hit %-3d: <<%s>>;", n, name.c_str());

    SpectrumRef spectrum;
    services.ReadSpectrum(hit.locators[0], spectrum);
    const Spectrum& s = spectrum.get();
    // Probabilities are stored as hundredths of a percent: 9512 prints as "95.12". Any negative
    // value prints as "-1.00".
    const std::string probability = FormatRealC("%4.2f", hit.probability < 0 ? -1.0 : hit.probability / 100.0);
    const std::string library = GetLibraryDisplayName(services.Libraries(), hit.locators[0]);
    // Both formats share one argument list, so a field added, removed or moved in one must change
    // in the other too.
    out += CFormat(structureSearch ? "<<%s>>; DP: %3d; DIST: %3d; Prob: %s; CAS:%s; Mw: %u; Lib: <<%s>>; Id: %ld"
                                   : "<<%s>>; MF: %3d; RMF: %3d; Prob: %s; CAS:%s; Mw: %u; Lib: <<%s>>; Id: %ld",
                   own != nullptr ? own->formula.c_str() : "", CapScore(hit.match), CapScore(hit.reverseMatch),
                   probability.c_str(), CasText(s.CasNumber).c_str(), static_cast<unsigned>(s.NominalMW),
                   library.c_str(), static_cast<long>(s.IdNumber));
    if (matchNoRiPosition >= 0 && matchNoRiPosition < kHitScoreSlots) {
      out += "; MF_no_RI: " + FormatRealC("%.0f", hit.extraScores[static_cast<size_t>(matchNoRiPosition)]);
    }
    if (riPosition >= 0 && riPosition < kHitScoreSlots) {
      const float ri = hit.extraScores[static_cast<size_t>(riPosition)];
      // A retention index that is zero or negative is written as a plain 0.
      out += ri > 0 ? "; RI: " + FormatRealC("%.0f", ri) : std::string("; RI: 0");
    }
    out += ".\n";
  }
}

// Appends the report to `out`. For search types other than library spectrum and structure
// similarity it returns false and leaves `out` untouched.
bool CHitsCB::WriteResult(std::string& out, bool convertedNames, HitListServices& services) const {
  if (searchType != kSearchLibrarySpectrum && searchType != kSearchStructureSimilarity) return false;
  std::string text = "Unknown: ";
  // A name of the user's own is answered as written; only a library's goes through the conversion.
  text += PadTo60(convertedNames && NameInLibraryForm(query->Locator) ? services.ConvertName(query->Name)
                                                                      : DisplayName(*query));
  if (rows > 0) {
    // A name of 60 characters or more fills its column: one blank keeps the next field apart.
    if (text.back() != ' ') text += ' ';
    text += "Compound in Library Factor = ";
    // The factor is printed only for a forward Quick or Ident search that is still up to date;
    // otherwise the field says N/A.
    const bool identity =
        (SubType() == kAlgorithmQuick || SubType() == kAlgorithmIdent) && !libraryOptions.reverse && !OutOfDate();
    text += identity ? CFormat("%d", inLibraryFactor) : std::string("N/A");
    text += "\n";
    // With 0 hits to print, the report ends after the line with the factor.
    if (libraryOptions.hitsToPrint > 0) {
      WriteHitLines(hits, text, libraryOptions.hitsToPrint, searchType == kSearchStructureSimilarity,
                    ScoreColumnPosition(kColumnRi), ScoreColumnPosition(kColumnMatchNoRi), convertedNames, services);
    }
  } else {
    text += " *No Hits found*\n";
  }
  // Only the new text is converted, since a second pass over what `out` already holds would double
  // its carriage returns.
  out += ToWindowsTextFile(text);
  return true;
}

// Describes the n-th hit that is not hidden, counted from 0 but shown as n + 1. A number outside
// the list, or a hit without a locator, gives empty text.
std::string FormatHitSummaryText(const HitVector& hits, int32_t n, int32_t searchType, HitListServices& services) {
  const HitRecord* hit = nullptr;
  int32_t visible = 0;
  for (const auto& h : hits) {
    if (h->hidden) continue;
    if (visible++ == n) {
      hit = h.get();
      break;
    }
  }
  if (hit == nullptr || hit->locators.empty() || n < 0) return {};
  const HitCompound* own = hit->compounds.empty() ? nullptr : &hit->compounds[0];
  const std::string name = own != nullptr ? DecodeNameCodes(own->name) : std::string();
  const std::string formula = own != nullptr ? own->formula : std::string();

  std::string text;
  if (searchType == kSearchLibrarySpectrum || searchType == kSearchStructureSimilarity) {
    std::string probability;
    if (searchType == kSearchLibrarySpectrum && hit->probability >= 0) {
      // From 10 percent up one decimal is dropped to hold the width at four characters: 950 gives
      // "9.50" and 9512 gives "95.1". A negative probability leaves the part out.
      probability = " Prob " + FormatRealC(hit->probability >= 1000 ? "%4.1f" : "%4.2f", hit->probability / 100.0) + "%;";
    }
    text = CFormat(searchType == kSearchLibrarySpectrum ? "Hit %d : %s\n%s; MF: %d; RMF: %d;%s"
                                                        : "Hit %d : %s\n%s; DP: %d; DIST: %d;%s",
                   n + 1, name.c_str(), formula.c_str(), CapScore(hit->match), CapScore(hit->reverseMatch),
                   probability.c_str());
  } else {
    text = CFormat("Hit %d : %s\n", n + 1, name.c_str());
  }
  // A compound key is a CAS number only when positive; a negative one holds a registry number and
  // is not printed here.
  if (own != nullptr && own->compoundKey > 0) text += " CAS: " + CasText(own->compoundKey) + ";";
  SpectrumRef spectrum;
  services.ReadSpectrum(hit->locators[0], spectrum);
  text += CFormat(" Lib: %s; ID: %d.", GetLibraryDisplayName(services.Libraries(), hit->locators[0]).c_str(),
                  spectrum->IdNumber);
  return text;
}

std::string CHitsCB::FormatHitSummary(int32_t n, HitListServices& services) const {
  return FormatHitSummaryText(hits, n, searchType, services);
}

// Builds the label from the same cell texts the row shows. The match is always there, while the
// other scores appear only if their columns are selected. A row outside the list or another search
// type gives empty text.
std::string CHitsCB::GetScoreLabel(int32_t row, const std::vector<int32_t>& selectedColumns) const {
  if ((searchType != kSearchLibrarySpectrum && searchType != kSearchStructureSimilarity) || row < 0 || row >= rows) {
    return {};
  }
  auto selected = [&](int32_t c) {
    return std::find(selectedColumns.begin(), selectedColumns.end(), c) != selectedColumns.end();
  };
  static const LibraryList kNoLibraries;  // the score cells never name a library
  auto cell = [&](int32_t c) { return GetCellText(row, c, false, false, kNoLibraries); };
  std::string text = cell(kColumnMatch) + " ";
  int32_t second = kColumnDistance;
  // The second score depends on the search: distance for structures, reverse match for the EI
  // types, and dot product for the remaining library searches.
  if (searchType == kSearchLibrarySpectrum) second = IsEiSearchSubType(SubType()) ? kColumnReverseMatch : kColumnDotProduct;
  if (selected(second)) text += cell(second);
  const int32_t sub = SubType();
  // Even when its column is selected, the probability is left out for structure, reverse, simple,
  // hybrid and neutral-loss searches.
  if (selected(kColumnProbability) && searchType == kSearchLibrarySpectrum && !libraryOptions.reverse &&
      sub != kAlgorithmSimple && sub != kAlgorithmHybrid && sub != kAlgorithmNeutralLoss) {
    text += " " + cell(kColumnProbability);
  }
  if (selected(kColumnRi)) text += " " + cell(kColumnRi);
  return text;
}

}  // namespace tolvan
