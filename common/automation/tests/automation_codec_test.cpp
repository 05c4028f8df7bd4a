// The wire form of the automation messages: values keep their types, bounds and shape; a
// body that breaks the grammar or a bound is refused with a reason; frames split anywhere.

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include "common/automation/automation_codec.h"
#include "common/automation/automation_ids.h"

namespace automation {
namespace {

// A frame begins with a four-byte length, which this drops to leave the CBOR body that
// DecodeRequest takes.
QByteArray BodyOf(const QByteArray& frame) { return frame.mid(4); }

// Sends a value through the encoder and back inside an otherwise fixed request. The check is an
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value; a failed decode
// therefore gives a default Request, and the caller's comparisons go on without dereferencing an
// empty optional.
Request RoundTrip(const Value& value) {
  Request r;
  r.id = 7;
  r.object = "simple";
  r.op = "put";
  r.dispatchId = simple_member::kIdNameSpecStruct;
  r.value = value;
  std::string error;
  const std::optional<Request> back = DecodeRequest(BodyOf(EncodeRequestFrame(r)), &error);
  EXPECT_TRUE(back.has_value()) << error;
  return back.value_or(Request{});
}

// Compares two values member by member and calls itself for nested variants. Numbers are compared
// exactly, with no tolerance, so a sample for a single-precision type has to be representable in
// that type, as 0.5, 1.5 and -2.25 are.
void ExpectSame(const Value& a, const Value& b) {
  ASSERT_EQ(a.type, b.type);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.text, b.text);
  // Equal types do not settle this: IsArray also needs a non-null array, so an array lost on the
  // way is caught here, before the pointers are dereferenced below.
  ASSERT_EQ(a.IsArray(), b.IsArray());
  if (!a.IsArray()) return;
  EXPECT_EQ(a.array->elementType, b.array->elementType);
  EXPECT_EQ(a.array->dims, b.array->dims);
  EXPECT_EQ(a.array->numbers, b.array->numbers);
  EXPECT_EQ(a.array->texts, b.array->texts);
  // Fatal, because the loop below indexes both vectors by the size of the first.
  ASSERT_EQ(a.array->variants.size(), b.array->variants.size());
  for (size_t i = 0; i < a.array->variants.size(); ++i) ExpectSame(a.array->variants[i], b.array->variants[i]);
}

TEST(AutomationCodec, ValuesKeepTypeBoundsAndShape) {
  // With the first index fastest, 41 lies at (1, -1), 900 at (2, -1) and 43 at (1, 0). The data
  // includes both ends of the signed 16-bit range, -32768 and 32767.
  Array peaks2d;  // 2 x 3 of 16-bit integers, lower bounds 1 and -1
  peaks2d.elementType = kVtI2;
  peaks2d.dims = {{1, 2}, {-1, 3}};
  peaks2d.numbers = {41, 900, 43, -32768, 57, 32767};
  // Several neighbours differ in one property only and must not be merged by the codec: empty and
  // null, 16-bit and 32-bit integers, a null text and an empty one inside the text list, and an
  // array whose single dimension has count 0.
  const Value cases[] = {
      Value::Empty(),
      Value::Null(),
      Value::Int(-2),
      Value::Int(INT32_MIN),
      Value{kVtI2, -7, std::nullopt, nullptr},
      Value{kVtR4, 0.5, std::nullopt, nullptr},
      Value{kVtR8, 123.456789012345, std::nullopt, nullptr},
      Value::Bool(true),
      Value::Bool(false),
      Value::Text("Ethanol \xC3\xA9"),
      Value::NullText(),
      Value::FromArray(peaks2d),
      Value::Numbers(kVtR4, {1.5f, -2.25f}),
      Value::Numbers(kVtR8, {0.1, 1e300}),
      Value::Numbers(kVtI4, {}),
      Value::Texts({"123.4567", std::nullopt, ""}),
      Value::Variants({Value::Numbers(kVtI4, {1, 2}), Value::Empty(), Value::Null(),
                       Value::Variants({Value::Text("inner")})}),
  };
  for (const Value& v : cases) {
    // ExpectSame reports its own lines, so the trace adds the type number of the value that
    // failed.
    SCOPED_TRACE(v.type);
    const Request back = RoundTrip(v);
    EXPECT_EQ(back.id, 7u);
    EXPECT_EQ(back.object, "simple");
    EXPECT_EQ(back.dispatchId, simple_member::kIdNameSpecStruct);
    ExpectSame(back.value, v);
  }
}

TEST(AutomationCodec, MembersByNameAndRepliesWithErrorRecords) {
  Request byName;
  byName.id = 1;
  byName.object = "app";
  byName.op = "get";
  byName.memberName = "visible";
  std::string error;
  const std::optional<Request> r = DecodeRequest(BodyOf(EncodeRequestFrame(byName)), &error);
  ASSERT_TRUE(r) << error;
  // A member given by name must arrive without a dispatch id, or the receiver could not tell which
  // of the two the sender used.
  EXPECT_FALSE(r->dispatchId.has_value());
  EXPECT_EQ(r->memberName, "visible");

  Reply reply;
  reply.id = 9;
  reply.hr = kException;
  reply.excepinfo = ExcepInfo{7, "Brenzik.Application", "Unexpected Error"};
  const std::optional<Reply> back = DecodeReply(BodyOf(EncodeReplyFrame(reply)), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->id, 9u);
  EXPECT_EQ(back->hr, kException);
  ASSERT_TRUE(back->excepinfo);
  EXPECT_EQ(back->excepinfo->code, 7);
  EXPECT_EQ(back->excepinfo->description, "Unexpected Error");
}

// Bodies are built here as plain CBOR, bypassing EncodeRequestFrame, so that they can break rules
// the encoder's own types would not let a test break.
QByteArray Body(const QCborMap& map) { return map.toCborValue().toCbor(); }

// A complete "put" request around the given value; a refusal case then spoils one part of it.
QCborMap RequestWith(const QCborValue& value) {
  QCborMap m;
  m.insert(QStringLiteral("id"), 1);
  m.insert(QStringLiteral("obj"), QStringLiteral("simple"));
  m.insert(QStringLiteral("op"), QStringLiteral("put"));
  m.insert(QStringLiteral("member"), simple_member::kIdNameSpecStruct);
  m.insert(QStringLiteral("value"), value);
  return m;
}

// The dimensions list [[lower bound, count], ...].
QCborArray Dims(std::initializer_list<std::pair<int, int>> dims) {
  QCborArray out;
  for (const auto& [lb, n] : dims) out.append(QCborValue(QCborArray{lb, n}));
  return out;
}

// `type` must already carry kVtArray. The data is not checked against the dimensions, which lets
// the cases below make them disagree.
QCborMap ArrayValue(int type, const QCborArray& dims, const QCborValue& data) {
  QCborMap v;
  v.insert(QStringLiteral("vt"), type);
  v.insert(QStringLiteral("dims"), dims);
  v.insert(QStringLiteral("v"), data);
  return v;
}

TEST(AutomationCodec, RefusesBodiesOutsideTheGrammarOrBounds) {
  QCborMap noId = RequestWith(QCborValue());
  noId.remove(QStringLiteral("id"));
  QCborMap deep = ArrayValue(kVtArray | kVtVariant, Dims({{0, 1}}), QCborArray{QCborValue()});
  // Each level is a well-formed array of one variant, so only the depth is wrong. The first array
  // and the kMaxValueDepth + 1 wrappings make kMaxValueDepth + 2 levels: a limit of 4, say, would
  // give 6.
  for (int i = 0; i < kMaxValueDepth + 1; ++i) deep = ArrayValue(kVtArray | kVtVariant, Dims({{0, 1}}), QCborArray{deep});
  // Two 32-bit elements need exactly these 8 bytes. The cut and the lengthened body below are made
  // from this one.
  const QByteArray valid = Body(RequestWith(ArrayValue(kVtArray | kVtI4, Dims({{0, 2}}), QByteArray(8, '\0'))));
  // The numbers sit just where a rule applies: 40000 exceeds 32767, three 32-bit elements need 12
  // bytes but get 8, and 65536 x 65536 asks for 4294967296 elements.
  const struct {
    const char* what;
    QByteArray body;
  } cases[] = {
      {"not CBOR", QByteArray("\xff\xff\x00", 3)},
      {"cut short", valid.left(valid.size() - 3)},
      {"bytes after the message", valid + QByteArray(1, '\0')},
      {"not a map", QCborValue(QCborArray{1, 2}).toCbor()},
      {"no id", Body(noId)},
      {"no operation", Body([] { QCborMap m = RequestWith(QCborValue()); m.remove(QStringLiteral("op")); return m; }())},
      {"member of a wrong kind", Body([] { QCborMap m = RequestWith(QCborValue()); m.insert(QStringLiteral("member"), 1.5); return m; }())},
      {"value without type", Body(RequestWith(QCborMap{}))},
      {"16-bit integer out of range", Body(RequestWith(QCborMap{{QStringLiteral("vt"), kVtI2}, {QStringLiteral("v"), 40000}}))},
      {"data shorter than the shape", Body(RequestWith(ArrayValue(kVtArray | kVtI4, Dims({{0, 3}}), QByteArray(8, '\0'))))},
      {"unknown element type", Body(RequestWith(ArrayValue(kVtArray | 17, Dims({{0, 1}}), QByteArray(4, '\0'))))},
      {"no dimensions", Body(RequestWith(ArrayValue(kVtArray | kVtI4, QCborArray(), QByteArray())))},
      {"negative count", Body(RequestWith(ArrayValue(kVtArray | kVtI4, Dims({{0, -1}}), QByteArray())))},
      // Refused from the shape alone: nothing of this size is ever allocated.
      {"too many elements", Body(RequestWith(ArrayValue(kVtArray | kVtR8, Dims({{0, 65536}, {0, 65536}}), QByteArray())))},
      {"texts not a list", Body(RequestWith(ArrayValue(kVtArray | kVtBstr, Dims({{0, 1}}), QByteArray("x"))))},
      {"text of a wrong kind", Body(RequestWith(ArrayValue(kVtArray | kVtBstr, Dims({{0, 1}}), QCborArray{5})))},
      {"arrays nested too deeply", Body(RequestWith(deep))},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeRequest(c.body, &error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  // Shows that the helpers build acceptable bodies, so the refusals above come from the damage
  // done to them.
  EXPECT_TRUE(DecodeRequest(valid, &error).has_value()) << error;
}

TEST(AutomationCodec, FrameReaderSplitsAStreamAnywhereAndStopsAtAnOversizedLength) {
  Request a;
  a.id = 1;
  a.object = "app";
  a.op = "get";
  a.dispatchId = app_member::kName;
  Request b = a;
  b.id = 2;
  // A thousand 32-bit elements carry 4000 bytes of data, so the small chunk sizes spread this
  // frame over hundreds of Append calls.
  b.value = Value::Numbers(kVtI4, std::vector<double>(1000, 5));
  const QByteArray stream = EncodeRequestFrame(a) + EncodeRequestFrame(b);
  // Chunks of 1 and 3 bytes split even the four-byte length, 7 splits the bodies, and 4096 brings
  // the whole first frame together with the start of the second.
  for (const int chunk : {1, 3, 7, 4096}) {
    FrameReader reader;
    std::vector<uint64_t> ids;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
      reader.Append(stream.mid(at, chunk));
      QByteArray body;
      // One Append may complete more than one frame, so Next is called until it has no further
      // frame to give.
      while (reader.Next(&body) == FrameReader::Result::kFrame) {
        std::string error;
        const auto r = DecodeRequest(body, &error);
        ASSERT_TRUE(r) << error;
        ids.push_back(r->id);
      }
    }
    EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2})) << "chunk " << chunk;
    EXPECT_EQ(reader.Pending(), 0);
  }
  FrameReader reader;
  QByteArray huge(4, '\0');
  // One byte over the limit, and only the length is supplied: the reader has to refuse without
  // waiting for a body.
  qToBigEndian<quint32>(kMaxFrameBytes + 1, huge.data());
  reader.Append(huge);
  QByteArray body;
  EXPECT_EQ(reader.Next(&body), FrameReader::Result::kTooLarge);
  reader.Append(EncodeRequestFrame(a));  // the stream cannot be followed past it
  EXPECT_EQ(reader.Next(&body), FrameReader::Result::kTooLarge);
}

}  // namespace
}  // namespace automation
