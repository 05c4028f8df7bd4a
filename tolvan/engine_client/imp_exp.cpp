/*
 * Keeps a file dialog's folder, filter and spectrum conversion options in a profile section
 * through two field tables, one for the base record and one for what the derived record adds. The
 * derived record handles the base fields first and then its own in the same section, so the key
 * names of the two tables must not clash. The free functions take over a dialog's answer and turn
 * a file extension into an export type.
 */
#include "tolvan/engine_client/imp_exp.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

constexpr auto kImpExpFields = [] {
  using I = CImpExp;
  return Fields<I>(
      IntField(&I::filter, "Filter", 1),
      TextField(&I::folder, "Dir", ""));
}();
static_assert(IsWellFormed(kImpExpFields));

// The conversion options, after the folder and filter.
constexpr auto kSpectrumFields = [] {
  using S = CImpExpSpect;
  return Fields<S>(
      FlagField(&S::synonyms, "Synonyms", false),
      IntField(&S::ms1AccurateMass, "MS1 Accurate mass", 0).Range(0, 2, 0),
      RealPairField(&S::coeff, "Coeff", 1.0, 0.0),
      IntField(&S::addToSpecList, "Add to speclist", 0).Range(0, 2, 0),
      IntField(&S::precursorAccuracy, "Precursor Accuracy", 4).Range(0, 7, 4),
      IntField(&S::peakAccuracy, "Peak Accuracy", 4).Range(0, 7, 4),
      IntField(&S::insourcePeakAccuracy, "Insource Peak Accuracy", 4).Range(0, 7, 4),
      FlagField(&S::thresholdPercentActive, "Threshold Percent Active", false),
      RealField(&S::thresholdPercent, "Threshold Percent", 0.0).Range(0.0, 100.0, 0.0),
      FlagField(&S::thresholdAbsoluteActive, "Threshold Absolute Active", false),
      RealField(&S::thresholdAbsolute, "Threshold Absolute", 0.0).Range(0.0, 1e10, 0.0),
      IntField(&S::riType, "RI type", 3).Range(0, 3, 3));
}();
static_assert(IsWellFormed(kSpectrumFields));

}  // namespace

bool CImpExp::Save(platform::Profile& profile, std::string_view section) const {
  return SaveFields(kImpExpFields, *this, profile, section);
}

void CImpExp::Load(const platform::Profile& profile, std::string_view section) {
  LoadFields(kImpExpFields, *this, profile, section);
}

void CImpExpSpect::Load(const platform::Profile& profile, std::string_view section) {
  CImpExp::Load(profile, section);
  LoadFields(kSpectrumFields, *this, profile, section);
}

bool CImpExpSpect::Save(platform::Profile& profile, std::string_view section) const {
  bool ok = CImpExp::Save(profile, section);
  // SaveFields stands before ok on purpose: with the operands swapped, a failed base save would
  // skip writing the conversion options.
  ok = SaveFields(kSpectrumFields, *this, profile, section) && ok;
  return ok;
}

std::string CImpExpSpect::FormatThresholdNote() const {
  // A threshold counts only when it is switched on and above zero, so an active one left at 0 adds
  // nothing to the note.
  const bool absolute = thresholdAbsoluteActive && thresholdAbsolute > 0;
  const bool percent = thresholdPercentActive && thresholdPercent > 0;
  if (!absolute && !percent) return {};
  std::string note = "Intensity threshold =";
  char part[64];
  if (absolute) {
    std::snprintf(part, sizeof part, "  %g(absolute)", thresholdAbsolute);
    note += part;
  }
  if (percent) {
    // With absolute 50 and percent 1.5 the note reads "Intensity threshold =  50(absolute)  1.5(%
    // of max.)".
    std::snprintf(part, sizeof part, "  %g(%% of max.)", thresholdPercent);
    note += part;
  }
  return note;
}

std::string StoreDialogChoice(CImpExp& record, const std::string& path, int32_t filterIndex) {
  const std::filesystem::path chosen(path);
  std::string folder = chosen.parent_path().string();
  // parent_path drops the separator, so "/data/a.msp" gives "/data" and then "/data/". A bare file
  // name leaves the folder empty, since a lone "/" would mean the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  record.folder = folder;
  record.filter = filterIndex;
  return path;
}

// Only the last extension counts and the file is not opened: "a.Sdf" gives 4, "a.mol.txt" gives 1.
int32_t ExportTypeOf(std::string_view path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The cast matters because toupper is undefined for negative char values, which bytes of
  // non-ASCII names can be.
  for (char& ch : extension) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (extension == ".JDX") return 2;
  if (extension == ".MOL") return 3;
  if (extension == ".SDF") return 4;
  return 1;
}

}  // namespace tolvan
