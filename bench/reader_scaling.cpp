// reader_scaling [MB]: time per MB of each spectrum-file reader (MSP, JCAMP-DX, SD) on
// generated files of 1/4 and all of MB megabytes (default 100), written into a temporary
// folder and removed afterwards. The spectra are MassBank's EI spectra
// (../shared/data/massbank/ei.msp) repeated, or generated ones when that file is missing.
// A reader that stays linear shows the same time per MB at both sizes. One JCAMP-DX file
// holds large blocks (50,000 peaks, each with a peak assignment), the case that was once
// quadratic.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/formats/spectrum_file_reader.h"

namespace {

// Times the file readers on text made on the spot. A pool of source spectra is gathered once, and
// a formatter per file type turns its entries into records until a file reaches the wanted size.
// The timed pass then reads that file back, counting records, peaks and problems. A table in the
// main function pairs formatters with file names, and the loop over it writes, measures, reads and
// deletes one file before starting the next.
struct Spectrum {
  std::string name;
  std::vector<std::pair<double, double>> peaks;
};

std::vector<Spectrum> SourceSpectra() {
  std::vector<Spectrum> out;
  std::string error;
  const std::filesystem::path ei = std::filesystem::path(TOLVAN_SHARED_DATA_DIR) / "massbank" / "ei.msp";
  if (auto reader = formats::SpectrumFileReader::Open(ei, &error)) {
    formats::ImportedSpectrum s;
    while (reader->Next(s)) {
      // Spectra without peaks must stay out: LargeJcamp takes an index modulo the peak count,
      // which would divide by zero.
      if (!s.problem.empty() || s.peaks.empty()) continue;
      Spectrum x{s.name, {}};
      for (const auto& p : s.peaks) x.peaks.emplace_back(p.mz, p.abundance);
      out.push_back(std::move(x));
    }
  }
  // The generated set also steps in when the file opens but yields nothing usable, since Write
  // needs a non-empty list for its modulo.
  if (!out.empty()) return out;
  std::fprintf(stderr, "%s not found: generated spectra are used\n", ei.c_str());
  uint32_t seed = 12345;
  // The fixed seed and the wrap-around of unsigned arithmetic give the same number sequence on
  // every run.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 5000; ++i) {
    Spectrum x{"generated compound " + std::to_string(i), {}};
    double mz = 30;
    // m/z rises by 1 to 4 per peak, so the peaks are in ascending order and end at 270 at most;
    // abundances run from 1 to 999, never 0.
    for (int k = 0; k < 60; ++k) x.peaks.emplace_back(mz += 1 + next() % 4, 1 + next() % 999);
    out.push_back(std::move(x));
  }
  return out;
}

std::string Num(double v) {
  char b[32];
  // %g keeps six significant digits, so 123.45678 is written as 123.457.
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string Msp(const Spectrum& s, size_t) {
  std::string t = "Name: " + s.name + "\nNum Peaks: " + std::to_string(s.peaks.size()) + "\n";
  for (const auto& [mz, ab] : s.peaks) t += Num(mz) + " " + Num(ab) + "\n";
  return t + "\n";
}

// Every peak is written twice, in the table and in the assignments, so a megabyte here holds fewer
// peaks than in the MSP file.
std::string Jcamp(const Spectrum& s, size_t) {
  std::string t = "##TITLE=" + s.name + "\n##JCAMP-DX=4.24\n##DATA TYPE=MASS SPECTRUM\n##NPOINTS=" +
                  std::to_string(s.peaks.size()) + "\n##PEAK TABLE=(XY..XY)\n";
  for (const auto& [mz, ab] : s.peaks) t += Num(mz) + "," + Num(ab) + "\n";
  t += "##PEAK ASSIGNMENTS=(XYA)\n";
  for (const auto& [mz, ab] : s.peaks) t += "(" + Num(mz) + "," + Num(ab) + ",<fragment " + Num(mz) + ">)\n";
  return t + "##END=\n";
}

// One block of 50,000 peaks (m/z 20 to 5020 in steps of 0.1), every one assigned.
std::string LargeJcamp(const Spectrum& s, size_t n) {
  // The running number gives repeated blocks different titles.
  Spectrum big{s.name + " " + std::to_string(n), {}};
  for (int k = 0; k < 50000; ++k) big.peaks.emplace_back(20 + k * 0.1, s.peaks[static_cast<size_t>(k) % s.peaks.size()].second);
  return Jcamp(big, n);
}

// The molecule block has zero atoms and bonds; the spectrum travels in the data fields, where a
// blank line ends a field and $$$$ ends the record.
std::string Sd(const Spectrum& s, size_t) {
  std::string t = s.name + "\n  reader_scaling\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n> <NAME>\n" + s.name +
                  "\n\n> <NUM PEAKS>\n" + std::to_string(s.peaks.size()) + "\n\n> <MASS SPECTRAL PEAKS>\n";
  for (const auto& [mz, ab] : s.peaks) t += Num(mz) + " " + Num(ab) + "\n";
  return t + "\n$$$$\n";
}

// Writes items until the file holds `bytes`; returns the item count.
size_t Write(const std::filesystem::path& file, uint64_t bytes, const std::vector<Spectrum>& spectra,
             const std::function<std::string(const Spectrum&, size_t)>& item) {
  std::ofstream out(file, std::ios::binary);
  uint64_t written = 0;
  size_t n = 0;
  // The size is checked before an item is added, so the file can overshoot by up to one item,
  // roughly 2 MB for a large JCAMP-DX block.
  while (written < bytes) {
    const std::string t = item(spectra[n % spectra.size()], n);
    out << t;
    written += t.size();
    ++n;
  }
  return n;
}

struct Timing {
  double seconds = 0;
  size_t items = 0, peaks = 0, problems = 0;
};

Timing Read(const std::filesystem::path& file) {
  Timing t;
  // The clock starts before the file is opened, so any work done in opening counts too.
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(file, &error);
  formats::ImportedSpectrum s;
  while (reader && reader->Next(s)) {
    ++t.items;
    t.peaks += s.peaks.size();
    if (!s.problem.empty()) ++t.problems;
  }
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number becomes 0 and ends in the usage message.
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 100;
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: reader_scaling [MB]\n");
    return 2;
  }
  const auto spectra = SourceSpectra();
  // The process id keeps runs at the same time out of one another's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("reader_scaling-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    const char* format;
    const char* file;
    std::function<std::string(const Spectrum&, size_t)> item;
  } formats[] = {
      {"MSP", "spectra.msp", Msp},
      {"JCAMP-DX (peak assignments)", "spectra.jdx", Jcamp},
      {"JCAMP-DX (blocks of 50,000 assigned peaks)", "large.jdx", LargeJcamp},
      {"SD", "spectra.sdf", Sd},
  };
  std::printf("%-44s %8s %9s %10s %8s %9s\n", "reader", "MB", "items", "peaks", "s", "ms/MB");
  int status = 0;
  for (const auto& f : formats) {
    // With 100 MB the sizes are 25 and 100; a quadratic reader would show about four times the
    // ms/MB at the second.
    for (double part : {0.25, 1.0}) {
      const auto file = dir / f.file;
      Write(file, static_cast<uint64_t>(megabytes * part * 1e6), spectra, f.item);
      // The rate uses the real file size, because of the overshoot in Write.
      const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
      const Timing t = Read(file);
      std::printf("%-44s %8.1f %9zu %10zu %8.2f %9.1f\n", f.format, mb, t.items, t.peaks, t.seconds,
                  1000 * t.seconds / mb);
      // Problem records make the exit status 1, but the remaining formats are still timed.
      if (t.problems) {
        std::fprintf(stderr, "%s: %zu items read with a problem\n", f.format, t.problems);
        status = 1;
      }
      // Deleting at once keeps a single test file on disk at a time.
      std::filesystem::remove(file);
    }
  }
  std::filesystem::remove_all(dir);
  return status;
}
