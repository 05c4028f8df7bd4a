#include "tolvan/engine_client/interpreter_link.h"

#include <iterator>
#include <optional>
#include <string>

#include "corvash/corvash_companions.h"
#include "platform/utf16.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"

namespace tolvan {

namespace {

constexpr unsigned kMessageCannotStartInterpreter = 4065;

// The launcher's answer; a failure is told with the launcher's reason, never left silent.
int32_t Told(int32_t result) {
  if (result == 1) return result;
  char16_t why[1024] = {};
  GetBrenzikProblem(why, static_cast<int32_t>(std::size(why)));
  std::string reason = platform::Utf16ToUtf8(why);
  if (reason.empty()) reason = "the launcher gave no reason";
  ShowMessage(kMessageCannotStartInterpreter, reason);
  return result;
}

}  // namespace

int32_t SendToInterpreter(const Spectrum* spectrum) {
  if (spectrum == nullptr) return Told(RunUpBrenzik(nullptr, u""));
  // Hit lists and plots read library spectra without their tagged fields; the precursor
  // type of a tandem spectrum is one of them, and the interpreter needs it.
  std::optional<Spectrum> completed;
  if (spectrum->ExtraFields.empty() && !spectrum->Locator.InMemory()) {
    std::vector<std::string> fields = ReadLibraryTaggedFields(spectrum->Locator);
    if (!fields.empty()) {
      completed = *spectrum;
      completed->ExtraFields = std::move(fields);
      spectrum = &*completed;
    }
  }
  EngineRecordHolder holder(kStringListBufferSize);
  EngineSpectrumRecord& record = holder.record();
  if (SpectrumToEngineRecord(*spectrum, record) != kSpectrumRecordOk) {
    ShowMessage(kMessageCannotStartInterpreter, std::string("the spectrum has more peaks than the hand-over takes"));
    return 0;
  }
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
  return Told(RunUpBrenzik(&record, name.c_str()));
}

}  // namespace tolvan
