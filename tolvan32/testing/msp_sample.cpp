#include "tolvan32/testing/msp_sample.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tolvan32/packed_mass.h"

namespace tolvan32::testing {
namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

int32_t CasNumber(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits.empty() || digits.size() > 9 ? 0 : std::atoi(digits.c_str());
}

}  // namespace

std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit) {
  std::vector<StoredSpectrum> out;
  std::ifstream in(file);
  std::string line;
  StoredSpectrum s;
  std::vector<std::pair<int32_t, double>> peaks;
  int expected = -1;
  auto finish = [&]() {
    if (s.name.empty()) return;
    double top = 0;
    for (const auto& p : peaks) top = std::max(top, p.second);
    std::sort(peaks.begin(), peaks.end());
    for (const auto& p : peaks) {
      if (s.peaks.size() == static_cast<size_t>(kEngineMaxPeaks)) break;
      const auto ab = static_cast<int32_t>(std::lround(top > 0 ? p.second * 999.0 / top : 0));
      if (ab > 0) s.peaks.push_back({p.first, ab});
    }
    out.push_back(std::move(s));
    s = StoredSpectrum();
    peaks.clear();
    expected = -1;
  };
  while (std::getline(in, line) && (limit == 0 || out.size() < limit)) {
    line = Trim(line);
    if (line.empty()) {
      finish();
      continue;
    }
    if (expected > 0) {
      const double mz = std::atof(line.c_str());
      const size_t sp = line.find_first_of(" \t");
      const double ab = sp == std::string::npos ? 0 : std::atof(line.c_str() + sp);
      if (mz >= 1) peaks.push_back({static_cast<int32_t>(std::lround(mz)), ab});
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = Trim(line.substr(colon + 1));
    if (key == "Name") s.name = value.substr(0, 511);
    else if (key == "Synon") s.strings.push_back(value.substr(0, 1023));
    else if (key == "Formula") s.formula = value.substr(0, 23);
    else if (key == "MW") s.nominalMW = std::atoi(value.c_str());
    else if (key == "ExactMass") s.exactMass = PackMass(std::atof(value.c_str()));
    else if (key == "CAS#") s.casNumber = CasNumber(value);
    else if (key == "InChIKey" && !value.empty()) s.strings.insert(s.strings.begin(), "$:28" + value);
    else if (key == "Comments") s.text = value.substr(0, 2047);
    else if (key == "Num Peaks") expected = std::atoi(value.c_str());
  }
  finish();
  if (limit && out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace tolvan32::testing
