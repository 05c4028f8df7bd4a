#pragma once
// The identifiers both sides of the interpreter's automation agree on: the class and
// interface identifiers (kept in the registration file), the member numbers, the result
// codes and the positions of the compound hand-over array. PROTOCOL.md describes the wire.

#include <cstdint>
#include <string_view>

namespace automation {

inline constexpr std::string_view kProgId = "Brenzik.Application";
inline constexpr std::string_view kVersionedProgId = "Brenzik.Application.1";
inline constexpr std::string_view kApplicationName = "Brenzik 1.0";
inline constexpr std::string_view kClassId = "{933FB8DF-AA00-11D0-9148-00A0245C9845}";
inline constexpr std::string_view kIBrenzikId = "{933FB8DE-AA00-11D0-9148-00A0245C9845}";
inline constexpr std::string_view kISimpleObjId = "{933FB8DD-AA00-11D0-9148-00A0245C9845}";
inline constexpr std::string_view kTypeLibId = "{933FB8DC-AA00-11D0-9148-00A0245C9845}";
inline constexpr std::string_view kInitialMessage = "Simple Message";

// Members of the application object ("app").
namespace app_member {
inline constexpr int32_t kApplication = 0x60020000;
inline constexpr int32_t kFullName = 0x60020001;
inline constexpr int32_t kName = 0;
inline constexpr int32_t kParent = 0x60020003;
inline constexpr int32_t kVisible = 0x60020004;
inline constexpr int32_t kQuit = 0x60020006;
inline constexpr int32_t kBrenzikMessage = 0x60020007;
inline constexpr int32_t kCreateSimpleObj = 0x60020009;
inline constexpr int32_t kSayBrenzik = 0x6002000A;
inline constexpr int32_t kIsotopeCalculator = 0x6002000B;
}  // namespace app_member

// Members of the transfer object ("simple").
namespace simple_member {
inline constexpr int32_t kObjVal = 0x60020000;
inline constexpr int32_t kVarSaMzAndAbund = 0x60020002;
inline constexpr int32_t kIdNameSpecStruct = 0x60020003;
inline constexpr int32_t kQuit = 0x60020004;
}  // namespace simple_member

// Result codes, as signed 32-bit numbers.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kUnexpected = static_cast<int32_t>(0x8000FFFFu);
inline constexpr int32_t kMemberNotFound = static_cast<int32_t>(0x80020003u);
inline constexpr int32_t kBadParamCount = static_cast<int32_t>(0x8002000Eu);
inline constexpr int32_t kTypeMismatch = static_cast<int32_t>(0x80020005u);
inline constexpr int32_t kException = static_cast<int32_t>(0x80020009u);
// A message the server could not read (malformed, too large); the connection may be closed.
inline constexpr int32_t kBadMessage = static_cast<int32_t>(0x80010105u);
// The server no longer serves calls (after Quit): the client's references are gone.
inline constexpr int32_t kDisconnected = static_cast<int32_t>(0x80010108u);

// Positions of the compound hand-over array.
enum TransferPosition : int {
  kPosNumbers = 0,
  kPosTexts = 1,
  kPosPeaks = 2,
  kPosStructure = 3,
  kPosLabels = 4,
  kPosAccuratePeaks = 5,
  kPosPrecursor = 6,
  kTransferPositions = 7,
};

}  // namespace automation
