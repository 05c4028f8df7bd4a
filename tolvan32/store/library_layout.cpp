/*
 * Maps each library kind to its file names and each part to its content tag, and uses the store's
 * name to tell what a folder holds. A finished store marks a folder as a library, while a store
 * with the unfinished suffix marks a stopped build. The tables are constants, so the spans and
 * string views handed out stay valid for the whole run.
 */
#include "tolvan32/store/library_layout.h"

#include <array>

#include "platform/files.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

using P = LibraryPart;

// The store must stay the first entry in each of the three tables, because StoreFileName takes the
// front one.
constexpr LibraryFile kUserFiles[] = {
    {P::kStore, "USER.DBU"},           {P::kIds, "USER.INU"},
    {P::kPeaks, "PEAK.DBU"},           {P::kPeakDirectory, "PEAK.INU"},
    {P::kMaxMassData, "MAXMASS.DBU"},  {P::kMaxMassIndex, "MAXMASS.INU"},
    {P::kLossData, "LOSS.DBU"},        {P::kLossIndex, "LOSS.INU"},
    {P::kExactMassData, "PEAK_AM0.DBU"}, {P::kExactMassIndex, "PEAK_AM0.INU"},
    {P::kPrecursorData, "PEAK_AM2.DBU"}, {P::kPrecursorIndex, "PEAK_AM2.INU"},
    {P::kCasIndex, "REGISTRY.INU"},    {P::kMwIndex, "MW.INU"},
    {P::kFormulaIndex, "FORM.INU"},    {P::kNameIndex, "NAME.INU"},
};

// This kind has the widest set: the letters-only name index, name list, structure, synonym and
// InChI parts appear in this table alone. Code that looks up a part for another kind must expect
// it to be absent.
constexpr LibraryFile kMainFiles[] = {
    {P::kStore, "KESP.DB"},            {P::kIds, "KESP.IN6"},
    {P::kPeaks, "PEAK.DB"},            {P::kPeakDirectory, "PEAK.IN6"},
    {P::kMaxMassData, "MAXMASS.DB"},   {P::kMaxMassIndex, "MAXMASS.IN6"},
    {P::kLossData, "LOSS.DB"},         {P::kLossIndex, "LOSS.IN6"},
    {P::kExactMassData, "PEAK_AM0.DB"}, {P::kExactMassIndex, "PEAK_AM0.IN6"},
    {P::kPrecursorData, "PEAK_AM2.DB"}, {P::kPrecursorIndex, "PEAK_AM2.IN6"},
    {P::kCasIndex, "REGISTRY.IN6"},    {P::kMwIndex, "MW.IN6"},
    {P::kFormulaIndex, "FORM.IN6"},    {P::kNameIndex, "ALNUMNAM.IN6"},
    {P::kAlphaNameIndex, "ALPHANAM.IN6"}, {P::kNameList, "NAMESORT.ASC"},
    {P::kContribData, "CONTRIB.DB"},   {P::kContribIndex, "CONTRIB.IN6"},
    {P::kStructData, "STRUCT.DB"},     {P::kStructIndex, "STRUCT.IN6"},
    {P::kSynonymData, "SYNONYM.DB"},   {P::kSynonymIndex, "SYNONYM.IN6"},
    {P::kRegistryIndex, "SPECNO.IN6"}, {P::kInchiData, "ICHI.DAT"},
    {P::kInchiSkeletonIndex, "ICHIHASH.IDX"}, {P::kInchiKeyIndex, "ICHIID.IDX"},
};

// Contributor and registry files are shared with the main kind, but there are no molecular weight,
// formula or name indexes here.
constexpr LibraryFile kReplicateFiles[] = {
    {P::kStore, "KESP.DBR"},           {P::kIds, "KESP.INR"},
    {P::kPeaks, "PEAK.DBR"},           {P::kPeakDirectory, "PEAK.INR"},
    {P::kMaxMassData, "MAXMASS.DBR"},  {P::kMaxMassIndex, "MAXMASS.INR"},
    {P::kLossData, "LOSS.DBR"},        {P::kLossIndex, "LOSS.INR"},
    {P::kExactMassData, "PEAK_AM0.DBR"}, {P::kExactMassIndex, "PEAK_AM0.INR"},
    {P::kPrecursorData, "PEAK_AM2.DBR"}, {P::kPrecursorIndex, "PEAK_AM2.INR"},
    {P::kCasIndex, "REGISTRY.INR"},    {P::kContribData, "CONTRIB.DBR"},
    {P::kContribIndex, "CONTRIB.INR"}, {P::kRegistryIndex, "SPECNO.INR"},
};

// Indexed by the numeric value of LibraryPart, so the order must follow the enum exactly. A part
// inserted in the enum needs its tag at the same position; a shorter list would still compile and
// leave zeros at the end. The store has 0 because it is a database and not a derived file.
constexpr std::array<uint32_t, static_cast<size_t>(P::kCount)> kTags = {
    0,                 FourCC("IDS "), FourCC("PKDR"), FourCC("PEAK"), FourCC("MXDT"),
    FourCC("MXIX"),    FourCC("LSDT"), FourCC("LSIX"), FourCC("EMDT"), FourCC("EMIX"),
    FourCC("PRDT"),    FourCC("PRIX"), FourCC("CSIX"), FourCC("MWIX"), FourCC("FMIX"),
    FourCC("NMIX"),    FourCC("ANIX"), FourCC("NMST"), FourCC("CTDT"), FourCC("CTIX"),
    FourCC("STDT"),    FourCC("STIX"), FourCC("SYDT"), FourCC("SYIX"), FourCC("RGIX"),
    FourCC("ICDT"),    FourCC("ICSX"), FourCC("ICKX"),
};

}  // namespace

// A value outside the enum falls through to the user table, so the span is not empty and taking
// its front entry is valid.
std::span<const LibraryFile> LibraryFiles(LibraryKind kind) {
  switch (kind) {
    case LibraryKind::kMain: return kMainFiles;
    case LibraryKind::kReplicate: return kReplicateFiles;
    case LibraryKind::kUser: break;
  }
  return kUserFiles;
}

std::string_view StoreFileName(LibraryKind kind) { return LibraryFiles(kind).front().name; }

namespace {
std::string_view ByKind(LibraryKind kind, std::string_view main, std::string_view user, std::string_view replicate) {
  switch (kind) {
    case LibraryKind::kMain: return main;
    case LibraryKind::kReplicate: return replicate;
    case LibraryKind::kUser: break;
  }
  return user;
}
}  // namespace

std::string_view TandemIndexFileName(LibraryKind kind) {
  return ByKind(kind, "LOSS_AM0.IN6", "LOSS_AM0.INU", "LOSS_AM0.INR");
}

std::string_view IsotopeMassIndexFileName(LibraryKind kind) {
  return ByKind(kind, "EXACTMW.IN6", "EXACTMW.INU", "EXACTMW.INR");
}

// The first match decides, in the order user, main, replicate: a folder with both USER.DBU and
// KESP.DB counts as a user library.
std::optional<LibraryKind> FindStoreKind(const std::filesystem::path& folder) {
  for (LibraryKind k : {LibraryKind::kUser, LibraryKind::kMain, LibraryKind::kReplicate})
    if (platform::FindFileNoCase(folder, StoreFileName(k))) return k;
  return std::nullopt;
}

std::string UnfinishedStoreFileName(LibraryKind kind) { return std::string(StoreFileName(kind)) + ".unfinished"; }

// Uses the same order as FindStoreKind, but looks for the suffixed names.
std::optional<LibraryKind> FindUnfinishedBuild(const std::filesystem::path& folder) {
  for (LibraryKind k : {LibraryKind::kUser, LibraryKind::kMain, LibraryKind::kReplicate})
    if (platform::FindFileNoCase(folder, UnfinishedStoreFileName(k))) return k;
  return std::nullopt;
}

// The fallback path need not exist, so the result also serves for a file about to be created.
std::filesystem::path LibraryFilePath(const std::filesystem::path& folder, std::string_view name) {
  if (auto found = platform::FindFileNoCase(folder, name)) return *found;
  return folder / std::string(name);
}

// The part must be below kCount, which is the size of the table and not a valid index.
uint32_t PartTag(LibraryPart part) { return kTags[static_cast<size_t>(part)]; }

// Passing null for error is allowed; the text is written only on failure. A folder that holds just
// an unfinished build is accepted, since only finished store names are looked for.
int32_t PrepareNewLibraryFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Success is judged by whether the folder exists afterwards, because create_directories also
  // returns false for a folder that was already there.
  if (!std::filesystem::is_directory(folder, ec)) {
    if (error) *error = "cannot create the folder " + folder.string();
    return kEngineIoError;
  }
  if (FindStoreKind(folder)) {
    if (error) *error = folder.string() + " already holds a library";
    return kEngineLibraryExists;
  }
  return kEngineOk;
}

}  // namespace tolvan32
