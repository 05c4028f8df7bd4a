#include "tolvan/engine_client/interpreter_link.h"

#include <string>

#include "corvash/corvash_companions.h"
#include "platform/utf16.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

int32_t SendToInterpreter(const Spectrum* spectrum) {
  if (spectrum == nullptr) return RunUpBrenzik(nullptr, u"");
  EngineRecordHolder holder(kStringListBufferSize);
  EngineSpectrumRecord& record = holder.record();
  if (SpectrumToEngineRecord(*spectrum, record) != kSpectrumRecordOk) return 0;
  if (!spectrum->Structure.empty() && MoleculeToStructureRecord(spectrum->Structure.molecule(), record.structure)) {
    // The engine fills in what the interpreter draws from (rings, aromatic bonds); a
    // structure it cannot prepare still goes as it is.
    EngineRequestPtr request = MakeEngineRequest();
    request->structure = &record.structure;
    request->option = 0;
    CallEngine(*request, ENGINE_PROCESS_STRUCTURE);
    request->structure = nullptr;
  }
  const std::u16string name = platform::Utf8ToUtf16(ConvertNameWithEngine(spectrum->Name));
  return RunUpBrenzik(&record, name.c_str());
}

}  // namespace tolvan
