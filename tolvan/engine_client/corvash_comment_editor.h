#pragma once
// "Save comment" on the screen: the common library's comment editor.

#include "tolvan/engine_client/spectrum_transfer.h"

namespace tolvan {

// Asks for a comment of at most 1024 characters; nullopt when the user cancels.
SpectrumCommentEditor CorvashCommentEditor();

}  // namespace tolvan
