/*
 * Judges a typed library name and words the refusal. The checks run in a fixed order, blank text
 * first, then the library list, then the form a folder name needs, and the first verdict that
 * applies is returned. The matching message function turns a verdict into text, empty where there
 * is nothing to say.
 */
#include "tolvan/librarian/library_name_rules.h"

#include <algorithm>

#include "platform/codepage.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// A name the library folder can hold and the engine's texts (Windows-1252) can carry.
bool UsableFolderName(std::string_view text) {
  // Needs non-empty text, since back() on an empty view is undefined; both callers have returned
  // on Blank by then. Windows drops a trailing dot or space, so "Acids." would end up as the
  // folder "Acids".
  return IsPlainLibraryName(text) && text.back() != ' ' && text.back() != '.' && platform::IsRepresentableInCp1252(text);
}

}  // namespace

PickedLibraryName CheckPickedLibraryName(const LibraryList& list, std::string_view text) {
  if (Blank(text)) return PickedLibraryName::Empty;
  // Looked up before the form and capacity tests, so a listed library can still be picked when the
  // list is full.
  if (list.FindByName(text) >= 0) {
    const std::vector<std::string> writable = list.ListWritableUserLibraries();
    const bool found = std::any_of(writable.begin(), writable.end(), [&](const std::string& name) {
      return platform::EqualNoCase(name, text);
    });
    return found ? PickedLibraryName::Existing : PickedLibraryName::NotWritable;
  }
  if (!UsableFolderName(text)) return PickedLibraryName::BadName;
  if (list.size() >= kLibraryListCapacity) return PickedLibraryName::ListFull;
  return PickedLibraryName::New;
}

NewLibraryName CheckNewLibraryName(const LibraryList& list, std::string_view text) {
  if (Blank(text)) return NewLibraryName::Empty;
  if (list.FindByName(text) >= 0) return NewLibraryName::Taken;
  if (!UsableFolderName(text)) return NewLibraryName::BadName;
  return NewLibraryName::Ok;
}

// Empty, Existing and New fall to the default: a blank name gives no text here, unlike in
// NewLibraryNameMessage.
std::string PickedLibraryNameMessage(PickedLibraryName verdict) {
  switch (verdict) {
    case PickedLibraryName::NotWritable: return "Spectra cannot be added to this library.";
    case PickedLibraryName::BadName:
      return "A library name cannot hold / or \\, control characters or characters outside the code page, "
             "nor start or end with a dot.";
    case PickedLibraryName::ListFull: return std::string(AppString(kMsgTooManyLibraries));
    default: return {};
  }
}

std::string NewLibraryNameMessage(NewLibraryName verdict) {
  switch (verdict) {
    case NewLibraryName::Empty: return "Please enter a library name.";
    case NewLibraryName::Taken: return "Library already exist.Please select a new name.";
    case NewLibraryName::BadName: return PickedLibraryNameMessage(PickedLibraryName::BadName);
    default: return {};
  }
}

}  // namespace tolvan
