/*
 * Holds one process-wide pointer to the hooks; a status text goes through it, or is dropped while
 * it is null.
 */
#include "tolvan/engine_client/engine_ui_hooks.h"

namespace tolvan {

namespace {
EngineUiHooks* g_hooks = nullptr;
}

void SetEngineUiHooks(EngineUiHooks* hooks) { g_hooks = hooks; }
EngineUiHooks* GetEngineUiHooks() { return g_hooks; }

void ShowEngineStatusText(const std::string& utf8) {
  if (g_hooks != nullptr) g_hooks->ShowStatusText(utf8);
}

}  // namespace tolvan
