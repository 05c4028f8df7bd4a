#include "tolvan/engine_client/engine_ui_hooks.h"

namespace tolvan {

namespace {
EngineUiHooks* g_hooks = nullptr;
}

void SetEngineUiHooks(EngineUiHooks* hooks) { g_hooks = hooks; }
EngineUiHooks* GetEngineUiHooks() { return g_hooks; }

}  // namespace tolvan
