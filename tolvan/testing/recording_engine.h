#pragma once
// An engine double for the command wrappers: installed in place of the engine for its
// lifetime, it keeps a copy of every request block as the client sent it and answers each
// command code with a scripted function (0 and nothing written when none is scripted).

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/engine_client/engine_request.h"

namespace tolvan {

// A field of a packed block by value: the test macros take their arguments by reference,
// which must not be bound to a field at an unaligned offset.
template <class T>
T Val(T value) {
  return value;
}

class RecordingEngine {
 public:
  using Answer = std::function<int32_t(EngineRequest&)>;

  RecordingEngine();
  ~RecordingEngine();
  RecordingEngine(const RecordingEngine&) = delete;
  RecordingEngine& operator=(const RecordingEngine&) = delete;

  // Every later call of `code` runs `answer` on the live block and returns its result.
  void On(int32_t code, Answer answer) { answers_[code] = std::move(answer); }
  // Every later call of `code` returns `result` and writes nothing.
  void Fail(int32_t code, int32_t result) {
    On(code, [result](EngineRequest&) { return result; });
  }

  // The codes in the order they were sent.
  std::vector<int32_t> Codes() const;
  int Count(int32_t code) const;
  // The block as the client sent it with the nth call of `code` (fails the test when none).
  const EngineRequest& Sent(int32_t code, int nth = 0) const;

 private:
  static int32_t Entry(EngineRequest* request, int32_t code);

  struct Call {
    int32_t code;
    std::unique_ptr<EngineRequest> block;
  };
  std::vector<Call> calls_;
  std::map<int32_t, Answer> answers_;
  EngineEntry previous_;
  static RecordingEngine* current_;
};

}  // namespace tolvan
