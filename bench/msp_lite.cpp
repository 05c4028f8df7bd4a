/*
 * Parses MSP text line by line without the engine's reader, then offers the spectra as queries or
 * as flat library arrays. ReadMsp fills one current record, which Finish moves to the result at a
 * blank line or at the end of the file. Abundances are scaled only after that, since the base peak
 * is known once all peaks are in. Append grows the library's parallel arrays, and arrays() is a
 * view of them to be taken when the last spectrum is in.
 */
#include "bench/msp_lite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void Finish(std::vector<MspSpectrum>& out, MspSpectrum& cur, bool& open) {
  // The open flag keeps a run of blank lines from adding empty records.
  if (open) out.push_back(std::move(cur));
  cur = MspSpectrum{};
  open = false;
}

}  // namespace

std::vector<MspSpectrum> ReadMsp(const std::filesystem::path& file) {
  std::vector<MspSpectrum> out;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  MspSpectrum cur;
  bool open = false;
  std::map<std::string, bool> seen;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty()) {
      Finish(out, cur, open);
      seen.clear();
      continue;
    }
    open = true;
    const size_t colon = line.find(':');
    // A line that starts with a digit is read as peaks even if it holds a colon.
    if (colon != std::string::npos && !std::isdigit(static_cast<unsigned char>(line[0]))) {
      const std::string key = Trim(line.substr(0, colon));
      const std::string value = Trim(line.substr(colon + 1));
      if (seen[key]) continue;
      // Marked even when the value is empty, so an empty first value still blocks later ones.
      seen[key] = true;
      if (key == "Name") cur.name = value;
      else if (key == "InChIKey") cur.inchiKey = value;
      else if (key == "DB#") cur.accession = value;
      else if (key == "MW") cur.nominalMw = static_cast<int32_t>(std::lround(std::atof(value.c_str())));
      continue;
    }
    // "41 120; 43 999;" becomes two pairs; reading stops at the first text that is not a number.
    for (char& c : line) if (c == ';') c = ' ';
    std::istringstream fields(line);
    double m, a;
    while (fields >> m >> a) {
      cur.mz.push_back(static_cast<int32_t>(std::lround(m)));
      cur.abundance.push_back(static_cast<int32_t>(std::lround(a)));
      cur.abundanceExact.push_back(static_cast<float>(a));
    }
  }
  // Stores the last record when no blank line follows it.
  Finish(out, cur, open);
  // Queries carry abundances on the 999 scale of the engine's spectrum record.
  for (MspSpectrum& s : out) {
    float base = 0;
    for (float a : s.abundanceExact) base = std::max(base, a);
    for (size_t i = 0; i < s.abundance.size(); ++i) {
      // Scales from the exact value, not the rounded one: 0.4 with a base of 0.8 gives 500, where
      // the rounded 0 would be lost.
      s.abundance[i] = base > 0 ? static_cast<int32_t>(std::lround(s.abundanceExact[i] * 999.0 / base)) : 0;
    }
  }
  return out;
}

void Append(FlatLibrary& library, const MspSpectrum& s) {
  if (library.start.empty()) library.start.push_back(0);
  for (size_t i = 0; i < s.mz.size(); ++i) {
    const int32_t m = s.mz[i];
    // Keeps the value within uint16_t and above 0; a skipped peak is left out of both arrays, so
    // they stay in step.
    if (m < 1 || m > 65535) continue;
    library.mz.push_back(static_cast<uint16_t>(m));
    library.abundance.push_back(s.abundanceExact[i]);
  }
  library.start.push_back(library.mz.size());
  library.mw.push_back(s.nominalMw);
  char slot[28] = {};
  // Copies at most 27 characters, so the zero-filled slot keeps its final NUL.
  std::strncpy(slot, s.inchiKey.c_str(), sizeof slot - 1);
  library.keys.insert(library.keys.end(), slot, slot + sizeof slot);
}

tolvan32::search::LibraryArrays FlatLibrary::arrays() const {
  tolvan32::search::LibraryArrays a;
  a.spectrumCount = mw.size();
  // These pointers go stale if a later Append makes a vector reallocate, or when the library is
  // destroyed.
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
  for (const auto& s : spectra) if (!s.inchiKey.empty()) ++count[s.inchiKey.substr(0, 14)];
  std::vector<size_t> out;
  for (size_t i = 0; i < spectra.size(); ++i) {
    if (!spectra[i].inchiKey.empty() && count[spectra[i].inchiKey.substr(0, 14)] >= 2) out.push_back(i);
  }
  return out;
}

}  // namespace bench
