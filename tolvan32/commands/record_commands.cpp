// Services on a record the client holds: its comment split into fields, and its ion mode.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_spectrum_record.h"
#include "common/ri_column_label.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '-' || c == '.' || c == '$' || c == ':';
}

// Whether a "key=" begins at `at`.
bool KeyAt(std::string_view text, size_t at) {
  size_t i = at;
  while (i < text.size() && IsKeyChar(text[i])) ++i;
  return i > at && i < text.size() && text[i] == '=';
}

// One field without blanks at either end, and without the double quotes around its whole value.
std::string CleanField(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t' || field.back() == '\r')) field.remove_suffix(1);
  std::string out(field);
  const size_t eq = out.find('=');
  if (eq != std::string::npos && KeyAt(out, 0) && out.size() >= eq + 3 && out[eq + 1] == '"' && out.back() == '"' &&
      out.find('"', eq + 2) == out.size() - 1)
    out = out.substr(0, eq + 1) + out.substr(eq + 2, out.size() - eq - 3);
  return out;
}

// A comment is split into its fields: a field ends at a line break, or at a blank (outside
// double quotes) after which a "key=" begins; free text stays one field.
std::vector<std::string> SplitCommentFields(std::string_view text) {
  std::vector<std::string> fields;
  size_t start = 0;
  bool quoted = false;
  auto close = [&](size_t end) {
    std::string f = CleanField(text.substr(start, end - start));
    if (!f.empty()) fields.push_back(std::move(f));
    start = end + 1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (c == '\n') {
      quoted = false;
      close(i);
    } else if (!quoted && (c == ' ' || c == '\t') && KeyAt(text, i + 1)) {
      close(i);
    }
  }
  close(text.size());
  return fields;
}

std::string_view RecordText(const EngineSpectrumRecord& r) { return {r.text, strnlen(r.text, sizeof r.text)}; }

size_t BytesOf(const std::vector<std::string>& fields) {
  size_t n = 0;
  for (const auto& f : fields) n += f.size() + 1;
  return n;
}

}  // namespace

int32_t CmdSplitTextSize(EngineRequest& r) {
  if (r.record2 == nullptr) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record2;
  const auto fields = SplitCommentFields(RecordText(rec));
  rec.splitTextCount = static_cast<int32_t>(fields.size());
  rec.splitTextSize = static_cast<int32_t>(BytesOf(fields));
  return kEngineOk;
}

int32_t CmdSplitTextFill(EngineRequest& r) {
  if (r.record2 == nullptr) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record2;
  const auto fields = SplitCommentFields(RecordText(rec));
  const int32_t size = rec.splitTextSize;
  // The buffer the caller sized from command 80 must hold every field.
  if (rec.splitText == nullptr || size < 0 || static_cast<size_t>(size) < BytesOf(fields)) return kEngineBadArgument;
  char* to = rec.splitText;
  for (const auto& f : fields) {
    std::memcpy(to, f.c_str(), f.size() + 1);
    to += f.size() + 1;
  }
  rec.splitTextCount = static_cast<int32_t>(fields.size());
  return kEngineOk;
}

int32_t CmdGetRecordText(EngineRequest& r) {
  std::memset(r.text, 0, sizeof r.text);
  if (r.record == nullptr || r.option != 1) return kEngineBadArgument;
  const EngineSpectrumRecord& rec = *r.record;
  // The count nibble may say up to 15; the record holds three.
  const int count = std::min<int>(rec.riCountByte >> 4, kEngineMaxRiValues);
  std::string text;
  for (int i = 0; i < count; ++i) {
    const uint32_t word = rec.riValues[i];
    const uint32_t index = word & 0x3FFF, deviation = (word >> 14) & 0xFF, values = word >> 22;
    char line[96];
    if (rec.riColumns[i] == 'S' || (deviation == 0 && values == 0)) {
      std::snprintf(line, sizeof line, "%s%u", RiColumnLabel(rec.riColumns[i]), index);
    } else {
      std::snprintf(line, sizeof line, "%s%u +/- %u (%u values)", RiColumnLabel(rec.riColumns[i]), index, deviation,
                    values);
    }
    if (!text.empty()) text += '\n';
    text += line;
  }
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text - 1));
  return text.empty() ? kEngineNotFound : kEngineOk;
}

int32_t CmdGetIonMode(EngineRequest& r) {
  if (r.record == nullptr) return kEngineBadArgument;
  EngineSpectrumRecord& rec = *r.record;
  const int8_t mode = rec.ionMode, charge = rec.charge;
  const bool positive = mode == 'P', negative = mode == 'N';
  if ((positive && charge < 0) || (negative && charge > 0)) return kEngineBadArgument;  // they contradict
  if (positive || negative) return kEngineOk;
  if (charge == 0) return kEngineNotFound;  // nothing tells the polarity
  rec.ionMode = charge > 0 ? 'P' : 'N';
  return kEngineOk;
}

}  // namespace tolvan32
