/*
 * Turns requests and replies into length-prefixed CBOR frames and back. Encoding builds a map,
 * converts the carried value recursively through ToCbor and lets Frame put the length in front. On
 * the way in, FrameReader cuts the byte stream into bodies, ReadMap parses one body into a map,
 * and DecodeRequest or DecodeReply checks its fields, with FromCbor rebuilding the value. The
 * decoders return nothing on a failed check and leave the reason in the caller's error string. The
 * only state kept between calls is FrameReader's buffer and its failure flag.
 */
#include "common/automation/automation_codec.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

namespace automation {
namespace {

// Bytes per element in a packed numeric array. Zero marks a type that is not packed; UnpackNumbers
// divides by this width, so its caller must check the type with IsNumericType first.
int NumberWidth(uint16_t type) {
  switch (type) {
    case kVtI2: return 2;
    case kVtI4: return 4;
    case kVtR4: return 4;
    case kVtR8: return 8;
    default: return 0;
  }
}

// An integer element as its width holds it; values a sender put out of range saturate.
template <typename T>
T Saturated(double v) {
  // NaN is the one value unequal to itself. It passes through std::clamp unchanged and has no
  // integer form, so it becomes 0 here. Other values are clamped, then cut toward zero: as
  // int16_t, 70000 gives 32767 and -2.9 gives -2.
  if (!(v == v)) return 0;
  return static_cast<T>(std::clamp<double>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Lays the elements end to end in little-endian order, with no count or type of its own: the
// receiver takes both from "vt" and "dims". Three kVtI2 numbers give 6 bytes. The buffer starts
// uninitialized, so the loop has to write exactly `width` bytes per element.
QByteArray PackNumbers(uint16_t type, const std::vector<double>& numbers) {
  const int width = NumberWidth(type);
  QByteArray out(static_cast<qsizetype>(numbers.size()) * width, Qt::Uninitialized);
  char* p = out.data();
  for (double v : numbers) {
    switch (type) {
      case kVtI2: qToLittleEndian<int16_t>(Saturated<int16_t>(v), p); break;
      case kVtI4: qToLittleEndian<int32_t>(Saturated<int32_t>(v), p); break;
      case kVtR4: qToLittleEndian<float>(static_cast<float>(v), p); break;
      default: qToLittleEndian<double>(v, p); break;
    }
    p += width;
  }
  return out;
}

// The inverse of PackNumbers; the element count comes from the byte count, so 24 bytes of kVtI4
// give 6 numbers. FromCbor has already matched the length to the array's shape, so the division
// leaves no remainder.
std::vector<double> UnpackNumbers(uint16_t type, const QByteArray& bytes) {
  const int width = NumberWidth(type);
  std::vector<double> out(static_cast<size_t>(bytes.size() / width));
  const char* p = bytes.constData();
  for (double& v : out) {
    switch (type) {
      case kVtI2: v = qFromLittleEndian<int16_t>(p); break;
      case kVtI4: v = qFromLittleEndian<int32_t>(p); break;
      case kVtR4: v = qFromLittleEndian<float>(p); break;
      default: v = qFromLittleEndian<double>(p); break;
    }
    p += width;
  }
  return out;
}

// An absent text travels as CBOR null, which keeps it distinct from an empty string; TextFromCbor
// restores the difference.
QCborValue TextToCbor(const std::optional<std::string>& text) {
  return text ? QCborValue(QString::fromStdString(*text)) : QCborValue(QCborValue::Null);
}

// Empty and null values become bare CBOR simple values; everything else is a map with the type in
// "vt" and the data in "v". Arrays add "dims", one [lower bound, count] pair per dimension, and
// hold their elements as one flat list. FromCbor reads the same layout, so a change here needs its
// counterpart there.
QCborValue ToCbor(const Value& v) {
  if (v.type == kVtEmpty) return QCborValue(QCborSimpleType::Undefined);
  if (v.type == kVtNull) return QCborValue(QCborValue::Null);
  QCborMap map;
  map.insert(QStringLiteral("vt"), static_cast<int>(v.type));
  if (v.IsArray()) {
    const Array& a = *v.array;
    QCborArray dims;
    for (const ArrayDim& d : a.dims) dims.append(QCborArray{d.lowerBound, d.count});
    map.insert(QStringLiteral("dims"), dims);
    if (a.elementType == kVtBstr) {
      QCborArray texts;
      for (const auto& t : a.texts) texts.append(TextToCbor(t));
      map.insert(QStringLiteral("v"), texts);
    } else if (a.elementType == kVtVariant) {
      QCborArray values;
      for (const Value& e : a.variants) values.append(ToCbor(e));
      map.insert(QStringLiteral("v"), values);
    } else {
      // Numeric elements go out as one byte string instead of a CBOR list, so 1000 kVtR8 numbers
      // take 8000 bytes plus a short header, and the decoder can check the size with a single
      // multiplication.
      map.insert(QStringLiteral("v"), PackNumbers(a.elementType, a.numbers));
    }
  } else if (v.type == kVtBstr) {
    map.insert(QStringLiteral("v"), TextToCbor(v.text));
  } else if (v.type == kVtBool) {
    // Only the truth of the number is sent. FromCbor turns true into -1, so a boolean stored as 1
    // arrives as -1.
    map.insert(QStringLiteral("v"), v.number != 0);
  } else if (v.type == kVtR4 || v.type == kVtR8) {
    map.insert(QStringLiteral("v"), v.number);
  } else {
    map.insert(QStringLiteral("v"), static_cast<qint64>(Saturated<int32_t>(v.number)));
  }
  return map;
}

// Returns false so that a bool function can report and leave in one statement. Functions returning
// an optional ignore the result and return nullopt themselves. A null `error` drops the reason.
bool Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return false;
}

bool TextFromCbor(const QCborValue& c, std::optional<std::string>* out, std::string* error) {
  if (c.isNull()) {
    out->reset();
    return true;
  }
  if (!c.isString()) return Fail(error, "a text is neither a string nor null");
  std::string text = c.toString().toStdString();
  // The limit counts UTF-8 bytes, not characters: 40000 two-byte letters make 80000 bytes and
  // exceed the 65536 allowed.
  if (text.size() > static_cast<size_t>(kMaxTextBytes)) return Fail(error, "a text is too long");
  *out = std::move(text);
  return true;
}

// Decides which arrays travel as packed bytes. kVtBool is not among them, so FromCbor refuses an
// array of booleans although it accepts a single one.
bool IsNumericType(uint16_t t) { return t == kVtI2 || t == kVtI4 || t == kVtR4 || t == kVtR8; }

// Rebuilds a value from the form ToCbor writes and calls itself for the elements of kVtVariant
// arrays. `depth` counts the arrays already entered, 0 for a message's own value. `out` is
// assigned only on success, so a refused value leaves it as it was.
bool FromCbor(const QCborValue& c, int depth, Value* out, std::string* error) {
  if (c.isUndefined()) {
    *out = Value::Empty();
    return true;
  }
  if (c.isNull()) {
    *out = Value::Null();
    return true;
  }
  if (!c.isMap()) return Fail(error, "a value is not a map");
  const QCborMap map = c.toMap();
  const QCborValue vt = map.value(QStringLiteral("vt"));
  // The range has to be checked before the cast to 16 bits, which would otherwise wrap: 65538
  // would pass for type 2.
  if (!vt.isInteger() || vt.toInteger() < 0 || vt.toInteger() > 0xFFFF) return Fail(error, "a value has no type");
  const auto type = static_cast<uint16_t>(vt.toInteger());
  const QCborValue data = map.value(QStringLiteral("v"));
  Value v;
  v.type = type;
  if ((type & kVtArray) != 0) {
    const uint16_t element = type & ~kVtArray;
    if (!IsNumericType(element) && element != kVtBstr && element != kVtVariant)
      return Fail(error, "an array of an unknown element type");
    // With a limit of 4, arrays of values are accepted at depths 0 to 3. At depth 4 an element may
    // still be a plain value or an array of numbers or texts, which nests no further.
    if (element == kVtVariant && depth >= kMaxValueDepth) return Fail(error, "arrays nested too deeply");
    const QCborValue dimsValue = map.value(QStringLiteral("dims"));
    if (!dimsValue.isArray()) return Fail(error, "an array without dimensions");
    const QCborArray dims = dimsValue.toArray();
    if (dims.isEmpty() || dims.size() > kMaxArrayDims) return Fail(error, "an array of too many or no dimensions");
    Array a;
    a.elementType = element;
    int64_t count = 1;
    for (const QCborValue& d : dims) {
      const QCborArray pair = d.toArray();
      if (!d.isArray() || pair.size() != 2 || !pair[0].isInteger() || !pair[1].isInteger())
        return Fail(error, "a dimension is not [lower bound, count]");
      const qint64 lb = pair[0].toInteger(), n = pair[1].toInteger();
      // Bounding each count first keeps the product below within int64_t: at most 2^18 * 2^18 =
      // 2^36 before the total is checked. A count of 0 is allowed and makes the whole array empty,
      // so its data must be empty too.
      if (lb < INT32_MIN || lb > INT32_MAX || n < 0 || n > kMaxArrayElements)
        return Fail(error, "a dimension out of range");
      count *= n;
      if (count > kMaxArrayElements) return Fail(error, "an array of too many elements");
      a.dims.push_back({static_cast<int32_t>(lb), static_cast<int32_t>(n)});
    }
    if (IsNumericType(element)) {
      if (!data.isByteArray()) return Fail(error, "numeric array data is not a byte string");
      const QByteArray bytes = data.toByteArray();
      // Counts 3 and 2 give 6 elements, so kVtI4 data must be exactly 24 bytes. UnpackNumbers
      // relies on this match.
      if (bytes.size() != count * NumberWidth(element)) return Fail(error, "array data does not match its shape");
      a.numbers = UnpackNumbers(element, bytes);
    } else {
      if (!data.isArray()) return Fail(error, "array elements are not a list");
      const QCborArray items = data.toArray();
      if (items.size() != count) return Fail(error, "array elements do not match its shape");
      for (const QCborValue& item : items) {
        if (element == kVtBstr) {
          std::optional<std::string> text;
          if (!TextFromCbor(item, &text, error)) return false;
          a.texts.push_back(std::move(text));
        } else {
          Value e;
          if (!FromCbor(item, depth + 1, &e, error)) return false;
          a.variants.push_back(std::move(e));
        }
      }
    }
    *out = Value::FromArray(std::move(a));
    return true;
  }
  switch (type) {
    case kVtI2:
    case kVtI4:
      if (!data.isInteger()) return Fail(error, "an integer value is not an integer");
      // Refused rather than saturated, unlike on the sending side: 40000 as kVtI2 is an error, not
      // 32767.
      if (data.toInteger() < (type == kVtI2 ? INT16_MIN : INT32_MIN) ||
          data.toInteger() > (type == kVtI2 ? INT16_MAX : INT32_MAX))
        return Fail(error, "an integer value out of range");
      v.number = static_cast<double>(data.toInteger());
      break;
    case kVtR4:
    case kVtR8:
      // Whole numbers are accepted as well, since a sender may write 2.0 as the CBOR integer 2.
      if (!data.isDouble() && !data.isInteger()) return Fail(error, "a real value is not a number");
      v.number = data.toDouble();
      break;
    case kVtBool:
      if (!data.isBool()) return Fail(error, "a boolean value is not a boolean");
      // True is held as -1, all bits set, the automation convention for booleans.
      v.number = data.toBool() ? -1 : 0;
      break;
    case kVtBstr:
      if (!TextFromCbor(data, &v.text, error)) return false;
      break;
    default: return Fail(error, "a value of an unknown type");
  }
  *out = std::move(v);
  return true;
}

// The length counts the body only, not its own four bytes: a 300-byte body is preceded by 00 00 01
// 2C and makes a 304-byte frame.
QByteArray Frame(const QCborMap& map) {
  const QByteArray body = map.toCborValue().toCbor();
  QByteArray frame(4, Qt::Uninitialized);
  qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
  frame.append(body);
  return frame;
}

// One CBOR map filling the whole body.
std::optional<QCborMap> ReadMap(const QByteArray& body, std::string* error) {
  QCborStreamReader reader(body);
  const QCborValue value = QCborValue::fromCbor(reader);
  if (reader.lastError() != QCborError::NoError) {
    Fail(error, "not CBOR: " + reader.lastError().toString().toStdString());
    return std::nullopt;
  }
  // The parser stops after one complete item, so leftover bytes show up only as an offset short of
  // the end.
  if (reader.currentOffset() != body.size()) {
    Fail(error, "bytes after the message");
    return std::nullopt;
  }
  if (!value.isMap()) {
    Fail(error, "the message is not a map");
    return std::nullopt;
  }
  return value.toMap();
}

// A missing key reads as undefined, which is not an integer, so absent, null, mistyped and
// negative ids all give nullopt. DecodeRequest refuses such a message, while DecodeReply accepts
// it.
std::optional<uint64_t> IdOf(const QCborMap& map) {
  const QCborValue id = map.value(QStringLiteral("id"));
  if (!id.isInteger() || id.toInteger() < 0) return std::nullopt;
  return static_cast<uint64_t>(id.toInteger());
}

}  // namespace

QByteArray EncodeRequestFrame(const Request& request) {
  QCborMap map;
  map.insert(QStringLiteral("id"), static_cast<qint64>(request.id));
  map.insert(QStringLiteral("obj"), QString::fromStdString(request.object));
  map.insert(QStringLiteral("op"), QString::fromStdString(request.op));
  // The number wins when both number and name are set. With neither, the key is left out, which
  // DecodeRequest accepts.
  if (request.dispatchId) map.insert(QStringLiteral("member"), *request.dispatchId);
  else if (!request.memberName.empty()) map.insert(QStringLiteral("member"), QString::fromStdString(request.memberName));
  if (request.value.type != kVtEmpty) map.insert(QStringLiteral("value"), ToCbor(request.value));
  return Frame(map);
}

QByteArray EncodeReplyFrame(const Reply& reply) {
  QCborMap map;
  // A reply to a request that could not be read has no id to repeat; the key is still written, as
  // null, and DecodeReply turns it back into nullopt.
  map.insert(QStringLiteral("id"), reply.id ? QCborValue(static_cast<qint64>(*reply.id)) : QCborValue(nullptr));
  map.insert(QStringLiteral("hr"), reply.hr);
  if (reply.value.type != kVtEmpty) map.insert(QStringLiteral("value"), ToCbor(reply.value));
  if (reply.excepinfo) {
    QCborMap info;
    info.insert(QStringLiteral("wCode"), reply.excepinfo->code);
    info.insert(QStringLiteral("source"), QString::fromStdString(reply.excepinfo->source));
    info.insert(QStringLiteral("description"), QString::fromStdString(reply.excepinfo->description));
    map.insert(QStringLiteral("excepinfo"), info);
  }
  if (!reply.error.empty()) map.insert(QStringLiteral("error"), QString::fromStdString(reply.error));
  return Frame(map);
}

std::optional<Request> DecodeRequest(const QByteArray& body, std::string* error) {
  const std::optional<QCborMap> map = ReadMap(body, error);
  if (!map) return std::nullopt;
  Request r;
  const std::optional<uint64_t> id = IdOf(*map);
  if (!id) {
    Fail(error, "the request has no id");
    return std::nullopt;
  }
  r.id = *id;
  const QCborValue obj = map->value(QStringLiteral("obj"));
  const QCborValue op = map->value(QStringLiteral("op"));
  if (!obj.isString() || !op.isString()) {
    Fail(error, "the request names no object or operation");
    return std::nullopt;
  }
  r.object = obj.toString().toStdString();
  r.op = op.toString().toStdString();
  const QCborValue member = map->value(QStringLiteral("member"));
  if (member.isInteger()) {
    // Member numbers may come in signed or unsigned 32-bit form, hence the uneven range. The casts
    // fold both onto the same bits: 4294967295 and -1 both become -1.
    if (member.toInteger() < INT32_MIN || member.toInteger() > UINT32_MAX) {
      Fail(error, "a member number out of range");
      return std::nullopt;
    }
    r.dispatchId = static_cast<int32_t>(static_cast<uint32_t>(member.toInteger()));
  } else if (member.isString()) {
    r.memberName = member.toString().toStdString();
  } else if (!member.isUndefined()) {
    Fail(error, "a member is neither a number nor a name");
    return std::nullopt;
  }
  // Without the key, the request keeps its default value. A value that is present but invalid
  // refuses the whole request.
  if (map->contains(QStringLiteral("value")) && !FromCbor(map->value(QStringLiteral("value")), 0, &r.value, error))
    return std::nullopt;
  return r;
}

std::optional<Reply> DecodeReply(const QByteArray& body, std::string* error) {
  const std::optional<QCborMap> map = ReadMap(body, error);
  if (!map) return std::nullopt;
  Reply r;
  r.id = IdOf(*map);
  const QCborValue hr = map->value(QStringLiteral("hr"));
  if (!hr.isInteger()) {
    Fail(error, "the reply has no result");
    return std::nullopt;
  }
  r.hr = static_cast<int32_t>(hr.toInteger());
  if (map->contains(QStringLiteral("value")) && !FromCbor(map->value(QStringLiteral("value")), 0, &r.value, error))
    return std::nullopt;
  const QCborValue info = map->value(QStringLiteral("excepinfo"));
  // Read leniently, unlike the value: anything but a map counts as no exception information, and a
  // missing or mistyped field inside it becomes 0 or an empty text.
  if (info.isMap()) {
    const QCborMap m = info.toMap();
    r.excepinfo = ExcepInfo{static_cast<int32_t>(m.value(QStringLiteral("wCode")).toInteger()),
                            m.value(QStringLiteral("source")).toString().toStdString(),
                            m.value(QStringLiteral("description")).toString().toStdString()};
  }
  r.error = map->value(QStringLiteral("error")).toString().toStdString();
  return r;
}

// Hands out at most one frame per call, so after an Append the caller repeats it until kNeedMore.
// With 10 bytes buffered and a length of 3, it returns 3 bytes, removes 7 and keeps 3 for the next
// call. A length of 0 is a frame with an empty body.
FrameReader::Result FrameReader::Next(QByteArray* body) {
  if (failed_) return Result::kTooLarge;
  if (buffer_.size() < 4) return Result::kNeedMore;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
  // Judged as soon as the four length bytes are there, before waiting for the body. Read as
  // unsigned, a negative length such as FF FF FF FF is 4294967295 and fails as well. The failure
  // is permanent, because the start of the next frame can no longer be found.
  if (length > static_cast<quint32>(kMaxFrameBytes)) {
    failed_ = true;
    buffer_.clear();
    return Result::kTooLarge;
  }
  if (buffer_.size() < 4 + static_cast<qsizetype>(length)) return Result::kNeedMore;
  *body = buffer_.mid(4, length);
  buffer_.remove(0, 4 + length);
  return Result::kFrame;
}

}  // namespace automation
