#pragma once
// Which library names the pick and create dialogs accept. A typed name becomes a folder in
// the library folder, so it must be a plain folder name; an existing name is a target only
// when it is a user library the program may write (never the main, replicate or a read-only
// library).

#include <string>
#include <string_view>

namespace tolvan {

class LibraryList;

enum class PickedLibraryName {
  Empty,        // nothing typed: the dialog stays open
  Existing,     // a writable user library of the list
  New,          // a plain name of no library: the caller creates it
  NotWritable,  // the main, a replicate or a read-only library
  BadName,      // not a plain folder name
  ListFull,     // a new name while the list holds its 127 libraries (message 4055)
};

// The pick dialog with its create choice (copy, move or save to a library).
PickedLibraryName CheckPickedLibraryName(const LibraryList& list, std::string_view text);

enum class NewLibraryName {
  Ok,
  Empty,
  BadName,
  Taken,  // "Library already exist.Please select a new name."
};

// The "Create library" dialog; names compare without regard to case.
NewLibraryName CheckNewLibraryName(const LibraryList& list, std::string_view text);

// The text a refused name is answered with; empty for accepted names.
std::string PickedLibraryNameMessage(PickedLibraryName verdict);
std::string NewLibraryNameMessage(NewLibraryName verdict);

}  // namespace tolvan
