/*
 * Keeps the known libraries and, per search type, the order in which they are searched. A list is
 * filled by discovery or from the profile, its ranks are then changed by name, and SearchOrder
 * turns ranks into record indexes for name lists, engine selections, copying and saving.
 * FindByName is the join between lists whose indexes differ, and GiveNextRank hands out ranks when
 * an order is rebuilt, so skipped names leave no gaps. Removing a record shifts the indexes of
 * those after it, which matters to anything that holds a library index.
 */
#include "tolvan/engine_client/library_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/base/profile_values.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kStringWarningLogName = 211;  // "TOLVAN20.WRN"

// Discovery's kind as a record kind; 0 for a kind discovery does not give.
uint8_t RecordKindOfDiscovered(uint16_t kind) {
  // The two numberings differ: main is 2 in discovery and 1 in a record, user is 8 and 2,
  // replicate is 4 in both.
  switch (kind) {
    case kDiscoveredMain: return kLibraryKindMain;
    case kDiscoveredReplicate: return kLibraryKindReplicate;
    case kDiscoveredUser: return kLibraryKindUser;
    default: return 0;
  }
}

std::string LibraryKey(std::string_view prefix, int number) { return std::string(prefix) + std::to_string(number); }

// A path as the engine's registration text takes it; false when it cannot be given as is.
bool AppendRegistrationText(std::string& out, std::string_view utf8) {
  // A '\r' ends each path in the registration text, so a path with a line break inside would look
  // like two and shift the libraries after it.
  const bool hasLineBreak = utf8.find_first_of("\r\n") != std::string_view::npos;
  std::optional<std::string> narrow = platform::Utf8ToCp1252(utf8);
  if (narrow && !hasLineBreak) {
    out += *narrow;
    return true;
  }
  // The substitute still fills the path's place, so later paths keep matching their positions; the
  // false result lets the caller report the name.
  std::string substitute = platform::Utf8ToCp1252Lossy(utf8);
  std::replace(substitute.begin(), substitute.end(), '\r', '?');
  std::replace(substitute.begin(), substitute.end(), '\n', '?');
  out += substitute;
  return false;
}

}  // namespace

// Room for all 127 records up front, so appending within the limit moves no existing record. A
// copy of the list need not have this room.
LibraryList::LibraryList() { records_.reserve(kLibraryListCapacity); }

bool LibraryList::LoadFromFolder(const std::filesystem::path& workingFolder, const std::filesystem::path& libraryFolder,
                                 std::vector<std::string>& failedNames, const LibraryDiscovery& discover) {
  // Cleared before discovery runs, so a failed discovery leaves an empty list, not the old one.
  records_.clear();
  std::vector<DiscoveredLibrary> entries;
  if (!discover || !discover(libraryFolder, workingFolder / std::string(AppString(kStringWarningLogName)), entries)) {
    return false;
  }
  int replicate = -1;
  for (const DiscoveredLibrary& entry : entries) {
    // A folder whose name the libraries cannot carry is reported like a failed test, so
    // that the user learns why it is missing (the reason is in the test log).
    if (entry.status == kDiscoveredFailedTest || entry.status == kDiscoveredUnusableName) {
      // Bytes that are not valid UTF-8 are taken as Windows-1252, so that the reported names are
      // UTF-8.
      failedNames.push_back(platform::IsValidUtf8(entry.name) ? entry.name : platform::Cp1252ToUtf8(entry.name));
      continue;
    }
    if (entry.status == kDiscoveredNoLibrary) continue;
    const uint8_t kind = RecordKindOfDiscovered(entry.kind);
    if (kind == 0) continue;
    // Folder names that differ only in case would become two records of one name, which
    // every lookup by name takes for the first: only the first is listed.
    if (FindByName(entry.name) >= 0) continue;
    // The scan ends at the first library that does not fit. Otherwise the new record is the last
    // one, which is why its index below is size() - 1.
    if (!AddLibrary(entry.path, entry.name, kind)) break;
    if (kind == kLibraryKindReplicate && replicate < 0) replicate = size() - 1;
  }
  // Only the first replicate library gets a rank, and for type 8 alone: 2 when a main library
  // heads the list, since the record constructor gave that one rank 1, otherwise 1.
  if (replicate >= 0) {
    const bool mainFirst = records_.front().kind == kLibraryKindMain;
    records_[static_cast<size_t>(replicate)].SetPosition(8, mainFirst ? 2 : 1);
  }
  return !records_.empty();
}

bool LibraryList::AddLibrary(std::string_view path, std::string_view name, uint8_t kind) {
  if (size() >= capacity()) return false;
  records_.emplace_back(path, name, kind);
  return true;
}

std::vector<std::string> LibraryList::AddNewUserLibraries(const LibraryList& scanned) {
  std::vector<std::string> added;
  for (const LibraryRecord& candidate : scanned.records_) {
    // The lookup sees the copies already appended, so a name that occurs twice in the scanned list
    // is added once.
    if (candidate.kind != kLibraryKindUser || FindByName(candidate.name) >= 0) continue;
    if (size() >= capacity()) break;
    LibraryRecord copy = candidate;
    // Path, kind and flags are kept, but ranks from the other list would clash with those given
    // out here.
    copy.order.fill(0);
    records_.push_back(std::move(copy));
    added.push_back(candidate.name);
  }
  return added;
}

bool LibraryList::RemoveByName(std::string_view name) {
  const int index = FindByName(name);
  if (index < 0) return false;
  // Saved before the erase, since the old ranks are needed to close the gaps. With ranks 1, 2, 3
  // and the record at 2 removed, the record at 3 drops to 2.
  const auto removed = records_[static_cast<size_t>(index)].order;
  records_.erase(records_.begin() + index);
  for (size_t t = 0; t < removed.size(); ++t) {
    if (removed[t] <= 0) continue;
    for (LibraryRecord& r : records_) {
      if (r.order[t] > removed[t]) --r.order[t];
    }
  }
  return true;
}

void LibraryList::MarkReadOnlyLibrary(int index) {
  if (index < 0 || index >= size()) return;
  LibraryRecord& r = records_[static_cast<size_t>(index)];
  if (r.kind != kLibraryKindUser) return;
  r.flags |= kLibraryReadOnly;
  // The record constructor lower-cases names, so a plain comparison is enough. The folder is
  // searched for the tree file only when the name matches.
  if (r.name == kMsMsTreeLibraryName && !r.path.empty() &&
      platform::FindFileNoCase(r.path, kMsMsTreeFileName).has_value()) {
    r.flags |= kLibraryMsMsTree;
  }
}

int LibraryList::FindByName(std::string_view name) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    if (platform::EqualNoCase(records_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> LibraryList::ListNamesByKind(uint8_t kindMask, uint8_t flagMask) const {
  std::vector<std::string> names;
  for (const LibraryRecord& r : records_) {
    if ((r.kind & kindMask) == 0) continue;
    if (flagMask != 0 && (r.flags & flagMask) == 0) continue;
    // Inserting at the front reverses the order: main libraries A, B in the list come out as B, A.
    if (kindMask == kLibraryKindMain) {
      names.insert(names.begin(), r.name);
    } else {
      names.push_back(r.name);
    }
  }
  return names;
}

std::vector<std::string> LibraryList::ListNamesForSearchType(int searchType) const {
  constexpr uint8_t kMainUser = kLibraryKindMain | kLibraryKindUser;
  constexpr uint8_t kAll = kMainUser | kLibraryKindReplicate;
  // Types 10 to 12 also ask for a flag. New records start with none, so these lists stay empty
  // until the flags are set through record().
  switch (searchType) {
    case 0: return ListNamesByKind(kLibraryKindMain, 0);
    case 1: case 2: case 4: case 6: case 9: return ListNamesByKind(kMainUser, 0);
    case 3: case 5: case 7: case 8: return ListNamesByKind(kAll, 0);
    case 10: return ListNamesByKind(kAll, kLibraryRegistrySearch);
    case 11: return ListNamesByKind(kMainUser, kLibraryExactMassSearch);
    case 12: return ListNamesByKind(kLibraryKindUser, kLibraryPrecursorSearch);
    default: return {};
  }
}

std::vector<std::string> LibraryList::ListWritableUserLibraries() const {
  std::vector<std::string> names;
  for (const LibraryRecord& r : records_) {
    if (r.kind == kLibraryKindUser && !r.HasFlag(kLibraryReadOnly)) names.push_back(r.name);
  }
  return names;
}

std::vector<int> LibraryList::SearchOrder(int searchType) const {
  std::vector<std::pair<int32_t, int>> ranked;
  // Position() uses the type minus 1 as an array index without a check, so the type has to be
  // checked before the loop.
  if (!IsValidSearchType(searchType)) return {};
  for (size_t i = 0; i < records_.size(); ++i) {
    const int32_t rank = records_[i].Position(searchType);
    // Records read from a stream can carry any rank: values outside 1..127 are dropped, and equal
    // ranks keep list order through the stable sort. Ranks 3, 0, 1 give the indexes 2, 0.
    if (rank >= 1 && rank <= kLibraryListCapacity) ranked.emplace_back(rank, static_cast<int>(i));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> order;
  order.reserve(ranked.size());
  for (const auto& [rank, index] : ranked) order.push_back(index);
  return order;
}

std::vector<std::string> LibraryList::ListSelectedNames(int searchType) const {
  std::vector<std::string> names;
  for (int index : SearchOrder(searchType)) names.push_back(record(index).name);
  return names;
}

// Callers start with the type's ranks at 0 and nextRank at 1. It advances only when a rank is
// handed out, which keeps the ranks exactly 1..n.
void LibraryList::GiveNextRank(int recordIndex, int searchType, int32_t& nextRank) {
  LibraryRecord& r = records_[static_cast<size_t>(recordIndex)];
  if (r.Position(searchType) != 0) return;  // a repeat would leave a gap in the order
  r.SetPosition(searchType, nextRank++);
}

void LibraryList::SetSelectionFromNames(const std::vector<std::string>& names, int searchType) {
  if (!IsValidSearchType(searchType)) return;
  // All ranks are cleared first, because GiveNextRank passes over a record that has one. The names
  // B, X, B, A, with no X in the list, give B rank 1 and A rank 2.
  for (LibraryRecord& r : records_) r.SetPosition(searchType, 0);
  int32_t next = 1;
  for (const std::string& name : names) {
    const int index = FindByName(name);
    if (index >= 0) GiveNextRank(index, searchType, next);
  }
}

void LibraryList::CopySearchOrderTo(LibraryList& target) const {
  if (records_.empty()) return;
  // The target must be another list, since its ranks are zeroed before this list's are read.
  for (LibraryRecord& r : target.records_) r.order.fill(0);
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    int32_t next = 1;
    for (int index : SearchOrder(t)) {
      // Indexes may differ between the lists, so the name decides. An order A, B, C copied to a
      // target without B gives A rank 1 and C rank 2.
      const int found = target.FindByName(record(index).name);
      if (found >= 0) target.GiveNextRank(found, t, next);
    }
  }
}

int LibraryList::FillSelection(LibrarySelection& selection, int searchType) const {
  selection = LibrarySelection{};
  int count = 0;
  // An invalid type has an empty order and so gives a selection with count 0.
  for (int index : SearchOrder(searchType)) {
    selection.positions[count] = index;
    selection.kinds[count] = record(index).kind;
    ++count;
  }
  selection.count = count;
  return count;
}

RegistrationTexts LibraryList::FillRegistrationRequest(LibrarySelection& selection,
                                                       const std::filesystem::path& workingFolder) const {
  selection = LibrarySelection{};
  std::string paths;
  std::vector<std::string> unrepresentable;
  const int count = std::min(size(), capacity());
  for (int i = 0; i < count; ++i) {
    const LibraryRecord& r = record(i);
    selection.positions[i] = i;
    selection.kinds[i] = r.kind;
    if (!AppendRegistrationText(paths, r.path)) unrepresentable.push_back(r.name);
    paths += '\r';
  }
  selection.count = count;
  std::string folder;
  // When the working folder cannot be given as is, its path is reported in the same list as the
  // library names.
  if (!AppendRegistrationText(folder, workingFolder.string())) unrepresentable.push_back(workingFolder.string());
  RegistrationTexts texts(paths, folder);
  texts.unrepresentable = std::move(unrepresentable);
  selection.paths = texts.paths();
  selection.extra = texts.workingFolder();
  return texts;
}

void LibraryList::LoadFromProfile(const platform::Profile& profile) {
  records_.clear();
  for (int i = 0; i < kLibraryListCapacity; ++i) {
    const std::string name = profile.GetString(kLibrariesSection, LibraryKey("Library_", i), "");
    if (name.empty()) break;
    // Kind 0 leaves every rank at 0, which GiveNextRank needs below.
    records_.emplace_back("", name, 0);
  }
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    std::array<int32_t, kLibraryListCapacity> numbers{};
    const int count = ReadProfileIntList(profile, kLibrariesSection, LibraryKey("Order_", t - 1), numbers);
    int32_t next = 1;
    for (int k = 0; k < count; ++k) {
      const int32_t number = numbers[static_cast<size_t>(k)];
      // Saved numbers are 1-based. In a list of four records, 3, 9, 3, 1 gives index 2 rank 1 and
      // index 0 rank 2.
      if (number >= 1 && number <= size()) GiveNextRank(number - 1, t, next);
    }
  }
}

bool LibraryList::SaveToProfile(platform::Profile& profile) const {
  platform::ProfileBatch batch(profile.path());  // one rewrite of the file for the whole group
  bool ok = true;
  for (int i = 0; i < kLibraryListCapacity; ++i) {
    // Slots past the end are written with an empty name, so that LoadFromProfile stops there and
    // does not pick up names of an earlier, longer list.
    const std::string_view name = i < size() ? std::string_view(record(i).name) : std::string_view();
    // The write stands left of && so that it still runs after an earlier one has failed.
    ok = profile.WriteString(kLibrariesSection, LibraryKey("Library_", i), name) && ok;
  }
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    std::vector<int32_t> numbers;
    for (int index : SearchOrder(t)) numbers.push_back(index + 1);
    ok = WriteProfileIntList(profile, kLibrariesSection, LibraryKey("Order_", t - 1), numbers) && ok;
  }
  // Commit also comes first, so the batch is committed even when a key failed, and the result is
  // still false.
  return batch.Commit() && ok;
}

}  // namespace tolvan
