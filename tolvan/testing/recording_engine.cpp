/*
 * Swaps the static Entry in as the engine's entry point; Entry reaches the live object through
 * current_, logs a copy of the block and then looks up the scripted answer. The copy is taken
 * before the answer runs, so what an answer writes into the block never shows in the log. Codes,
 * Count and Sent read that log in call order.
 */
#include "tolvan/testing/recording_engine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolvan {

RecordingEngine* RecordingEngine::current_ = nullptr;

RecordingEngine::RecordingEngine() : previous_(SetEngineEntry(&RecordingEngine::Entry)) { current_ = this; }

RecordingEngine::~RecordingEngine() {
  SetEngineEntry(previous_);
  current_ = nullptr;
}

int32_t RecordingEngine::Entry(EngineRequest* request, int32_t code) {
  RecordingEngine* self = current_;
  if (self == nullptr || request == nullptr) return -1;
  EXPECT_EQ(request->code, code) << "the block's code differs from the call's";
  auto copy = std::make_unique<EngineRequest>();
  std::memcpy(copy.get(), request, sizeof *request);
  self->calls_.push_back(Call{code, std::move(copy)});
  const auto answer = self->answers_.find(code);
  return answer == self->answers_.end() ? 0 : answer->second(*request);
}

std::vector<int32_t> RecordingEngine::Codes() const {
  std::vector<int32_t> codes;
  for (const Call& call : calls_) codes.push_back(call.code);
  return codes;
}

int RecordingEngine::Count(int32_t code) const {
  int n = 0;
  for (const Call& call : calls_) n += call.code == code ? 1 : 0;
  return n;
}

const EngineRequest& RecordingEngine::Sent(int32_t code, int nth) const {
  for (const Call& call : calls_) {
    // The && leaves nth alone on other codes: for calls 5, 7, 5 with code 5 and nth 1, the first
    // call lowers nth to 0 and the third is returned.
    if (call.code == code && nth-- == 0) return *call.block;
  }
  ADD_FAILURE() << "command " << code << " was not sent that often";
  static EngineRequest empty{};
  return empty;
}

}  // namespace tolvan
