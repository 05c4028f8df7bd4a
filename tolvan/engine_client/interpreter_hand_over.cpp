/*
 * Converts a spectrum to an engine record, has the engine prepare the structure in place, and
 * passes record and decoded name to RunUpBrenzik. The record lives in a local holder, so it lasts
 * until that call has returned.
 */
#include "tolvan/engine_client/interpreter_hand_over.h"

#include "common/engine_interface.h"
#include "common/name_codec.h"
#include "corvash/corvash_companions.h"
#include "platform/utf16.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"

namespace tolvan {

int32_t SendToInterpreter(const Spectrum* spectrum) {
  if (spectrum == nullptr) return RunUpBrenzik(nullptr, u"");
  EngineRecordHolder holder(kStringListBufferSize);
  // A spectrum that does not convert gives 0 here, before the launcher is called.
  if (SpectrumToEngineRecord(*spectrum, holder.record(), -1) != kSpectrumRecordOk) return 0;
  if (!spectrum->Structure.empty() && MoleculeToStructureRecord(spectrum->Structure.molecule(), holder.record().structure)) {
    // The engine readies the drawing for the interpreter; a structure it cannot ready still goes.
    EngineRequestPtr request = MakeEngineRequest();
    request->structure = &holder.record().structure;
    request->option = 0;
    CallEngine(*request, ENGINE_PROCESS_STRUCTURE);
    // The request merely borrows the holder's structure, so the pointer is taken back before the
    // request goes out of scope.
    request->structure = nullptr;
  }
  const std::u16string name = platform::Utf8ToUtf16(DecodeNameCodes(spectrum->Name));
  return RunUpBrenzik(&holder.record(), name.c_str());
}

}  // namespace tolvan
