/*
 * Turns spectrum files into inputs for the search tests. Library records are laid end to end in
 * flat arrays, with a table of offsets marking where each spectrum's peaks begin, and the search
 * index is built over those arrays once they are complete. FlatLibrary follows the same layout for
 * peaks given by a test, so Add calls must come before BuildIndex. Tandem spectra take a separate
 * path and are returned as a plain list without an index.
 */
#include "tolvan32/search/tests/search_test_data.h"

#include <cstring>

#include <gtest/gtest.h>

#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "tolvan32/testing/msp_sample.h"

namespace search_test {

tolvan32::search::QuerySpectrum TestSpectrum::query() const {
  tolvan32::search::QuerySpectrum q;
  q.mz = mz;
  q.abundance = abundance;
  q.nominalMw = nominalMw;
  q.inchiKey = inchiKey;
  return q;
}

const RealLibrary* MassbankLibrary() {
  // The lambda runs on the first call only, and its result is kept for the whole process, so a
  // null result is not retried either.
  static const std::unique_ptr<RealLibrary> library = []() -> std::unique_ptr<RealLibrary> {
    const auto file = testing_support::MassbankFile("ei.msp");
    if (!file) return nullptr;
    // One spectrum at a time: a stored spectrum carries room for a structure, so all of
    // ei.msp in that form takes some 100 MB more than the arrays below.
    tolvan32::testing::MspSampleReader reader(*file);
    if (!reader.IsOpen()) {
      ADD_FAILURE() << "cannot read " << file->string();
      return nullptr;
    }
    auto lib = std::make_unique<RealLibrary>();
    // The leading 0 gives n spectra n + 1 offsets: with 3 and then 2 peaks the table reads 0, 3,
    // 5, and spectrum 1 owns peaks 3 and 4.
    lib->start.push_back(0);
    tolvan32::StoredSpectrum stored;
    while (reader.Next(stored)) {
      TestSpectrum s;
      s.name = stored.name;
      s.inchiKey = stored.InchiKey();
      s.formula = stored.formula;
      s.nominalMw = stored.nominalMW;
      // The value starts after the four characters of the tag and ends at the first space or line
      // break: "DB#=AB12 x" gives "AB12". Without such an end, substr clips the oversized length
      // to the rest of the text.
      if (const size_t at = stored.text.find("DB#="); at != std::string::npos) {
        s.accession = stored.text.substr(at + 4, stored.text.find_first_of(" \r\n", at) - at - 4);
      }
      for (const auto& p : stored.peaks) {
        s.mz.push_back(p.mz);
        s.abundance.push_back(p.abundance);
      }
      lib->mz.insert(lib->mz.end(), s.mz.begin(), s.mz.end());
      lib->abundance.insert(lib->abundance.end(), s.abundance.begin(), s.abundance.end());
      lib->start.push_back(lib->mz.size());
      lib->mw.push_back(s.nominalMw);
      // Zero-filled, and at most 27 characters are copied, so every slot ends in a zero byte.
      char slot[28] = {};
      std::strncpy(slot, s.inchiKey.c_str(), sizeof slot - 1);
      lib->keys.insert(lib->keys.end(), slot, slot + sizeof slot);
      lib->spectra.push_back(std::move(s));
    }
    // Pointers are taken only after the loop, since growing the vectors could move their storage.
    tolvan32::search::LibraryArrays arrays;
    arrays.spectrumCount = lib->spectra.size();
    arrays.peakStart = lib->start.data();
    arrays.mz32 = lib->mz.data();
    arrays.abundance32 = lib->abundance.data();
    arrays.nominalMw = lib->mw.data();
    arrays.inchiKeys = lib->keys.data();
    arrays.inchiKeyStride = 28;
    lib->index = tolvan32::search::SearchIndex::Build(arrays);
    return lib;
  }();
  return library.get();
}

void FlatLibrary::Add(const std::vector<int32_t>& peaksMz, const std::vector<int32_t>& peaksAbundance) {
  mz.insert(mz.end(), peaksMz.begin(), peaksMz.end());
  abundance.insert(abundance.end(), peaksAbundance.begin(), peaksAbundance.end());
  start.push_back(mz.size());
}

void FlatLibrary::BuildIndex() {
  tolvan32::search::LibraryArrays arrays;
  arrays.spectrumCount = start.size() - 1;
  arrays.peakStart = start.data();
  arrays.mz32 = mz.data();
  arrays.abundance32 = abundance.data();
  index = tolvan32::search::SearchIndex::Build(arrays);
}

// Spectrum i of a library of n comes back at i, n + i and 2n + i. Only the index outlives this
// call; the arrays it was built from go with `three`.
std::unique_ptr<tolvan32::search::SearchIndex> ThreeCopies(const RealLibrary& library) {
  FlatLibrary three;
  for (int copy = 0; copy < 3; ++copy) {
    for (const TestSpectrum& s : library.spectra) three.Add(s.mz, s.abundance);
  }
  three.BuildIndex();
  return std::move(three.index);
}

size_t PositionOf(const RealLibrary& library, const std::string& accession) {
  size_t i = 0;
  while (i < library.spectra.size() && library.spectra[i].accession != accession) ++i;
  return i;
}

std::vector<tolvan32::search::TandemSpectrumIn> MassBankTandemSpectra(const std::filesystem::path& file, size_t count,
                                                                      size_t minPeaks) {
  std::string error;
  const auto reader = formats::SpectrumFileReader::Open(file, &error);
  EXPECT_TRUE(reader) << error;
  std::vector<tolvan32::search::TandemSpectrumIn> spectra;
  // The count is tested before Next, so no record is read beyond the last one needed; a failed
  // open skips the loop and returns an empty list.
  for (formats::ImportedSpectrum item; reader && spectra.size() < count && reader->Next(item);) {
    if (!item.problem.empty() || !(item.precursorMz > 0) || item.peaks.size() < minPeaks) continue;
    tolvan32::search::TandemSpectrumIn in{item.precursorMz, 1, {}};
    for (const auto& peak : item.peaks) in.peaks.push_back({peak.mz, peak.abundance});
    spectra.push_back(std::move(in));
  }
  return spectra;
}

}  // namespace search_test
