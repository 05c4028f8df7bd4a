#include "kolbet/dump_import.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "kolbet/database.h"
#include "platform/files.h"

namespace kolbet {
namespace {

// Tags of the record fields 1-19 in record order; the identifier (field 0) and the reference
// (field 20) have tags of their own.
const char* const kFieldTags[] = {nullptr,         "NAME",          "FORMULA",      "KOVATS INDEX", "COLUMN TYPE",
                                  "COLUMN CLASS",  "ACTIVE PHASE",  "COLUMN LENGTH", "CARRIER GAS", "SUBSTRATE",
                                  "COLUMN DIAMETER", "PHASE THICKNESS", "DATA TYPE", "PROGRAM TYPE", "START T",
                                  "END T",         "HEAT RATE",     "START TIME",   "END TIME",     "DESCRIPTION"};

struct Entry {
  std::string identifier;
  std::string fields[20];
  std::string authors, title, reference;
  bool hasAuthors = false, hasTitle = false, hasReference = false;
  std::string molBlock;
  int line = 0;
};

// The tag of an item line ">  <TAG>", or empty when the line is none.
std::string TagOf(const std::string& line) {
  if (line.rfind(">  <", 0) != 0) return {};
  const size_t close = line.find('>', 4);
  if (close == std::string::npos || close + 1 != line.size()) return {};
  return line.substr(4, close - 4);
}

// What the error names of a line that begins like an item line but is none: the line quoted,
// its bytes outside printable ASCII written as \xNN, at most 60 of them.
std::string DamagedItemLine(const std::string& line) {
  std::string quoted;
  for (size_t k = 0; k < line.size() && k < 60; ++k) {
    const auto byte = static_cast<unsigned char>(line[k]);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      quoted += line[k];
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      quoted += hex;
    }
  }
  if (line.size() > 60) quoted += "...";
  return "\"" + quoted + "\" is no item line \">  <TAG>\" and no line of a structure";
}

// Whether the text the dump writes for a reference item (WithoutMarkup) reads back as
// itself; else `why` says what would change.
bool ReadsBackWithoutMarkup(const std::string& value, std::string& why) {
  const std::string written = WithoutMarkup(value);
  if (WithoutMarkup(written) != written) {
    why = "without it, markup is left (as in \"<<b>b>\")";
    return false;
  }
  if (written.empty()) return true;  // an empty value reads back empty
  for (size_t start = 0; start <= written.size();) {
    size_t end = written.find('\n', start);
    if (end == std::string::npos) end = written.size();
    if (end == start) {
      why = "a line of it is markup alone, and an empty line would end the item";
      return false;
    }
    if (written[end - 1] == '\r') {
      why = "a line of it would end in CR, which is read as the line's end";
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool SetItem(Entry& e, const std::string& tag, const std::string& value, std::string& error) {
  for (int f = 1; f < 20; ++f)
    if (tag == kFieldTags[f]) {
      e.fields[f] = value;
      return true;
    }
  if (tag == "CASNO") {
    e.identifier = "C" + value;
  } else if (tag == "KESPNO") {
    long number = 0;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The dump writes a library number as a 32-bit "%d": a larger one would come back changed.
    if (ec != std::errc() || p != value.data() + value.size() || number < 0 || number > INT32_MAX) {
      error = "the KESPNO item \"" + value + "\" is no library number";
      return false;
    }
    e.identifier = number >= 2000000 ? "R" + std::to_string(number - 2000000) : "U" + value;
  } else if (tag == "AUTHORS") {
    e.authors = value;
    e.hasAuthors = true;
  } else if (tag == "TITLE") {
    e.title = value;
    e.hasTitle = true;
  } else if (tag == "REFERENCE") {
    e.reference = value;
    e.hasReference = true;
  } else {
    error = "the item <" + tag + "> is not one of a retention-index record";
    return false;
  }
  return true;
}

bool ReadDump(const std::string& path, std::vector<Entry>& entries, std::string& error) {
  const std::optional<std::string> text = platform::ReadWholeFile(path, &error);
  if (!text) return false;
  std::istringstream in(*text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // The dump is a text file whose lines end in LF or CR LF. Every CR before the LF belongs
    // to the line end (a file converted to CR LF twice has two): a text or a structure line
    // ending in CR would be dumped with a plain LF and read back without it.
    while (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  Entry e;
  bool inItems = false;
  std::vector<size_t> unnamed;  // the entries without an identifier item
  // In the text before an entry's first item: whether the structure's "M  END" line was met,
  // and the first line that begins like an item line but is none.
  bool structureEnded = false;
  size_t damagedItemLine = 0;
  const auto fail = [&](size_t i, const std::string& why) {
    error = path + " line " + std::to_string(i + 1) + ": " + why;
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (e.line == 0) e.line = static_cast<int>(i) + 1;
    if (l == "$$$$") {
      if (damagedItemLine != 0) return fail(damagedItemLine - 1, DamagedItemLine(lines[damagedItemLine - 1]));
      if (!inItems) return fail(i, "an entry without items");
      if (e.fields[1].empty() && e.fields[3].empty() && e.identifier.empty()) return fail(i, "an entry without NAME, KOVATS INDEX or identifier");
      if (e.identifier.empty()) unnamed.push_back(entries.size());
      if (e.identifier.size() > kMaxIdentifier) return fail(i, "the identifier " + e.identifier + " is longer than 12 characters");
      entries.push_back(std::move(e));
      e = Entry{};
      inItems = false;
      structureEnded = false;
      damagedItemLine = 0;
      continue;
    }
    const std::string tag = TagOf(l);
    if (tag.empty()) {
      if (inItems) {
        if (l.empty()) continue;
        return fail(i, "text outside an item");
      }
      if (l.find('\0') != std::string::npos) return fail(i, "the structure holds a NUL byte");
      // A line beginning with ">" is an item line to the reader of SD text; one this reader
      // cannot take (bytes before the "<", no closing ">") would otherwise be kept with the
      // structure, and its item lost without a word. The dump writes a structure up to its
      // "M  END" line, so any text between that line and the items would be lost as well;
      // before it, the structure's free-text header lines may begin with ">".
      if (structureEnded && !l.empty())
        return fail(i, l.front() == '>' ? DamagedItemLine(l) : "text between the structure's \"M  END\" and its items");
      if (!l.empty() && l.front() == '>' && damagedItemLine == 0) damagedItemLine = i + 1;
      if (structureEnded) continue;  // blank lines before the items
      if (l.rfind("M  END", 0) == 0) {
        structureEnded = true;
        damagedItemLine = 0;
      }
      e.molBlock += l;
      e.molBlock += '\n';
      continue;
    }
    if (!inItems && damagedItemLine != 0) return fail(damagedItemLine - 1, DamagedItemLine(lines[damagedItemLine - 1]));
    inItems = true;
    std::string value;
    size_t j = i + 1;
    for (bool first = true; j < lines.size() && !lines[j].empty(); ++j, first = false) {
      if (!first) value += '\n';
      value += lines[j];
    }
    if (j >= lines.size()) return fail(i, "the dump ends inside the item <" + tag + ">");
    // Stored texts are read back up to a NUL byte: a value holding one would come back cut
    // (and its dump, refused).
    for (char c : value) {
      if (c == '\t') return fail(i, "the item <" + tag + "> holds a tab");
      if (c == '\0') return fail(i, "the item <" + tag + "> holds a NUL byte");
    }
    std::string why;
    if ((tag == "AUTHORS" || tag == "TITLE" || tag == "REFERENCE") && !ReadsBackWithoutMarkup(value, why))
      return fail(
          i, "the item <" + tag + "> would not read back from the dump, which writes it without its markup: " + why);
    if (!SetItem(e, tag, value, why)) return fail(i, why);
    i = j;
  }
  if (damagedItemLine != 0) return fail(damagedItemLine - 1, DamagedItemLine(lines[damagedItemLine - 1]));
  if (inItems || !e.molBlock.empty()) return fail(lines.size() - 1, "the dump ends inside an entry (no \"$$$$\")");
  // An entry without CASNO or KESPNO is "N" and its place in the dump, with as many digits as
  // the last place has: the dump lists identifiers in text order, which is then the order of
  // the places, so that the dump imported again numbers its entries in the same order.
  const size_t digits = std::to_string(entries.size()).size();
  for (size_t at : unnamed) {
    const std::string place = std::to_string(at + 1);
    entries[at].identifier = "N" + std::string(digits - place.size(), '0') + place;
  }
  return true;
}

bool ReadSpectra(const std::string& path, std::map<std::string, int64_t>& spectra, std::string& error) {
  const std::optional<std::string> text = platform::ReadWholeFile(path, &error);
  if (!text) return false;
  std::istringstream in(*text);
  int lineNo = 0;
  for (std::string l; std::getline(in, l);) {
    ++lineNo;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) continue;
    char id[64] = {};
    long long value = 0;
    if (std::sscanf(l.c_str(), "%63s %lld", id, &value) != 2 || value == 0 || std::strlen(id) > kMaxIdentifier - 1) {
      error = path + " line " + std::to_string(lineNo) + ": not \"identifier value\" with a nonzero value";
      return false;
    }
    spectra[id] = value;
  }
  return true;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : "database error";
  sqlite3_free(message);
  return false;
}

class Insert {
 public:
  Insert(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Insert() { sqlite3_finalize(stmt_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;
  template <typename... Values>
  bool Run(const Values&... values) {
    if (stmt_ == nullptr) return false;
    int i = 0;
    (Bind(++i, values), ...);
    const bool ok = sqlite3_step(stmt_) == SQLITE_DONE;
    sqlite3_reset(stmt_);
    return ok;
  }

 private:
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt_, i, value); }
  sqlite3_stmt* stmt_ = nullptr;
};

bool WriteDatabase(const std::string& file, const std::vector<Entry>& entries,
                   const std::map<std::string, int64_t>& spectra, ImportResult& result) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    result.error = "cannot create " + file + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return false;
  }
  bool ok = Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", result.error) &&
            Exec(db, kDatabaseSchema, result.error);
  {
    Insert record(db, "INSERT INTO record(id, seq, formula, text) VALUES(?, ?, ?, ?)");
    Insert reference(db, "INSERT INTO reference(key, text) VALUES(?, ?)");
    Insert structure(db, "INSERT INTO structure(id, molblock) VALUES(?, ?)");
    Insert spectrum(db, "INSERT INTO spectrum(id, value) VALUES(?, ?)");
    std::map<std::string, std::string> referenceKeys;
    std::string previous;
    int64_t seq = 0;
    bool stored = false;  // the structure of the identifier `previous` is written
    for (const Entry& e : entries) {
      if (!ok) break;
      std::string text = e.hasAuthors ? e.authors : std::string();
      if (e.hasTitle) text += "\t" + e.title;
      if (e.hasReference) text += "\t" + e.reference;
      auto [at, added] = referenceKeys.emplace(text, "ref" + std::to_string(referenceKeys.size()));
      if (added) ok = ok && reference.Run(at->second, text);
      if (e.identifier != previous) {
        seq = 0;
        ++result.identifiers;
        stored = false;
        previous = e.identifier;
      }
      // The compound's structure from the first of its records that gives one (ImportDump
      // saw that the others give the same).
      if (!stored && !e.molBlock.empty()) {
        ok = ok && structure.Run(e.identifier, e.molBlock);
        ++result.structures;
        stored = true;
      }
      std::string recordText = e.identifier;
      for (int f = 1; f < 20; ++f) recordText += "\t" + e.fields[f];
      recordText += "\t" + at->second;
      ok = ok && record.Run(e.identifier, seq++, e.fields[2], recordText);
      ++result.records;
    }
    for (const auto& [id, value] : spectra) ok = ok && spectrum.Run(id, value);
    if (!ok && result.error.empty()) result.error = std::string("cannot write ") + file + ": " + sqlite3_errmsg(db);
  }
  ok = ok && Exec(db, "COMMIT", result.error);
  if (sqlite3_close(db) != SQLITE_OK) ok = false;
  return ok;
}

// The name an import writes its new database under before it replaces `target`.
std::string TemporaryOf(const std::string& target, pid_t pid) { return target + ".importing-" + std::to_string(pid); }

// Removes the temporary databases of imports whose process no longer runs (killed ones);
// those of running imports stay.
void RemoveLeftoversOfKilledImports(const std::string& target) {
  const std::filesystem::path path(target);
  const std::string prefix = path.filename().string() + ".importing-";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

ImportResult ImportDump(const std::string& dumpPath, const std::string& folder, const std::string& spectraPath) {
  ImportResult result;
  std::vector<Entry> entries;
  std::map<std::string, int64_t> spectra;
  if (!ReadDump(dumpPath, entries, result.error)) return result;
  if (!spectraPath.empty() && !ReadSpectra(spectraPath, spectra, result.error)) return result;
  // Records of one identifier must be adjacent, as the dump writes them, and give one
  // structure: the database holds one per identifier, so another would be lost.
  std::map<std::string, size_t> lastEntry;
  const std::string* structure = nullptr;  // the current identifier's, once a record gave one
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [at, added] = lastEntry.emplace(entries[i].identifier, i);
    if (!added && at->second + 1 != i) {
      result.error = dumpPath + " line " + std::to_string(entries[i].line) + ": the records of " +
                     entries[i].identifier + " are not together";
      return result;
    }
    if (added) structure = nullptr;
    const std::string& block = entries[i].molBlock;
    if (!block.empty() && structure != nullptr && block != *structure) {
      result.error = dumpPath + " line " + std::to_string(entries[i].line) + ": the structure differs from the one " +
                     "an earlier record of " + entries[i].identifier + " gives";
      return result;
    }
    if (!block.empty()) structure = &block;
    at->second = i;
  }
  const std::string target = DatabasePath(folder);
  RemoveLeftoversOfKilledImports(target);
  const std::string temporary = TemporaryOf(target, ::getpid());
  std::error_code ec;
  std::filesystem::remove(temporary, ec);
  if (!WriteDatabase(temporary, entries, spectra, result)) {
    std::filesystem::remove(temporary, ec);
    if (result.error.empty()) result.error = "cannot write " + temporary;
    result.records = result.identifiers = result.structures = 0;
    return result;
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    result.error = "cannot replace " + target + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    result.records = result.identifiers = result.structures = 0;
  }
  return result;
}

}  // namespace kolbet
