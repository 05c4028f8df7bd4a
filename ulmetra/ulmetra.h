#pragma once
// Ulmetra, the installer's library: opens an installation folder to every user of the machine
// for reading and writing, inherited by everything created below it, and answers the
// installer's operating-system question. C interface; loaded with dlopen.
//
// On Linux the folder, and every folder and file below it, gets POSIX ACL entries for a group
// (read, write and search on folders; read, write, and execute where the file is executable),
// and folders get the same entries as default entries for what is created later. The group is
// "users" unless ULMETRA_GROUP names another. Symbolic links are never followed, and the walk
// stays on the folder's file system.

#include <stdint.h>

#ifdef __cplusplus
#define ULMETRA_EXPORT extern "C" __attribute__((visibility("default")))
#else
#include <uchar.h>
#define ULMETRA_EXPORT __attribute__((visibility("default")))
#endif

// Detail codes.
enum {
  kUlmetraChanged = 0,        // the permissions were changed
  kUlmetraNothingToDo = 1,    // already in place, or the file system keeps no ACLs
  kUlmetraPathNotCopied = 10, // the path could not be converted
  kUlmetraNoPath = 15,        // empty or missing path
  kUlmetraRootFolder = 40,    // "/" or the root of a mounted file system
  kUlmetraNoGroup = 50,       // the group does not exist
  kUlmetraCannotRead = 70,    // the folder's ACL could not be read
  kUlmetraCannotWrite = 260,  // an ACL could not be written
};

// Result: 0 on success; -1 for detail codes 10, 15 and 40; otherwise 0x80070000 or'ed with
// the low 16 bits of the system error number. `detail` may be null.
ULMETRA_EXPORT int32_t SetPerm(const char16_t* path, int32_t* detail);
ULMETRA_EXPORT int32_t SetPermA(const char* path, int32_t* detail);

// 0: not the system the installer asks about; nothing is written.
ULMETRA_EXPORT int32_t GetOsNumbers(int32_t* major, int32_t* minor, int32_t* server, int32_t* is64);
