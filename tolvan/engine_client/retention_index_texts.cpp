/*
 * Builds the retention-index part of a spectrum's text from two sources. For stored records, a
 * compound key becomes a database identifier, the records under it are copied out of the library's
 * memory, and each becomes a labelled entry with flags taken from its fields; formatting then
 * numbers the entries marked as shown. For an estimate, the spectrum's structure becomes a drawing
 * record that Kolbet evaluates directly or by way of a temporary MOL file, and the result is
 * worded as text.
 */
#include "tolvan/engine_client/retention_index_texts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "common/formats/structure_molfile.h"
#include "common/structure_record.h"
#include "kolbet/kolbet.h"
#include "tolvan/engine_client/molecule.h"

namespace tolvan {

namespace {

// Labels of the record fields from the fourth on (index, column, method, source).
constexpr const char* kFieldLabels[18] = {
    "Value: %s iu\n",         "Column Type: %s\n",  "Column Class: %s\n", "Active Phase: %s\n",
    "Column Length: %s\n",    "Carrier Gas: %s\n",  "Substrate: %s\n",    "Column Diameter: %s\n",
    "Phase Thickness: %s\n",  "Data Type: %s\n",    "Program Type: %s\n", "Start T: %s\n",
    "End T: %s\n",            "Heat Rate: %s\n",    "Start Time: %s\n",   "End Time: %s\n",
    "Description: %s\n",      "Source: %s\n"};
constexpr size_t kFirstShownField = 3;
constexpr uint8_t kAromaticBondType = 3;  // the record's bond type minus 1

// Substitutes the value by hand instead of using it in a printf call, so its length is not limited
// and a percent sign in it is copied as it stands.
std::string Labelled(const char* label, const std::string& value) {
  std::string out;
  for (const char* p = label; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += value;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The 95 % interval from the 50 % one of a normally spread error: 1.96 / 0.6745 times it.
constexpr double kInterval95Per50 = 1.959964 / 0.674490;

bool HasAromaticMarks(const StructureRecord& record) {
  const int32_t ends = record.bondEndCount, rings = record.ringCount;  // packed record: by value
  // Each bond is counted at both its ends, so 12 ends mean 6 bonds. The clamp keeps the loop
  // inside the array when the count is negative or too large.
  const int32_t bonds = std::clamp(ends / 2, 0, kStructureMaxBonds);
  for (int32_t b = 0; b < bonds; ++b) {
    if (record.bondType[b] == kAromaticBondType) return true;
  }
  return rings > 0;
}

// Kolbet's estimate of a drawing. A drawing of alternating single and double bonds (as most
// MOL files write aromatic rings) goes through a MOL file, whose reading perceives the
// aromatic rings that the drawing's own reading takes as written.
int32_t EstimateOfRecord(const StructureRecord& record, RIEstimate& e) {
  // Zero means success here, as the caller expects. A drawing that already has aromatic marks
  // needs no detour through a file.
  if (HasAromaticMarks(record)) return RI_Estm(&record, &e);
  formats::ParsedMolecule mol;
  std::string error;
  if (!formats::StructureToMolecule(record, mol, error)) return 1;
  std::string path = (std::filesystem::temp_directory_path() / "tolvan-ri-XXXXXX").string();
  // Replaces the X characters of the path in place, so the path afterwards names the file created.
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return RI_Estm(&record, &e);
  const std::string text = formats::WriteMolfile(mol, "", "");
  // A short write counts as failure, and the estimate then falls back to the drawing itself rather
  // than reading a truncated file.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  const int32_t result = written ? RI_EstmMol(path.c_str(), &e) : RI_Estm(&record, &e);
  std::error_code ignored;
  // The error code form does not throw, so a file that cannot be removed leaves the estimate
  // unaffected.
  std::filesystem::remove(path, ignored);
  return result;
}

}  // namespace

// Key 50000 gives "C50000", -2000123 gives "R123", -1999999 gives "U1999999" and 0 gives "U0". The
// negation is done in 64 bits because the lowest 32-bit key would overflow.
std::string RiRecordIdentifier(int32_t compoundKey) {
  if (compoundKey > 0) return "C" + std::to_string(compoundKey);
  const int64_t v = -static_cast<int64_t>(compoundKey);
  if (v > 1999999) return "R" + std::to_string(v - 2000000);
  return "U" + std::to_string(v);
}

// Entries start with their shown flag false, so formatting the list gives an empty text until the
// flags are set.
void BuildRiRecordList(RiDisplayList& list, int32_t total, const std::vector<std::array<std::string, 21>>& records) {
  list.entries.clear();
  list.total = total;
  list.second = -1;
  for (size_t r = 0; r < records.size(); ++r) {
    RiDisplayEntry e;
    for (size_t f = 0; f < 18; ++f) {
      const std::string& value = records[r][kFirstShownField + f];
      // An empty or non-numeric field gives index 0.
      if (f == 0) e.index = std::atof(value.c_str());
      if (f == 1) e.packed = value.find("Packed") != std::string::npos;
      if (f == 2) e.nonPolar = value.find("non-polar") != std::string::npos;
      if (f == 9) e.lee = value.find("Lee") != std::string::npos;
      if (f == 10) e.isothermal = value.find("Isothermal") != std::string::npos;
      if (!value.empty()) e.text += Labelled(kFieldLabels[f], value);
    }
    e.text += "\n";
    // With 12 records held and 5 received, the fifth entry ends with this mark.
    if (r + 1 == records.size() && total > static_cast<int32_t>(records.size())) e.text += "<...>\n";
    list.entries.push_back(std::move(e));
  }
}

std::string FormatRiRecordList(const RiDisplayList& list) {
  std::string out;
  int n = 0;
  for (const RiDisplayEntry& e : list.entries) {
    if (!e.shown) continue;
    // The number counts shown entries, not positions: if the first and third of three are shown,
    // they are numbered 1 and 2.
    out += std::to_string(++n) + ". " + e.text;
  }
  return out;
}

int32_t ReadRiRecords(const std::string& identifier, int32_t limit, std::vector<std::array<std::string, 21>>& out) {
  out.clear();
  RIRecordSet set{0, nullptr};
  // Any negative limit, not just -1, asks for all records.
  const uint32_t maximum = limit < 0 ? UINT32_MAX : static_cast<uint32_t>(limit);
  const int32_t found = RI_GetRIRecords(identifier.c_str(), &set, maximum);
  for (int32_t i = 0; i < set.count && set.records != nullptr; ++i) {
    auto& fields = out.emplace_back();
    for (size_t f = 0; f < fields.size(); ++f) {
      const char* text = set.records[i].field[f];
      // Copied into strings because the set is freed below; a null field becomes empty text.
      fields[f] = text != nullptr ? text : "";
    }
  }
  RI_FreeRecords(&set);
  // A negative answer is reported as no records held.
  return std::max(found, 0);
}

bool GetRiRecords(bool databaseOpen, int32_t compoundKey, int32_t limit, RiDisplayList& list) {
  list = RiDisplayList{};
  if (!databaseOpen) return false;
  std::vector<std::array<std::string, 21>> records;
  const int32_t total = ReadRiRecords(RiRecordIdentifier(compoundKey), limit, records);
  if (records.empty()) return false;
  BuildRiRecordList(list, total, records);
  return true;
}

// On failure the text is empty, while value and interval keep what the caller had in them. The
// steps run from structure to drawing record to estimate, and the first that fails ends the call.
bool EstimateRi(const SpectrumRef& spectrum, const std::function<bool(StructureRecord&)>& prepare, double& value, double& interval,
                std::string& text) {
  text.clear();
  const Molecule& molecule = spectrum->Structure.molecule();
  if (molecule.empty()) return false;
  const auto record = std::make_unique<StructureRecord>();
  if (!MoleculeToStructureRecord(molecule, *record)) return false;
  // Works on the local drawing record, so the spectrum's own structure is not changed; returning
  // false abandons the estimate.
  if (prepare && !prepare(*record)) return false;
  RIEstimate e{};
  if (EstimateOfRecord(*record, e) != 0) return false;
  value = e.estimate;
  interval = e.interval;
  const std::string className = e.className != nullptr ? e.className : "";
  char line[160];
  std::snprintf(line, sizeof line, "Value: %d iu\n", static_cast<int>(std::lround(e.estimate)));
  text = line;
  // The 95 % figure is scaled from the unrounded interval and rounded afterwards: an interval of
  // 10 prints as 10 and 29.
  std::snprintf(line, sizeof line, "Confidence interval (%s):  %d(50%%) %d(95%%) iu\n", className.c_str(),
                static_cast<int>(std::lround(e.interval)), static_cast<int>(std::lround(e.interval * kInterval95Per50)));
  text += line;
  return true;
}

}  // namespace tolvan
