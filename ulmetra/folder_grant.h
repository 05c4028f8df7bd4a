#pragma once
// Granting a group read and write access to a folder tree through POSIX ACLs.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace ulmetra {

struct GrantResult {
  int32_t result = 0;  // 0, -1, or an error as 0x8007xxxx
  int32_t detail = 0;
};

// The group the grant is for: ULMETRA_GROUP, else "users".
std::string GrantGroupName();

GrantResult GrantFolderToGroup(const std::string& path, const std::string& groupName);

}  // namespace ulmetra
