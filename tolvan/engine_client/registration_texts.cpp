/*
 * Copies both views into buffers the object owns, because a view need not end in NUL or outlive
 * the request.
 */
#include "tolvan/engine_client/registration_texts.h"

#include <cstring>

namespace tolvan {

namespace {

std::unique_ptr<char[]> ZeroTerminatedCopy(std::string_view text) {
  // The extra byte remains zero as the terminator; empty text yields a buffer holding just that.
  auto buffer = std::make_unique<char[]>(text.size() + 1);  // value-initialised: zero-filled
  std::memcpy(buffer.get(), text.data(), text.size());
  return buffer;
}

}  // namespace

RegistrationTexts::RegistrationTexts(std::string_view pathsCp1252, std::string_view workingFolderCp1252)
    : paths_(ZeroTerminatedCopy(pathsCp1252)), workingFolder_(ZeroTerminatedCopy(workingFolderCp1252)) {}

}  // namespace tolvan
