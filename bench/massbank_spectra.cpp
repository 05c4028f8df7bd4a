/*
 * Turns an MSP file into benchmark spectra and packs these into the flat arrays the search index
 * reads. ReadMsp pulls items from the engine's reader and keeps each peak list twice, scaled
 * integers for queries and floats for the library. Append adds one spectrum at a time to a
 * FlatLibrary, and arrays() then exposes its storage as pointers. QueryOf and ReplicateQueries
 * work on the same spectra from the query side.
 */
#include "bench/massbank_spectra.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "tolvan32/formats/spectrum_file_reader.h"

namespace bench {

namespace {

// The value of a "key=value" item of a comment text, empty when there is none.
std::string CommentItem(const std::string& comment, const std::string& key) {
  const std::string wanted = key + "=";
  size_t at = 0;
  while ((at = comment.find(wanted, at)) != std::string::npos) {
    // A match counts only at the start or after a blank, so looking for "DB#" passes over
    // "XDB#=5".
    if (at == 0 || comment[at - 1] == ' ') {
      size_t b = at + wanted.size(), e;
      // A quoted value may hold blanks and ends at the next quote; a value with no end mark runs
      // to the end of the text.
      if (b < comment.size() && comment[b] == '"') {
        e = comment.find('"', ++b);
      } else {
        e = comment.find(' ', b);
      }
      return comment.substr(b, e == std::string::npos ? std::string::npos : e - b);
    }
    at += wanted.size();
  }
  return {};
}

}  // namespace

std::vector<MspSpectrum> ReadMsp(const std::filesystem::path& file) {
  std::vector<MspSpectrum> out;
  std::string error;
  const auto reader = tolvan32::SpectrumFileReader::Open(file, &error);
  if (!reader) return out;
  tolvan32::ImportedSpectrum item;
  while (reader->Next(item)) {
    if (!item.problem.empty()) continue;
    MspSpectrum s;
    s.name = item.name;
    if (const std::string* key = item.ExtraField(tolvan32::kFieldInchiKey)) s.inchiKey = *key;
    s.accession = CommentItem(item.comment, "DB#");
    s.nominalMw = item.nominalMW;
    double base = 0;
    for (const auto& p : item.peaks) base = std::max(base, p.abundance);
    for (const auto& p : item.peaks) {
      s.mz.push_back(static_cast<int32_t>(std::lround(p.mz)));
      s.abundanceExact.push_back(static_cast<float>(p.abundance));
      // Queries carry abundances on the 999 scale of the engine's spectrum record.
      s.abundance.push_back(base > 0 ? static_cast<int32_t>(std::lround(p.abundance * 999.0 / base)) : 0);
    }
    out.push_back(std::move(s));
  }
  return out;
}

void Append(FlatLibrary& library, const MspSpectrum& s) {
  // The leading 0 makes start one longer than the spectrum count: spectrum i owns the peaks from
  // start[i] up to start[i + 1].
  if (library.start.empty()) library.start.push_back(0);
  for (size_t i = 0; i < s.mz.size(); ++i) {
    const int32_t m = s.mz[i];
    if (m < 1 || m > 65535) continue;
    library.mz.push_back(static_cast<uint16_t>(m));
    library.abundance.push_back(s.abundanceExact[i]);
  }
  library.start.push_back(library.mz.size());
  library.mw.push_back(s.nominalMw);
  char slot[28] = {};
  std::strncpy(slot, s.inchiKey.c_str(), sizeof slot - 1);
  library.keys.insert(library.keys.end(), slot, slot + sizeof slot);
}

tolvan32::search::LibraryArrays FlatLibrary::arrays() const {
  tolvan32::search::LibraryArrays a;
  a.spectrumCount = mw.size();
  a.peakStart = start.data();
  a.mz = mz.data();
  a.abundance = abundance.data();
  a.nominalMw = mw.data();
  a.inchiKeys = keys.data();
  a.inchiKeyStride = 28;
  return a;
}

tolvan32::search::QuerySpectrum QueryOf(const MspSpectrum& s) {
  tolvan32::search::QuerySpectrum q;
  q.mz = s.mz;
  q.abundance = s.abundance;
  q.nominalMw = s.nominalMw;
  q.inchiKey = s.inchiKey;
  return q;
}

std::vector<size_t> ReplicateQueries(const std::vector<MspSpectrum>& spectra) {
  std::map<std::string, int> count;
  // The first 14 characters group the spectra; a shorter key is used whole.
  for (const auto& s : spectra) if (!s.inchiKey.empty()) ++count[s.inchiKey.substr(0, 14)];
  std::vector<size_t> out;
  for (size_t i = 0; i < spectra.size(); ++i) {
    if (!spectra[i].inchiKey.empty() && count[spectra[i].inchiKey.substr(0, 14)] >= 2) out.push_back(i);
  }
  return out;
}

}  // namespace bench
