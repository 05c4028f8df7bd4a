// The exported discovery functions: the UTF-16 record the calling programs read.

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvash/corvash_library_info.h"
#include "corvash/library_discovery.h"
#include "platform/files.h"
#include "platform/utf16.h"

namespace {

// Owns everything a filled LibInfo points to.
struct LibInfoBlock {
  std::vector<std::u16string> names;
  std::vector<std::u16string> paths;
  std::vector<LibInfoEntry> entries;
};

// Blocks handed out and not yet released: ReleaseLibraryInfo frees only these, so a
// record released twice or never filled is refused instead of freed.
std::mutex gBlocksMutex;
std::unordered_set<const void*> gLiveBlocks;

void Clear(LibInfo* info) {
  info->count = 0;
  info->entries = nullptr;
  info->owner = nullptr;
}

}  // namespace

extern "C" int32_t GetLibraryInfo(const char16_t* libraryFolder, const char16_t* logFile, LibInfo* info) {
  if (info == nullptr) return 0;
  Clear(info);
  try {
    const std::string folder = platform::Utf16ToUtf8(platform::Utf16View(libraryFolder));
    std::string log;
    const bool logging = logFile != nullptr;
    auto libraries = corvash::DiscoverLibraries(folder, logging ? &log : nullptr);
    if (logging) {
      // The log is a convenience: a log that cannot be written leaves the test as it is.
      platform::WriteFileAtomically(platform::Utf16ToUtf8(platform::Utf16View(logFile)), log);
    }
    if (libraries.empty()) return 0;

    auto block = std::make_unique<LibInfoBlock>();
    block->names.reserve(libraries.size());
    block->paths.reserve(libraries.size());
    for (const auto& library : libraries) {
      block->names.push_back(platform::Utf8ToUtf16(library.name));
      block->paths.push_back(platform::Utf8ToUtf16(library.path));
    }
    for (size_t i = 0; i < libraries.size(); ++i) {
      block->entries.push_back(LibInfoEntry{block->names[i].c_str(), block->paths[i].c_str(), libraries[i].status,
                                            static_cast<uint16_t>(libraries[i].kind)});
    }
    {
      const std::lock_guard lock(gBlocksMutex);
      gLiveBlocks.insert(block.get());
    }
    info->count = static_cast<int32_t>(block->entries.size());
    info->entries = block->entries.data();
    info->owner = block.release();
    return info->count;
  } catch (...) {
    Clear(info);
    return 0;
  }
}

extern "C" void ReleaseLibraryInfo(LibInfo* info) {
  if (info == nullptr || info->owner == nullptr) return;
  {
    const std::lock_guard lock(gBlocksMutex);
    if (gLiveBlocks.erase(info->owner) == 0) return;
  }
  delete static_cast<LibInfoBlock*>(info->owner);
  Clear(info);
}
