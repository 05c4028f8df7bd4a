#pragma once
// A settings record's fields listed once, in one table, and the walks over that table that
// load and save the record in the profile and read and write its stream form.
//
// A row names a member, its profile key, the value a missing key reads as, the check a
// stored value must pass (a value outside its range reads as a fixed fallback, never the
// nearer bound), and the member's width and position on the stream. Rows are visited in
// table order for the profile (the order keys are written in) and by stream position for
// the stream. A row without a key is not in the profile; a row without a stream slot is
// not on the stream.
//
//   IntField(&R::m, "Key", def).Range(lo, hi, fallback).Stream(kInt32, 3)
//   FlagField(&R::m, "Key", def).Stream(kFlagByte, 4)       bool, stored 0/1
//   IntFlagField(&R::m, "Key", def)                          int32 read as a flag (0/1), written as is
//   RealField(&R::m, "Key", def).Stream(kReal64, 5)          "%g"
//   RealPairField(&R::m, "Key", def1, def2).Range(lo, hi, fallback)   "%g %g", each checked; profile only
//   IntArrayField(&R::a, "Key")                              std::array<int32_t, N>: a count, then the numbers; profile only
//   ColumnOrderField(&R::v, "Key")                           a list's column order, or the default; profile only
//   TextField(&R::m, "Key", "").LineBreaksAs("\t").Stream(kString, 6)
//   CharField(&R::m).Stream(kWideChar, 7)                    stream only
//   ListField(&R::v, "Num Key", "Key", 10)                   a count and Key0, Key1, ...
//   SubRecord(&R::sub, kSubFields, "Name")                   the sub-record's table, "{}" in its keys becomes Name
//   PartRecord<Load, Save, Write, Read>(&R::part)            a sub-record through its own functions
//   .In("Section")                                           a row stored outside the record's section
//
// A range bound may be a function of the record; such a range is checked after every row
// has been read, so it sees the other fields as loaded. FirstFault() checks a table at
// compile time: every key once in its section (without case, as the profile compares
// them; a part's keys are its own functions' business), stream kinds that fit their
// members' types, stream positions 0..n-1 each once.
// Each record states static_assert(IsWellFormed(kFields)) beside its table.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/profile.h"
#include "tolvan/base/binary_stream.h"
#include "tolvan/base/profile_values.h"

namespace tolvan {

namespace record_fields {

// --- stream forms

enum class StreamKind : uint8_t {
  kNone,
  kInt32,         // 4 bytes
  kFlagByte,      // a flag as 1 byte, 0 or 1; any nonzero byte reads as set
  kFlagInt32,     // a flag as 4 bytes
  kReal64,        // an 8-byte IEEE double
  kWideChar,      // a UTF-16 unit as 2 bytes
  kString,        // int32 byte count and the bytes (the thread flavour of binary_stream.h)
  kStringArray,   // int32 count and the strings
  kRecordVector,  // int32 count and the records, each by its own table
  kRecord,        // a sub-record's own stream form
};
using enum StreamKind;

struct StreamSlot {
  StreamKind kind = kNone;
  int position = -1;
};

// Where a row is stored: the record's section, and the name that replaces "{}" in the keys
// of a sub-record stored more than once in one section.
struct Place {
  std::string_view section;
  std::string_view name;

  std::string Key(std::string_view pattern) const {
    const size_t at = pattern.find("{}");
    if (at == std::string_view::npos) return std::string(pattern);
    return std::string(pattern.substr(0, at)) + std::string(name) + std::string(pattern.substr(at + 2));
  }
  Place For(std::string_view rowSection) const { return rowSection.empty() ? *this : Place{rowSection, name}; }
};

// The parts every row has: an own section (empty: the record's) and a stream slot.
template <class Row>
struct RowBase {
  std::string_view section;
  StreamSlot stream;

  constexpr Row In(std::string_view rowSection) const {
    Row row = static_cast<const Row&>(*this);
    row.section = rowSection;
    return row;
  }
  constexpr Row Stream(StreamKind kind, int position) const {
    Row row = static_cast<const Row&>(*this);
    row.stream = {kind, position};
    return row;
  }
  // Rows without a range have nothing to check once the record is read.
  template <class R>
  void CheckAfterLoad(R&) const {}
};

// A range bound: a constant, or a function of the record as loaded.
template <class R>
struct Bound {
  int32_t value = 0;
  int32_t (*of)(const R&) = nullptr;

  constexpr Bound(int32_t constant) : value(constant) {}
  constexpr Bound(int32_t (*function)(const R&)) : of(function) {}
  int32_t At(const R& record) const { return of != nullptr ? of(record) : value; }
};

template <class R>
struct IntRange {
  bool on = false;
  Bound<R> lo = 0;
  Bound<R> hi = 0;
  int32_t fallback = 0;

  constexpr bool DependsOnRecord() const { return lo.of != nullptr || hi.of != nullptr; }
};

// --- scalar rows

template <class R>
struct IntRow : RowBase<IntRow<R>> {
  int32_t R::*member;
  std::string_view key;
  int32_t def = 0;
  bool storedAsFlag = false;  // read as 0 or 1, written as it is
  IntRange<R> range;

  static constexpr bool Fits(StreamKind kind) { return kind == kInt32; }

  constexpr IntRow Range(Bound<R> lo, Bound<R> hi, int32_t fallback) const {
    IntRow row = *this;
    row.range = {true, lo, hi, fallback};
    return row;
  }
  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    const std::string k = place.Key(key);
    if (storedAsFlag) {
      r.*member = ReadProfileFlag(p, place.section, k, def != 0) ? 1 : 0;
    } else if (range.on && !range.DependsOnRecord()) {
      r.*member = ReadProfileIntChecked(p, place.section, k, def, range.lo.value, range.hi.value, range.fallback);
    } else {
      r.*member = p.GetInt(place.section, k, def);
    }
  }
  void CheckAfterLoad(R& r) const {
    if (!range.on || !range.DependsOnRecord()) return;
    const int32_t value = r.*member;
    if (value < range.lo.At(r) || value > range.hi.At(r)) r.*member = range.fallback;
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return p.WriteInt(place.section, place.Key(key), r.*member);
  }
  void Write(const R& r, OutStream& out) const { out.WriteInt32(r.*member); }
  void Read(R& r, InStream& in) const { in.ReadInt32(r.*member); }
};

template <class R>
struct FlagRow : RowBase<FlagRow<R>> {
  bool R::*member;
  std::string_view key;
  bool def = false;

  static constexpr bool Fits(StreamKind kind) { return kind == kFlagByte || kind == kFlagInt32; }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    r.*member = ReadProfileFlag(p, place.section, place.Key(key), def);
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return WriteProfileFlag(p, place.section, place.Key(key), r.*member);
  }
  void Write(const R& r, OutStream& out) const {
    if (this->stream.kind == kFlagByte) {
      out.WriteByte(r.*member ? 1 : 0);
    } else {
      out.WriteInt32(r.*member ? 1 : 0);
    }
  }
  void Read(R& r, InStream& in) const {
    if (this->stream.kind == kFlagByte) {
      uint8_t byte = 0;
      if (in.ReadByte(byte)) r.*member = byte != 0;
    } else {
      int32_t value = 0;
      if (in.ReadInt32(value)) r.*member = value != 0;
    }
  }
};

template <class R>
struct RealRow : RowBase<RealRow<R>> {
  double R::*member;
  std::string_view key;
  double def = 0;
  bool checked = false;
  double lo = 0;
  double hi = 0;
  double fallback = 0;

  static constexpr bool Fits(StreamKind kind) { return kind == kReal64; }

  constexpr RealRow Range(double low, double high, double fallbackValue) const {
    RealRow row = *this;
    row.checked = true;
    row.lo = low;
    row.hi = high;
    row.fallback = fallbackValue;
    return row;
  }
  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    const std::string k = place.Key(key);
    r.*member = checked ? ReadProfileRealChecked(p, place.section, k, def, lo, hi, fallback)
                        : ReadProfileReal(p, place.section, k, def);
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return WriteProfileReal(p, place.section, place.Key(key), r.*member);
  }
  void Write(const R& r, OutStream& out) const { out.WriteDouble(r.*member); }
  void Read(R& r, InStream& in) const { in.ReadDouble(r.*member); }
};

template <class R>
struct TextRow : RowBase<TextRow<R>> {
  std::string R::*member;
  std::string_view key;
  std::string_view def;
  std::string_view storedLineBreak;                 // empty: the text is stored as it is
  bool (*valid)(std::string_view text) = nullptr;  // a refused stored text reads as `def`

  static constexpr bool Fits(StreamKind kind) { return kind == kString; }

  // Multi-line texts are stored on one line with `separator` for each line break.
  constexpr TextRow LineBreaksAs(std::string_view separator) const {
    TextRow row = *this;
    row.storedLineBreak = separator;
    return row;
  }
  constexpr TextRow Valid(bool (*accepts)(std::string_view)) const {
    TextRow row = *this;
    row.valid = accepts;
    return row;
  }
  void Load(R& r, const platform::Profile& p, const Place& at) const;
  bool Save(const R& r, platform::Profile& p, const Place& at) const;
  void Write(const R& r, OutStream& out) const { WriteStreamString(out, r.*member); }
  void Read(R& r, InStream& in) const { ReadStreamString(in, r.*member); }
};

// A multi-line text stored on one line: each line break ("\r\n" or "\n") becomes `lineBreak`,
// and back to "\n".
std::string StoredText(std::string_view text, std::string_view lineBreak);
std::string LoadedText(std::string_view stored, std::string_view lineBreak);

template <class R>
void TextRow<R>::Load(R& r, const platform::Profile& p, const Place& at) const {
  const Place place = at.For(this->section);
  std::string text = p.GetString(place.section, place.Key(key), def);
  if (!storedLineBreak.empty()) text = LoadedText(text, storedLineBreak);
  if (valid != nullptr && !valid(text)) text = def;
  r.*member = std::move(text);
}

template <class R>
bool TextRow<R>::Save(const R& r, platform::Profile& p, const Place& at) const {
  const Place place = at.For(this->section);
  const std::string& text = r.*member;
  return p.WriteString(place.section, place.Key(key), storedLineBreak.empty() ? text : StoredText(text, storedLineBreak));
}

// Two reals stored in one text ("%g %g"); profile only.
template <class R>
struct RealPairRow : RowBase<RealPairRow<R>> {
  std::pair<double, double> R::*member;
  std::string_view key;
  double first = 0;  // the default
  double second = 0;
  bool checked = false;
  double lo = 0;
  double hi = 0;
  double fallback = 0;

  static constexpr bool Fits(StreamKind) { return false; }

  // Each of the two values on its own: one outside lo..hi reads as `fallbackValue`.
  constexpr RealPairRow Range(double low, double high, double fallbackValue) const {
    RealPairRow row = *this;
    row.checked = true;
    row.lo = low;
    row.hi = high;
    row.fallback = fallbackValue;
    return row;
  }
  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    std::pair<double, double> pair = ReadProfileRealPair(p, place.section, place.Key(key), {first, second});
    if (checked) {
      const auto check = [this](double value) { return value >= lo && value <= hi ? value : fallback; };
      pair = {check(pair.first), check(pair.second)};
    }
    r.*member = pair;
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return WriteProfileRealPair(p, place.section, place.Key(key), r.*member);
  }
  void Write(const R&, OutStream&) const {}
  void Read(R&, InStream&) const {}
};

// Whole numbers in one text: the count, then the numbers (ReadProfileIntList); a missing
// number reads as 0. Profile only.
template <class R, size_t N>
struct IntArrayRow : RowBase<IntArrayRow<R, N>> {
  std::array<int32_t, N> R::*member;
  std::string_view key;

  static constexpr bool Fits(StreamKind) { return false; }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    ReadProfileIntList(p, place.section, place.Key(key), r.*member);
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return WriteProfileIntList(p, place.section, place.Key(key), r.*member);
  }
  void Write(const R&, OutStream&) const {}
  void Read(R&, InStream&) const {}
};

// A list's column order (ReadColumnOrder: a stored order that is not a whole permutation
// reads as the default). Profile only.
template <class R>
struct ColumnOrderRow : RowBase<ColumnOrderRow<R>> {
  std::vector<int32_t> R::*member;
  std::string_view key;

  static constexpr bool Fits(StreamKind) { return false; }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    ReadColumnOrder(p, place.section, place.Key(key), r.*member);
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    return WriteColumnOrder(p, place.section, place.Key(key), r.*member);
  }
  void Write(const R&, OutStream&) const {}
  void Read(R&, InStream&) const {}
};

// A UTF-16 unit (a kind letter, a comparison) on the stream only.
template <class R>
struct CharRow : RowBase<CharRow<R>> {
  char16_t R::*member;
  std::string_view key;  // always empty: a character is stored inside its record's text

  static constexpr bool Fits(StreamKind kind) { return kind == kWideChar; }
  void Load(R&, const platform::Profile&, const Place&) const {}
  bool Save(const R&, platform::Profile&, const Place&) const { return true; }
  void Write(const R& r, OutStream& out) const { out.WriteInt16(static_cast<int16_t>(r.*member)); }
  void Read(R& r, InStream& in) const {
    int16_t unit = 0;
    if (in.ReadInt16(unit)) r.*member = static_cast<char16_t>(unit);
  }
};

// --- tables

template <class R, class... Rows>
struct Table {
  std::tuple<Rows...> rows;

  template <class Visit>
  constexpr void ForEach(Visit&& visit) const {
    std::apply([&](const auto&... row) { (visit(row), ...); }, rows);
  }
};

template <class R, class... Rows>
constexpr Table<R, Rows...> Fields(Rows... rows) {
  return Table<R, Rows...>{std::tuple<Rows...>(rows...)};
}

template <class R, class... Rows>
void LoadFieldsAt(const Table<R, Rows...>& table, R& r, const platform::Profile& p, const Place& at) {
  table.ForEach([&](const auto& row) { row.Load(r, p, at); });
  table.ForEach([&](const auto& row) { row.CheckAfterLoad(r); });
}

template <class R, class... Rows>
bool SaveFieldsAt(const Table<R, Rows...>& table, const R& r, platform::Profile& p, const Place& at) {
  bool ok = true;
  table.ForEach([&](const auto& row) { ok = row.Save(r, p, at) && ok; });
  return ok;
}

// Fills every row of `r` from `section`; missing keys give the rows' defaults.
template <class R, class... Rows>
void LoadFields(const Table<R, Rows...>& table, R& r, const platform::Profile& p, std::string_view section) {
  LoadFieldsAt(table, r, p, Place{section, {}});
}

// Writes every row, going on after a failed write; false when some write failed.
template <class R, class... Rows>
bool SaveFields(const Table<R, Rows...>& table, const R& r, platform::Profile& p, std::string_view section) {
  return SaveFieldsAt(table, r, p, Place{section, {}});
}

template <class R, class... Rows>
constexpr int StreamFieldCount(const Table<R, Rows...>& table) {
  int count = 0;
  table.ForEach([&](const auto& row) { count += row.stream.kind != kNone ? 1 : 0; });
  return count;
}

template <class R, class... Rows>
void WriteFields(const Table<R, Rows...>& table, const R& r, OutStream& out) {
  const int count = StreamFieldCount(table);
  for (int position = 0; position < count; ++position) {
    table.ForEach([&](const auto& row) {
      if (row.stream.kind != kNone && row.stream.position == position) row.Write(r, out);
    });
  }
}

// Nothing happens on a failed stream; a short stream leaves the fields read so far filled
// and the others as they were.
template <class R, class... Rows>
void ReadFields(const Table<R, Rows...>& table, R& r, InStream& in) {
  if (!in.good()) return;
  const int count = StreamFieldCount(table);
  for (int position = 0; position < count; ++position) {
    table.ForEach([&](const auto& row) {
      if (row.stream.kind != kNone && row.stream.position == position) row.Read(r, in);
    });
  }
}

// --- lists, sub-records and parts

// A list kept as a count key and one key per item (prefix and index), at most `max` items.
// A stored count outside 0..max loads no item; an item text the parser refuses is dropped.
// On the stream a string list is a string array, a record list a record vector (each item
// by `itemFields`, `itemMinBytes` the fewest bytes an item takes); a list read from a
// stream keeps its first `max` items.
template <class R, class Item, class ItemTable = void>
struct ListRow : RowBase<ListRow<R, Item, ItemTable>> {
  std::vector<Item> R::*member;
  std::string_view countKey;
  std::string_view itemKey;
  int32_t max = 0;
  bool (*parse)(std::string_view text, Item& item) = nullptr;  // strings: none, kept as stored
  std::string (*format)(const Item& item) = nullptr;
  // Set with the texts: a function's address cannot be compared in a constant expression
  // when null-pointer checks are kept (as the sanitizers keep them).
  bool hasTexts = false;
  bool writeEverySlot = false;  // empty texts for the slots after the last item
  const ItemTable* itemFields = nullptr;
  size_t itemMinBytes = 1;

  static constexpr bool Fits(StreamKind kind) {
    if constexpr (std::is_same_v<Item, std::string>) {
      return kind == kStringArray;
    } else {
      return kind == kRecordVector && !std::is_void_v<ItemTable>;  // items need their own table
    }
  }

  // A record list kept in the profile needs the texts of its items.
  constexpr bool Complete() const {
    return std::is_same_v<Item, std::string> || countKey.empty() || hasTexts;
  }
  constexpr ListRow Texts(bool (*parseText)(std::string_view, Item&), std::string (*formatText)(const Item&)) const {
    ListRow row = *this;
    row.parse = parseText;
    row.format = formatText;
    row.hasTexts = true;
    return row;
  }
  constexpr ListRow EverySlotWritten() const {
    ListRow row = *this;
    row.writeEverySlot = true;
    return row;
  }
  template <class Fields>
  constexpr ListRow<R, Item, Fields> Stream(StreamKind kind, int position, const Fields& fields, size_t minBytes) const {
    ListRow<R, Item, Fields> row{{this->section, {kind, position}}, member, countKey, itemKey, max, parse, format,
                                 hasTexts, writeEverySlot, &fields, minBytes};
    return row;
  }
  using RowBase<ListRow>::Stream;

  static std::string ItemKey(std::string_view prefix, size_t index) { return std::string(prefix) + std::to_string(index); }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    const int32_t count = ReadProfileIntChecked(p, place.section, place.Key(countKey), 0, 0, max, 0);
    std::vector<Item>& items = r.*member;
    items.clear();
    for (int32_t i = 0; i < count; ++i) {
      std::string text = p.GetString(place.section, ItemKey(place.Key(itemKey), static_cast<size_t>(i)), "");
      if constexpr (std::is_same_v<Item, std::string>) {
        items.push_back(std::move(text));
      } else {
        Item item{};
        if (parse(text, item)) items.push_back(std::move(item));
      }
    }
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const Place place = at.For(this->section);
    const std::vector<Item>& items = r.*member;
    // More items than the profile keeps are not written, so the count always reads back.
    const size_t count = std::min<size_t>(items.size(), static_cast<size_t>(max));
    bool ok = p.WriteInt(place.section, place.Key(countKey), static_cast<int32_t>(count));
    const size_t slotCount = writeEverySlot ? static_cast<size_t>(max) : count;
    for (size_t i = 0; i < slotCount; ++i) {
      std::string text;
      if (i < count) {
        if constexpr (std::is_same_v<Item, std::string>) {
          text = items[i];
        } else {
          text = format(items[i]);
        }
      }
      ok = p.WriteString(place.section, ItemKey(place.Key(itemKey), i), text) && ok;
    }
    return ok;
  }
  void Write(const R& r, OutStream& out) const {
    if constexpr (std::is_same_v<Item, std::string>) {
      WriteStreamStringArray(out, r.*member);
    } else if constexpr (!std::is_void_v<ItemTable>) {
      WriteRecordVector(out, r.*member, [this](OutStream& o, const Item& item) { WriteFields(*itemFields, item, o); });
    }
  }
  void Read(R& r, InStream& in) const {
    std::vector<Item>& items = r.*member;
    if constexpr (std::is_same_v<Item, std::string>) {
      ReadStreamStringArray(in, items);
    } else if constexpr (!std::is_void_v<ItemTable>) {
      ReadRecordVector(in, items, [this](InStream& i, Item& item) { ReadFields(*itemFields, item, i); }, itemMinBytes);
    }
    // Files from other writers may hold longer lists than any list the program keeps.
    if (items.size() > static_cast<size_t>(max)) items.resize(static_cast<size_t>(max));
  }
};

// A sub-record by its own table, stored in the same section (or its own, with In()); "{}"
// in its keys becomes `name`.
template <class R, class Sub, class SubTable>
struct SubRow : RowBase<SubRow<R, Sub, SubTable>> {
  Sub R::*member;
  const SubTable* fields;
  std::string_view name;

  static constexpr bool Fits(StreamKind kind) { return kind == kRecord; }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    LoadFieldsAt(*fields, r.*member, p, Place{at.For(this->section).section, name});
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    return SaveFieldsAt(*fields, r.*member, p, Place{at.For(this->section).section, name});
  }
  void Write(const R& r, OutStream& out) const { WriteFields(*fields, r.*member, out); }
  void Read(R& r, InStream& in) const { ReadFields(*fields, r.*member, in); }
};

// A sub-record through its own load, save, write and read functions (which keep its hooks).
// Load and Save may take the section (before or after the record, or as a member function's
// last argument) or know their own; Write and Read may be nullptr.
template <class R, class Part, auto LoadFn, auto SaveFn, auto WriteFn, auto ReadFn>
struct PartRow : RowBase<PartRow<R, Part, LoadFn, SaveFn, WriteFn, ReadFn>> {
  Part R::*member;

  static constexpr bool Fits(StreamKind kind) {
    return kind == kRecord && !std::is_null_pointer_v<decltype(WriteFn)> && !std::is_null_pointer_v<decltype(ReadFn)>;
  }

  void Load(R& r, const platform::Profile& p, const Place& at) const {
    const std::string_view partSection = at.For(this->section).section;
    Part& part = r.*member;
    if constexpr (std::is_invocable_v<decltype(LoadFn), std::string_view, Part&, const platform::Profile&>) {
      std::invoke(LoadFn, partSection, part, p);
    } else if constexpr (std::is_invocable_v<decltype(LoadFn), Part&, const platform::Profile&, std::string_view>) {
      std::invoke(LoadFn, part, p, partSection);
    } else {
      std::invoke(LoadFn, part, p);
    }
  }
  bool Save(const R& r, platform::Profile& p, const Place& at) const {
    const std::string_view partSection = at.For(this->section).section;
    const Part& part = r.*member;
    if constexpr (std::is_invocable_v<decltype(SaveFn), const Part&, std::string_view, platform::Profile&>) {
      return std::invoke(SaveFn, part, partSection, p);
    } else if constexpr (std::is_invocable_v<decltype(SaveFn), const Part&, platform::Profile&, std::string_view>) {
      return std::invoke(SaveFn, part, p, partSection);
    } else {
      return std::invoke(SaveFn, part, p);
    }
  }
  void Write(const R& r, OutStream& out) const {
    if constexpr (!std::is_null_pointer_v<decltype(WriteFn)>) WriteFn(r.*member, out);
  }
  void Read(R& r, InStream& in) const {
    if constexpr (!std::is_null_pointer_v<decltype(ReadFn)>) ReadFn(r.*member, in);
  }
};

// --- row makers

template <class R>
constexpr IntRow<R> IntField(int32_t R::*member, std::string_view key = {}, int32_t def = 0) {
  IntRow<R> row{};
  row.member = member;
  row.key = key;
  row.def = def;
  return row;
}

template <class R>
constexpr IntRow<R> IntFlagField(int32_t R::*member, std::string_view key, bool def) {
  IntRow<R> row = IntField(member, key, def ? 1 : 0);
  row.storedAsFlag = true;
  return row;
}

template <class R>
constexpr FlagRow<R> FlagField(bool R::*member, std::string_view key = {}, bool def = false) {
  FlagRow<R> row{};
  row.member = member;
  row.key = key;
  row.def = def;
  return row;
}

template <class R>
constexpr RealRow<R> RealField(double R::*member, std::string_view key = {}, double def = 0) {
  RealRow<R> row{};
  row.member = member;
  row.key = key;
  row.def = def;
  return row;
}

template <class R>
constexpr RealPairRow<R> RealPairField(std::pair<double, double> R::*member, std::string_view key, double first,
                                       double second) {
  RealPairRow<R> row{};
  row.member = member;
  row.key = key;
  row.first = first;
  row.second = second;
  return row;
}

template <class R>
constexpr TextRow<R> TextField(std::string R::*member, std::string_view key = {}, std::string_view def = {}) {
  TextRow<R> row{};
  row.member = member;
  row.key = key;
  row.def = def;
  return row;
}

template <class R, size_t N>
constexpr IntArrayRow<R, N> IntArrayField(std::array<int32_t, N> R::*member, std::string_view key) {
  IntArrayRow<R, N> row{};
  row.member = member;
  row.key = key;
  return row;
}

template <class R>
constexpr ColumnOrderRow<R> ColumnOrderField(std::vector<int32_t> R::*member, std::string_view key) {
  ColumnOrderRow<R> row{};
  row.member = member;
  row.key = key;
  return row;
}

template <class R>
constexpr CharRow<R> CharField(char16_t R::*member) {
  CharRow<R> row{};
  row.member = member;
  return row;
}

template <class R, class Item>
constexpr ListRow<R, Item> ListField(std::vector<Item> R::*member, std::string_view countKey, std::string_view itemKey,
                                     int32_t max) {
  ListRow<R, Item> row{};
  row.member = member;
  row.countKey = countKey;
  row.itemKey = itemKey;
  row.max = max;
  return row;
}

template <class R, class Sub, class SubTable>
constexpr SubRow<R, Sub, SubTable> SubRecord(Sub R::*member, const SubTable& fields, std::string_view name = {}) {
  SubRow<R, Sub, SubTable> row{};
  row.member = member;
  row.fields = &fields;
  row.name = name;
  return row;
}

template <auto LoadFn, auto SaveFn, auto WriteFn = nullptr, auto ReadFn = nullptr, class R, class Part>
constexpr PartRow<R, Part, LoadFn, SaveFn, WriteFn, ReadFn> PartRecord(Part R::*member) {
  PartRow<R, Part, LoadFn, SaveFn, WriteFn, ReadFn> row{};
  row.member = member;
  return row;
}

// --- compile-time checks

enum class TableFault {
  kNone,
  kDuplicateKey,        // two rows store under one key of one section
  kStreamKindMismatch,  // a stream kind that does not fit the member's type
  kStreamPosition,      // stream positions are not 0..n-1, each once
  kIncompleteRow,       // a row lacks what its kind needs (a record list its item texts)
};

namespace detail {

// A key as stored: section (empty: the record's), a pattern whose "{}" becomes the name,
// and for list items any index appended.
struct KeyRef {
  std::string_view section;
  std::string_view pattern;
  std::string_view name;
  bool indexed = false;  // a list's item keys: the pattern followed by 0..count-1
};

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The key with its name filled in, as characters one by one.
struct Expanded {
  std::string_view head;
  std::string_view name;
  std::string_view tail;

  constexpr explicit Expanded(const KeyRef& key) : head(key.pattern) {
    const size_t at = key.pattern.find("{}");
    if (at != std::string_view::npos) {
      head = key.pattern.substr(0, at);
      name = key.name;
      tail = key.pattern.substr(at + 2);
    }
  }
  constexpr size_t size() const { return head.size() + name.size() + tail.size(); }
  constexpr char operator[](size_t i) const {
    if (i < head.size()) return head[i];
    i -= head.size();
    return i < name.size() ? name[i] : tail[i - name.size()];
  }
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a plain key equals the item key prefix followed by digits (or, both indexed, the
// prefixes are the same).
constexpr bool Collide(const KeyRef& a, const KeyRef& b) {
  if (!SameText(a.section, b.section)) return false;
  const Expanded x(a);
  const Expanded y(b);
  if (a.indexed == b.indexed) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (Lower(x[i]) != Lower(y[i])) return false;
    }
    return true;
  }
  const Expanded& prefix = a.indexed ? x : y;
  const Expanded& plain = a.indexed ? y : x;
  if (plain.size() <= prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(prefix[i]) != Lower(plain[i])) return false;
  }
  for (size_t i = prefix.size(); i < plain.size(); ++i) {
    if (!IsDigit(plain[i])) return false;
  }
  return true;
}

template <class Visit, class R, class... Rows>
constexpr void ForEachKey(const Table<R, Rows...>& table, std::string_view section, std::string_view name, Visit& visit);

template <class Visit, class Row>
constexpr void RowKeys(const Row& row, std::string_view section, std::string_view name, Visit& visit) {
  const std::string_view rowSection = row.section.empty() ? section : row.section;
  if constexpr (requires { row.countKey; }) {
    visit(KeyRef{rowSection, row.countKey, name, false});
    visit(KeyRef{rowSection, row.itemKey, name, true});
  } else if constexpr (requires { row.fields; }) {
    ForEachKey(*row.fields, rowSection, row.name, visit);
  } else if constexpr (requires { row.key; }) {
    if (!row.key.empty()) visit(KeyRef{rowSection, row.key, name, false});
  }
}

template <class Visit, class R, class... Rows>
constexpr void ForEachKey(const Table<R, Rows...>& table, std::string_view section, std::string_view name, Visit& visit) {
  table.ForEach([&](const auto& row) { RowKeys(row, section, name, visit); });
}

}  // namespace detail

template <class R, class... Rows>
constexpr TableFault FirstFault(const Table<R, Rows...>& table) {
  bool kindsFit = true;
  table.ForEach([&](const auto& row) {
    if (row.stream.kind != kNone && !row.Fits(row.stream.kind)) kindsFit = false;
  });
  if (!kindsFit) return TableFault::kStreamKindMismatch;

  bool complete = true;
  table.ForEach([&](const auto& row) {
    if constexpr (requires { row.Complete(); }) complete = complete && row.Complete();
  });
  if (!complete) return TableFault::kIncompleteRow;

  const int count = StreamFieldCount(table);
  for (int position = 0; position < count; ++position) {
    int holders = 0;
    table.ForEach([&](const auto& row) { holders += row.stream.kind != kNone && row.stream.position == position ? 1 : 0; });
    if (holders != 1) return TableFault::kStreamPosition;
  }

  bool duplicate = false;
  int outer = 0;
  auto eachFirst = [&](const detail::KeyRef& a) {
    int inner = 0;
    auto eachSecond = [&](const detail::KeyRef& b) {
      if (inner++ > outer && detail::Collide(a, b)) duplicate = true;
    };
    detail::ForEachKey(table, std::string_view{}, std::string_view{}, eachSecond);
    ++outer;
  };
  detail::ForEachKey(table, std::string_view{}, std::string_view{}, eachFirst);
  return duplicate ? TableFault::kDuplicateKey : TableFault::kNone;
}

template <class R, class... Rows>
constexpr bool IsWellFormed(const Table<R, Rows...>& table) {
  return FirstFault(table) == TableFault::kNone;
}

}  // namespace record_fields

}  // namespace tolvan
