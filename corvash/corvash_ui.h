#pragma once
// Windows and dialogs of the Corvash shared library: the progress window, the three-button
// question, the comment editor, the library warning, the splash window and the folder
// selection. They run on the caller's Qt application (a QApplication must exist) and only
// on its GUI thread; called without one, or from another thread, they answer 0 or null.
//
// The functions have C linkage and let no exception out. Texts are UTF-16 (char16_t),
// NUL-terminated; output buffers are sized in characters, terminator included.

#include <cstdint>

#include "corvash/corvash_export.h"

class QWidget;

extern "C" {

// Windows the library makes are named by a handle: an opaque value registered when the
// window was made and dropped when it goes. A handle whose window is gone is refused
// (the function answers 0), never followed.
typedef struct CorvashWindowTag* CorvashWindow;

// ---- Progress window ------------------------------------------------------------------
// A modeless window with three text lines (a fourth, bold block in the extended layout),
// a percentage, a bar, an optional animation and a Cancel button. While it is open, the
// application's main window (its owner) is disabled. The position, step and cancel calls
// first process the application's pending events, so the program stays painted and
// Cancel can be pressed while the caller works: callers must expect their own event
// handlers to run inside these calls. Cancel never closes the window; it raises a flag.

// `animation` 1..4 picks an animation, anything else none; a null `title` gives
// "Progress...". Null when the window cannot be made.
CORVASH_API CorvashWindow Progress_Create(int32_t extended, int32_t animation, const char16_t* title,
                                          int32_t minimum, int32_t maximum, int32_t step);
// Closes the window and enables its owner again when this window disabled it.
CORVASH_API int32_t Progress_Close(CorvashWindow progress);
// Lines 1..3; line 4 is the bold block of the extended layout (ignored, with result 1,
// in the normal one); any other line answers 0.
CORVASH_API int32_t Progress_SetString(CorvashWindow progress, int32_t line, const char16_t* text);
CORVASH_API int32_t Progress_SetRange(CorvashWindow progress, int32_t minimum, int32_t maximum);
CORVASH_API int32_t Progress_SetStep(CorvashWindow progress, int32_t step);
CORVASH_API int32_t Progress_SetPos(CorvashWindow progress, int32_t position);
CORVASH_API int32_t Progress_OffsetPos(CorvashWindow progress, int32_t delta);
CORVASH_API int32_t Progress_StepIt(CorvashWindow progress);
// 1 from the moment Cancel was pressed (or Escape, or the close box), else 0.
CORVASH_API int32_t Progress_IsCanceled(CorvashWindow progress);

// ---- Shared dialogs -------------------------------------------------------------------

// 1, 2 or 3 for the button pressed; 0 when the question is left another way (Escape,
// close box).
CORVASH_API int32_t Ask3(const char16_t* caption, const char16_t* question, const char16_t* button1,
                         const char16_t* button2, const char16_t* button3);

// Edits the comment of library spectrum `spectrumNumber` (the current comment, may be
// null, is shown beside it). 1 when the user saved a comment and it fits in `out` with
// room to spare (its length is below outSize - 1); else 0 and `out` is left as it is.
CORVASH_API int32_t GetComment(int32_t spectrumNumber, const char16_t* currentComment, char16_t* out,
                               int32_t outSize);

// Asks whether to show the library test log `logFile`, which is opened in a text viewer
// on "Yes". The check box "Do not repeat this warning" starts checked when `showAgain` is
// 0. Returns the new show-again flag: 1 when the box ends unchecked, 0 when checked.
CORVASH_API int32_t DisplayWarning(const char16_t* logFile, int32_t showAgain);

// Shows the splash window over `parent` (a live widget of the caller, or null) until
// CloseSplash; `kind` 2 picks the second picture. A splash still open is closed first.
CORVASH_API CorvashWindow CreateSplash(QWidget* parent, int32_t kind);
// Closes the splash window when `splash` is its handle; any other handle does nothing.
CORVASH_API void CloseSplash(CorvashWindow splash);
// Shows `text` (null: none) under the splash window's title at once, to say what a long
// start is doing; any other handle does nothing.
CORVASH_API void SetSplashText(CorvashWindow splash, const char16_t* text);

// Lets the user choose a folder, starting at `initialFolder` (the current folder when it
// is null or no folder). 1 with the chosen folder in `out`; 0 on Cancel, and 0 with `out`
// left as it is when the folder does not fit in it.
CORVASH_API int32_t SelectDir(const char16_t* caption, const char16_t* initialFolder, char16_t* out,
                              int32_t outSize);

// ---- MOL clipboard exchange ---------------------------------------------------------
// Structures go through the clipboard as a MOL file: its text ("chemical/x-mdl-molfile"),
// its lines as length-prefixed records ("application/x-mdlct") and plain text; plain text
// beside "application/x-mdlsk" is a MOL file too. Paths are UTF-16; files are written
// through a temporary file renamed into place.

// 1: the formats are known (nothing to register on this platform).
CORVASH_API int32_t InitMDLClipBoard(void);
// 1 when the clipboard offers a MOL file in one of the forms above, else 0.
CORVASH_API int32_t IsMDLClipboardAvailable(void);
// Saves the clipboard's MOL file: 0 written; -1 nothing usable on the clipboard; 1 the file
// cannot be written; 2 a reaction or another extended block (the file is left empty);
// 3 fewer than five lines (what there was is written).
CORVASH_API int32_t GetMDLClipboardData(QWidget* owner, const char16_t* molFile);
// Puts a MOL file on the clipboard: 0 when set, -1 when the file cannot be read or is
// empty. A file with a line of 255 characters or more, or a last line without a line end,
// goes without the records form.
CORVASH_API int32_t SetMDLCTClipboardData(QWidget* owner, const char16_t* molFile);
// Saves the clipboard's text as UTF-16LE without a byte-order mark: 0, or -1 when there is
// no text or the file cannot be written.
CORVASH_API int32_t GetClipboarText(QWidget* owner, const char16_t* file);

}  // extern "C"
