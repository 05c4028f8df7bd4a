/*
 * Turns an MSP text file into Spectrum records, reading it line by line. ReadMspForTests gathers
 * one record at a time in a Pending, and a blank line or the end of the file hands it to Finish,
 * which scales the peaks and appends the record to the result. Lines are split at their first
 * colon until a peak count is met; from there they are read as number pairs until that many have
 * been taken.
 */
#include "tolvan/engine_client/tests/msp_test_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/packed_mass.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"

namespace {

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) ++start;
  return s.substr(start);
}

struct Pending {
  Spectrum spectrum;
  std::vector<std::pair<double, double>> peaks;
  std::string accession;
  // Set by the first line with a colon, so runs of blank lines add no empty records.
  bool started = false;
};

void Finish(Pending& p, MspTestFile& file) {
  if (!p.started) return;
  double top = 0;
  for (const auto& pk : p.peaks) top = std::max(top, pk.second);
  for (const auto& [mz, abundance] : p.peaks) {
    // An abundance of 50 under a top of 200 gives 249.75, stored as 250. With no abundance above
    // zero the division is skipped and 0 is stored.
    const int scaled = top > 0 ? static_cast<int>(std::lround(abundance * 999.0 / top)) : 0;
    p.spectrum.Peaks.push_back({static_cast<int32_t>(std::lround(mz)), scaled});
  }
  p.spectrum.IdNumber = static_cast<int32_t>(file.spectra.size() + 1);
  file.spectra.push_back(std::move(p.spectrum));
  file.accessions.push_back(p.accession);
  p = Pending{};
}

}  // namespace

MspTestFile ReadMspForTests(const std::filesystem::path& path) {
  MspTestFile file;
  std::ifstream in(path, std::ios::binary);
  Pending p;
  int peaksLeft = 0;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (peaksLeft > 0 && !line.empty()) {
      std::replace(line.begin(), line.end(), ';', ' ');
      std::istringstream pairs(line);
      double mz = 0, abundance = 0;
      // Stops at the announced count or at the first text that is not a number; the rest of the
      // line is dropped.
      while (peaksLeft > 0 && pairs >> mz >> abundance) {
        p.peaks.emplace_back(mz, abundance);
        --peaksLeft;
      }
      continue;
    }
    if (line.empty()) {
      Finish(p, file);
      // Ends a peak list shorter than announced, so the next record's fields are not read as
      // pairs.
      peaksLeft = 0;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = Trim(line.substr(colon + 1));
    Spectrum& s = p.spectrum;
    p.started = true;
    if (key == "Name") {
      ++file.nameLines;
      s.Name = value;
    } else if (key == "Synon") {
      (value.starts_with("$:") ? s.ExtraFields : s.Synonyms).push_back(value);
    } else if (key == "Formula") {
      s.Formula = value;
    } else if (key == "MW") {
      s.NominalMW = std::atoi(value.c_str());
    } else if (key == "ExactMass") {
      s.ExactMass = PackMass(std::strtod(value.c_str(), nullptr));
    } else if (key == "CAS#") {
      std::string digits;
      for (char c : value) {
        // 108-95-2 becomes 108952; a value without digits ends as 0.
        if (c >= '0' && c <= '9') digits += c;
      }
      s.CasNumber = std::atoi(digits.c_str());
    } else if (key == "InChIKey") {
      s.ExtraFields.push_back(MakeExtraField(kExtraFieldInChIKey, value));
    } else if (key == "Instrument_type") {
      s.ExtraFields.push_back(MakeExtraField(6, value));
    } else if (key == "Comments") {
      s.Comment = value;
    } else if (key == "DB#") {
      p.accession = value;
    } else if (key == "Num Peaks") {
      peaksLeft = std::atoi(value.c_str());
    }
  }
  Finish(p, file);
  return file;
}
