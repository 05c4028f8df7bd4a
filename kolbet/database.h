#pragma once
// The retention-index database of a library folder: one SQLite file, "ri.sqlite", opened
// read-only. Records are the 21-field tab-separated texts of stored retention indices, kept
// under their identifier in the order they were imported; each names a literature reference
// by key. The file is written only by the import tool (see dump_import.h).
//
//   record(id, seq, formula, text)  every retention index; (id, seq) orders an identifier's
//                                   records, formula is the record's FORMULA field
//   reference(key, text)            authors, title and citation separated by tabs
//   structure(id, molblock)         MOL block of an identifier, up to its "M  END" line
//   spectrum(id, value)             optional: identifiers whose spectrum is in the main
//                                   library, with a nonzero value

#include <string>

namespace kolbet {

inline constexpr const char* kDatabaseFile = "ri.sqlite";
inline constexpr size_t kMaxIdentifier = 12;
inline constexpr size_t kMaxReferenceKey = 39;
inline constexpr int kRecordFields = 21;

// The schema the import tool creates.
extern const char* const kDatabaseSchema;

// The path of the database file of a folder.
std::string DatabasePath(const std::string& folder);

// A reference text as the dump writes it: every "<b>", "</b>", "<i>", "</i>", "<sup>",
// "</sup>", "<sub>" and "</sub>" removed, each tag everywhere before the next.
std::string WithoutMarkup(std::string text);

}  // namespace kolbet
