/*
 * Moves values between the program's types and the engine's fixed request fields. Text changes
 * code page on the way in and becomes UTF-8 again on the way out, with reads bounded by the size
 * of the field or buffer. For hits, AttachedHits lends an array, the engine fills it and
 * CopyEngineHits reads it. That copy must come before the AttachedHits object ends, since a
 * request without an array counts as having no hits.
 */
#include "tolvan/engine_client/engine_request_fields.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace tolvan {

void SetRequestText(EngineRequest& request, std::string_view utf8) {
  std::string bytes = platform::Utf8ToCp1252Lossy(utf8);
  // Cut after the conversion, when each character is one byte, so none is split. The field's last
  // byte stays zero.
  if (bytes.size() > kRequestTextMax) bytes.resize(kRequestTextMax);
  std::memset(request.text, 0, sizeof request.text);
  std::memcpy(request.text, bytes.data(), bytes.size());
}

bool SetRequestTextBytes(EngineRequest& request, std::string_view bytes) {
  if (bytes.size() > kRequestTextMax) return false;
  std::memset(request.text, 0, sizeof request.text);
  std::memcpy(request.text, bytes.data(), bytes.size());
  return true;
}

std::string RequestText(const EngineRequest& request) { return SlotText(request.text, sizeof request.text); }

std::optional<std::string> EnginePath(std::string_view utf8, size_t maxBytes) {
  std::optional<std::string> bytes = platform::Utf8ToCp1252(utf8);
  // A zero inside the path is refused as well: passed on as a C string, "a.msp\0b" would name
  // "a.msp".
  if (!bytes || bytes->size() > maxBytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  return bytes;
}

std::optional<std::string> TerminatedText(const char* buf, size_t size) {
  if (buf == nullptr) return std::nullopt;
  const void* end = std::memchr(buf, 0, size);
  if (end == nullptr) return std::nullopt;
  return platform::Cp1252ToUtf8(std::string_view(buf, static_cast<const char*>(end) - buf));
}

std::string SlotText(const char* slot, size_t slotSize) {
  if (slot == nullptr) return {};
  const void* end = std::memchr(slot, 0, slotSize);
  // A text that fills its slot has no zero after it and is read to the slot's end.
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - slot) : slotSize;
  return platform::Cp1252ToUtf8(std::string_view(slot, n));
}

void SelectOneLibrary(EngineRequest& request, int32_t position, uint8_t kind) {
  // Both tables are cleared whole, so nothing of an earlier, wider selection remains behind the
  // one entry.
  std::memset(request.selection.positions, 0, sizeof request.selection.positions);
  std::memset(request.selection.kinds, 0, sizeof request.selection.kinds);
  request.selection.positions[0] = position;
  request.selection.kinds[0] = kind;
  request.selection.count = 1;
}

int32_t CheckedHitCount(const EngineRequest& request) {
  if (request.hits == nullptr) return 0;
  // The capacity is raised to at least 0 first, because clamp needs its low bound not to exceed
  // the high one. With a capacity of 6000, a count of 7000 gives 6000 and -5 gives 0.
  return std::clamp(int32_t{request.hitCount}, 0, std::max(int32_t{request.hitCapacity}, 0));
}

void CopyEngineHits(const EngineRequest& request, std::vector<SpectrumLocator>& hits) {
  const int32_t n = CheckedHitCount(request);
  hits.reserve(hits.size() + n);
  for (int32_t i = 0; i < n; ++i) hits.push_back(LocatorFromHit(request.hits[i]));
}

AttachedHits::AttachedHits(EngineRequest& request, int32_t capacity)
    : request_(request), hits_(static_cast<size_t>(capacity), EngineHit{}) {
  request_.hits = hits_.data();
  request_.hitCapacity = capacity;
  request_.maxHits = capacity;
}

AttachedHits::~AttachedHits() {
  // Detaches only while the request still points at this array; one attached since by other code
  // is left alone.
  if (request_.hits == hits_.data()) {
    request_.hits = nullptr;
    request_.hitCapacity = 0;
  }
}

SpectrumLocator RequestSpectrumLocator(const EngineRequest& request) {
  SpectrumLocator locator;
  locator.id = request.spectrumId;
  locator.extra = request.spectrumExtra;
  locator.library = request.spectrumLibrary;
  return locator;
}

void SetRequestSpectrumLocator(EngineRequest& request, const SpectrumLocator& locator) {
  request.spectrumId = locator.id;
  request.spectrumExtra = locator.extra;
  request.spectrumLibrary = locator.library;
}

StructureLocator RequestStructureLocator(const EngineRequest& request) {
  // Initialised by place, so the values must follow the order of the members: id, source, index.
  return StructureLocator{request.structureId, request.structureSource, request.structureIndex};
}

void SetRequestStructureLocator(EngineRequest& request, const StructureLocator& locator) {
  request.structureId = locator.id;
  request.structureSource = locator.source;
  request.structureIndex = locator.index;
}

}  // namespace tolvan
