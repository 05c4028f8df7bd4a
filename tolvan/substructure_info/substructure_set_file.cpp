/*
 * Converts a list of use flags to and from a small binary file, the count first and then one byte
 * for each flag. Writing fills a temporary file beside the target and renames it only once it is
 * complete. Both directions hand failures to Refuse, which shows the message and supplies the
 * false they return.
 */
#include "tolvan/substructure_info/substructure_set_file.h"

#include <optional>

#include "platform/files.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

bool Refuse(unsigned id, const std::filesystem::path& file) {
  ShowMessage(id, file.string());
  return false;
}

}  // namespace

bool WriteSubstructureSet(const std::filesystem::path& file, const std::vector<uint8_t>& flags) {
  std::string bytes;
  const auto count = static_cast<uint32_t>(flags.size());
  // The count goes out lowest byte first whatever the machine's byte order: 541 (0x21D) becomes 1D
  // 02 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((count >> shift) & 0xFF));
  for (uint8_t flag : flags) bytes.push_back(flag != 0 ? 1 : 0);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  const bool written = platform::WriteWholeFile(temporary, bytes);
  std::error_code ec;
  if (written) std::filesystem::rename(temporary, file, ec);
  if (!written || ec) {
    std::filesystem::remove(temporary, ec);
    return Refuse(kMsgCannotWriteSetFile, file);
  }
  return true;
}

bool ReadSubstructureSet(const std::filesystem::path& file, std::vector<uint8_t>& flags) {
  const std::optional<std::string> read = platform::ReadWholeFile(file);
  const std::string bytes = read.value_or("");
  int64_t count = -1;
  if (read && bytes.size() >= 4) {
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) raw |= uint32_t{static_cast<uint8_t>(bytes[static_cast<size_t>(i)])} << (8 * i);
    count = static_cast<int32_t>(raw);
  }
  // The count must be there, not negative, and no larger than the flags that follow.
  if (count < 0 || static_cast<uint64_t>(count) > bytes.size() - 4) return Refuse(kMsgInvalidSetFile, file);
  // Sized only after the check above; a count of 0x7fffffff would otherwise ask for about 2 GB.
  flags.assign(static_cast<size_t>(count), 0);
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = bytes[4 + i] != 0 ? 1 : 0;
  return true;
}

}  // namespace tolvan
