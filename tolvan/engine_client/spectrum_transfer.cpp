/*
 * Holds two process-wide locator lists, keeps them in step with libraries and spectra that go
 * away, and appends the user's comments on spectra to a text log. The lists are static and have no
 * lock, so threads that share them must take turns. Saving a comment appends twice: first nothing,
 * to test the log, then the real line.
 */
#include "tolvan/engine_client/spectrum_transfer.h"

#include <iostream>
#include <string_view>

#include "platform/codepage.h"
#include "platform/shared_folder.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

namespace {

std::vector<SpectrumLocator>& List(int list) {
  static std::vector<SpectrumLocator> lists[2];
  return lists[list != 0 ? 1 : 0];
}

bool AppendToCommentLog(const std::filesystem::path& log, std::string_view bytes) {
  std::string setAside;
  std::string error;
  const bool written = platform::AppendToOwnFile(log, bytes, &setAside, &error);
  // An append can succeed and still leave a message in `setAside`, so that is printed as well as
  // the error of a failed one.
  if (!written || !setAside.empty()) std::cerr << "Tolvan: " << (written ? setAside : error) << '\n';
  return written;
}

}  // namespace

std::vector<SpectrumLocator>& SpectrumTransferList(int list) { return List(list); }
void ClearSpectrumTransferList(int list) { List(list).clear(); }
std::vector<SpectrumLocator> CopySpectrumTransferList(int list) { return List(list); }

void FollowRemovedLibraryInTransferLists(int8_t removed) {
  for (const int list : {0, 1}) {
    // Dropping comes before renumbering: with library 2 removed, entries of 2 go first and those
    // of 3 then become 2. The other way round, these would be erased too.
    std::erase_if(List(list), [removed](const SpectrumLocator& l) { return l.library == removed; });
    for (SpectrumLocator& l : List(list)) {
      if (l.library > removed) --l.library;
    }
  }
}

void DropDeletedSpectrumFromTransferLists(const SpectrumLocator& deleted) {
  for (const int list : {0, 1}) {
    std::erase_if(List(list), [&deleted](const SpectrumLocator& l) {
      return l.id == deleted.id && l.library == deleted.library;
    });
  }
}

bool EditSpectrumComment(const SpectrumRef& spectrum, const std::filesystem::path& workFolder,
                         const SpectrumCommentEditor& editor) {
  const Spectrum& s = *spectrum;
  if (s.Peaks.empty() && s.Structure.empty()) return false;
  if (s.RegistryNumber <= 0) return false;
  // The working folder may be open to others: the log is only ever appended to as the
  // user's own file, never through a name someone else put there.
  const std::filesystem::path log = workFolder / kSpectrumCommentLog;
  // The empty append shows that the log can be written before the user is asked to type anything.
  if (!AppendToCommentLog(log, "")) return false;
  if (!editor) return false;
  std::optional<std::string> comment = editor(s.RegistryNumber, s.Name);
  if (!comment) return false;
  if (comment->size() > kSpectrumCommentLimit) comment->resize(kSpectrumCommentLimit);
  return AppendToCommentLog(log, std::to_string(s.RegistryNumber) + '\t' + platform::Utf8ToCp1252Lossy(*comment) + '\n');
}

}  // namespace tolvan
