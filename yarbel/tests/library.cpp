/*
 * Opens the shared library at run time and hands its exports to the tests as typed function
 * pointers. The constructor looks each export up by name, Lib() holds the one shared instance, and
 * Exports() flattens the pointers so that a missing one shows up as null. When the library cannot
 * be opened, handle and all the pointers keep their null defaults, so handle has to be tested
 * before a call goes through them.
 */
#include "yarbel/tests/library.h"

#include <dlfcn.h>

namespace yarbel_test {
namespace {

// F is deduced from the member, so the cast takes the export's declared signature; a name that
// dlsym cannot find leaves that pointer null and binding goes on.
template <typename F>
void Bind(void* handle, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(handle, name));
}

}  // namespace

Library::Library() {
  // RTLD_NOW makes unresolved symbols fail here instead of at the first call.
  handle = dlopen(YARBEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return;
  Bind(handle, numGroups, "GetNumGroups");
  Bind(handle, calculate, "CalculateUVector");
  Bind(handle, create, "CreateUDbase");
  Bind(handle, add, "AddUvector");
  Bind(handle, close, "CloseUDbase");
  Bind(handle, numberOf, "GetNumberUVectors");
  Bind(handle, byId, "GetUVectorByID");
  Bind(handle, weights, "GetWeights");
  Bind(handle, search, "GetSpaceGroupID");
  Bind(handle, createHash, "CreateHDbase");
  Bind(handle, addHash, "AddHashValue");
  Bind(handle, closeHash, "CloseHDbase");
  Bind(handle, numberOfHashes, "GetNumberHVectors");
  Bind(handle, homologs, "GetHomologID");
  Bind(handle, checkRiFiles, "CheckRIFiles");
  Bind(handle, riByCas, "GetRIByCAS");
  Bind(handle, riByStructure, "GetRIByStructure");
  Bind(handle, pelunRef, "GetPelunRef");
  Bind(handle, freePelunRef, "FreePelunRef");
}

Library::~Library() {
  if (handle != nullptr) dlclose(handle);
}

std::vector<void*> Library::Exports() const {
  return {reinterpret_cast<void*>(numGroups), reinterpret_cast<void*>(calculate), reinterpret_cast<void*>(create),
          reinterpret_cast<void*>(add),       reinterpret_cast<void*>(close),     reinterpret_cast<void*>(numberOf),
          reinterpret_cast<void*>(byId),      reinterpret_cast<void*>(weights),   reinterpret_cast<void*>(search),
          reinterpret_cast<void*>(createHash), reinterpret_cast<void*>(addHash),
          reinterpret_cast<void*>(closeHash), reinterpret_cast<void*>(numberOfHashes),
          reinterpret_cast<void*>(homologs),  reinterpret_cast<void*>(checkRiFiles),
          reinterpret_cast<void*>(riByCas),   reinterpret_cast<void*>(riByStructure),
          reinterpret_cast<void*>(pelunRef),  reinterpret_cast<void*>(freePelunRef)};
}

Library& Lib() {
  static Library lib;
  return lib;
}

}  // namespace yarbel_test
