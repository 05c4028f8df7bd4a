#pragma once
// Calling the engine's file commands the way the client does, with the status texts
// collected.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "platform/codepage.h"
#include "common/formats/record_conversion.h"

namespace tolvan32 {

class EngineSession {
 public:
  EngineSession() {
    Reset();
    std::strcpy(request.text, "8192");
    Call(ENGINE_OPEN);  // the engine's first command; its answer does not matter here
  }
  ~EngineSession() {
    Reset();
    Call(ENGINE_CLOSE);
  }

  void Reset() {
    std::memset(&request, 0, sizeof request);
    request.statusProc = &Collect;
    request.progressFrom = request.progressTo = kProgressNotSet;
  }
  int32_t Call(int32_t code) {
    request.code = code;
    Current() = &messages;
    return EngineCall(&request, code);
  }

  // Lists a file's items: (name, number) pairs from the temporary file.
  int32_t Scan(const std::filesystem::path& file, const std::filesystem::path& temp, std::string* listing) {
    Reset();
    source_ = platform::Utf8ToCp1252Lossy(file.string());
    target_ = platform::Utf8ToCp1252Lossy(temp.string());
    request.sourcePath = source_.c_str();
    request.targetPath = target_.c_str();
    const int32_t rc = Call(ENGINE_SCAN_IMPORT_FILE);
    if (listing) {
      std::FILE* f = std::fopen(temp.c_str(), "rb");
      listing->clear();
      if (f) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) listing->append(buf, n);
        std::fclose(f);
      }
    }
    return rc;
  }

  // Reads item `number` with the options already set in `request` (call Reset first).
  int32_t Read(const std::filesystem::path& file, int number, formats::OwnedEngineRecord& record) {
    source_ = platform::Utf8ToCp1252Lossy(file.string());
    request.sourcePath = source_.c_str();
    std::snprintf(request.text, sizeof request.text, "%d", number);
    record.Clear();
    request.record = &record.record;
    return Call(ENGINE_READ_IMPORT_ITEM);
  }

  int32_t Write(const std::filesystem::path& file, EngineSpectrumRecord& record, bool msp) {
    Reset();
    target_ = platform::Utf8ToCp1252Lossy(file.string());
    request.targetPath = target_.c_str();
    request.record = &record;
    return Call(msp ? ENGINE_WRITE_MSP : ENGINE_WRITE_JCAMP);
  }

  bool Said(const std::string& part) const {
    for (const auto& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  // The answer to the engine's cancel queries (false: go on).
  static bool& CancelAnswer() {
    static bool cancel = false;
    return cancel;
  }

  EngineRequest request;
  std::vector<std::string> messages;

 private:
  static std::vector<std::string>*& Current() {
    static std::vector<std::string>* current = nullptr;
    return current;
  }
  static void Collect(EngineStatus* status) {
    status->reply = 0;
    if (status->kind == kEngineStatusText && Current()) Current()->push_back(status->text);
    if (status->kind == kEngineStatusCancelQuery) status->reply = CancelAnswer() ? 1 : 0;
  }
  std::string source_, target_;
};

}  // namespace tolvan32
