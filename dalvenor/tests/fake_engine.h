#pragma once
// An engine stand-in for the builder's tests: libraries as maps of identifiers to structure
// records (real ones, from MassBank's SD file), the registrations it was sent, and faults
// on request. It checks that each command comes with the fields the builder must set.

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/structure_record.h"
#include "dalvenor/database_build.h"

namespace dalvenor_test {

struct FakeLibrary {
  std::map<int32_t, std::optional<StructureRecord>> records;  // nullopt: a spectrum without a structure
  std::set<int32_t> unpreparable;                             // command 71 fails for these
  bool registrable = true;
  bool idRangeFails = false;  // commands 69 and 70 fail
};

class FakeEngine {
 public:
  std::map<std::string, FakeLibrary> libraries;   // by folder
  std::vector<std::string> registrations;         // each as its path list, "\r" shown as "|"
  bool failTwoLibraryRegistration = false;

  dalvenor::EngineFunction Function() {
    return [this](EngineRequest& r, int32_t code) { return Call(r, code); };
  }

 private:
  int32_t Call(EngineRequest& r, int32_t code) {
    if (r.code != code || r.statusProc != nullptr) return -100;
    switch (code) {
      case ENGINE_REGISTER_LIBRARIES: return Register(r);
      case ENGINE_COUNT_SPECTRA:
      case ENGINE_GET_FIRST_ID:
      case ENGINE_GET_LAST_ID: {
        if (r.intOut == nullptr || first_ == nullptr) return -1;
        if (code == ENGINE_COUNT_SPECTRA) {
          *r.intOut = static_cast<int32_t>(first_->records.size());
          return 0;
        }
        if (first_->records.empty() || first_->idRangeFails) return -1;
        if (code == ENGINE_GET_FIRST_ID) *r.intOut = first_->records.begin()->first;
        if (code == ENGINE_GET_LAST_ID) *r.intOut = first_->records.rbegin()->first;
        return 0;
      }
      case ENGINE_SELECT_RECORD: {
        current_ = 0;
        if (first_ == nullptr) return -1;
        const int32_t id = std::atoi(r.text);
        if (std::to_string(id) != r.text || first_->records.count(id) == 0) return -1;
        current_ = id;
        return 0;
      }
      case ENGINE_READ_STRUCTURE: {
        if (r.text[0] != 0 || r.structure == nullptr || current_ == 0) return -1;
        const auto& s = first_->records.at(current_);
        if (!s) return -1;
        *r.structure = *s;
        return 0;
      }
      case ENGINE_PROCESS_STRUCTURE:
        if (r.option != 6 || r.structure == nullptr) return -1;
        return first_->unpreparable.count(current_) ? -1 : 0;
      default: return -2;
    }
  }

  int32_t Register(EngineRequest& r) {
    first_ = nullptr;
    current_ = 0;
    const LibrarySelection& s = r.selection;
    if (s.paths == nullptr || s.extra == nullptr || s.count < 1 || s.count > 2) return -1;
    std::vector<std::string> folders;
    std::string list = s.paths, shown;
    for (size_t at = 0; at < list.size();) {
      const size_t end = list.find('\r', at);
      if (end == std::string::npos) return -1;  // every folder ends with a carriage return
      folders.push_back(list.substr(at, end - at));
      shown += folders.back() + "|";
      at = end + 1;
    }
    registrations.push_back(shown);
    if (static_cast<int>(folders.size()) != s.count || folders[0] != s.extra) return -1;
    if (s.positions[0] != 0 || s.kinds[0] != 2) return -1;
    if (s.count == 2 && (s.positions[1] != 1 || s.kinds[1] != 1 || failTwoLibraryRegistration)) return -1;
    for (const std::string& f : folders) {
      if (libraries.count(f) == 0 || !libraries[f].registrable) return -1;
    }
    first_ = &libraries[folders[0]];
    return 0;
  }

  FakeLibrary* first_ = nullptr;
  int32_t current_ = 0;
};

}  // namespace dalvenor_test
