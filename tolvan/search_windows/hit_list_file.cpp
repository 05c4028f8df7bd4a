/*
 * Saves a hit list to a binary file, loads it back against the libraries present now, and weeds
 * out stored hits whose spectra have changed. The file holds a magic number, the library list, the
 * search type with its options, the constraints, the total, the score columns and last the hits.
 * Blocks carry no tags, so each reader must take the fields in exactly the order of its writer.
 * Hits refer to the stored library list and are moved to the current one on loading. Reading the
 * query and weeding share the head reader but skip loading structures.
 */
#include "tolvan/search_windows/hit_list_file.h"

#include <chrono>

#include "platform/files.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/engine_client/library_records_stream.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

// Structure stores held only by this program's run (user-library and temporary stores):
// their MOL text travels in the file.
bool IsHistoryStructureSource(uint8_t source) { return source == 27 || source == 28 || source == 63; }

bool IsSpectrumSearch(int32_t type) { return type == kSearchLibrarySpectrum || type == kSearchStructureSimilarity; }

// Eight bytes in fixed order: the id, then extra, library and the two padding bytes. ReadLocator
// depends on this layout.
void WriteLocator(OutStream& out, const SpectrumLocator& l) {
  out.WriteInt32(l.id);
  out.WriteByte(l.extra);
  out.WriteByte(static_cast<uint8_t>(l.library));
  out.WriteByte(l.padding[0]);
  out.WriteByte(l.padding[1]);
}

void ReadLocator(InStream& in, SpectrumLocator& l) {
  uint8_t bytes[4] = {};
  in.ReadInt32(l.id);
  // All four bytes are consumed to stay in step with the writer, though the two padding bytes are
  // not kept.
  in.ReadBytes(bytes, sizeof bytes);
  l.extra = bytes[0];
  l.library = static_cast<int8_t>(bytes[1]);
}

// What is written depends on the search type alone; types without a branch here write nothing. A
// field added here needs its twin at the same place in ReadTypeBlock.
void WriteTypeBlock(OutStream& out, const CHitsCB& list, HitListServices& services) {
  if (list.searchType == kSearchAnyPeaks) {
    out.WriteInt32(list.anyPeaksOptions.minMatched);
    WritePeakConditionsToStream(list.anyPeaksOptions.conditions, out);
  } else if (IsSpectrumSearch(list.searchType)) {
    WriteSearchOptionsToStream(list.libraryOptions, out);
    WriteSpectrumToStream(out, list.query.get());
    out.WriteInt32(list.inLibraryFactor);
    if (list.searchType == kSearchLibrarySpectrum) WriteRiOptionsToStream(list.riOptions, out);
    const StructureLocator& structure = list.query->StructureLocator;
    // No flag tells that MOL text follows. The reader decides by the structure source of the query
    // it has just read, so both sides must use the same test.
    if (IsHistoryStructureSource(structure.source)) {
      const std::string mol = services.ExportStructureMol(structure);
      out.WriteInt32(static_cast<int32_t>(mol.size()));
      out.WriteBytes(mol.data(), mol.size());
    }
  } else if (list.searchType == kSearchExactMass) {
    WriteExactMassOptionsToStream(list.exactMassOptions, out);
  }
}

// Reads the type block; `queryMw` receives the query's MW for the spectrum searches. The
// query's structure kept in the file is loaded through `structures`, unless it is null.
void ReadTypeBlock(InStream& in, CHitsCB& list, int32_t& queryMw, HitListServices* structures) {
  if (list.searchType == kSearchAnyPeaks) {
    in.ReadInt32(list.anyPeaksOptions.minMatched);
    ReadPeakConditionsFromStream(list.anyPeaksOptions.conditions, in);
  } else if (IsSpectrumSearch(list.searchType)) {
    ReadSearchOptionsFromStream(list.libraryOptions, in);
    // The query needs a spectrum of its own before reading, because the stream fills it in place.
    list.query = NewSpectrumCopy(Spectrum{});
    ReadSpectrumFromStream(in, list.query.Mutable());
    in.ReadInt32(list.inLibraryFactor);
    if (list.searchType == kSearchLibrarySpectrum) ReadRiOptionsFromStream(list.riOptions, in);
    if (in.good() && IsHistoryStructureSource(list.query->StructureLocator.source)) {
      int32_t n = 0;
      if (ReadRecordCount(in, n, 1) && n > 0) {
        std::string mol(static_cast<size_t>(n), '\0');
        // The text is read even when `structures` is null, since the fields after it would
        // otherwise be read from the wrong place.
        if (in.ReadBytes(mol.data(), mol.size()) && structures != nullptr) structures->ImportStructureMol(list.query, mol);
      }
    }
    // Handed out separately because ReadHitListFile passes it on when it adds the hits of a
    // structure similarity search.
    queryMw = list.query->NominalMW;
  } else if (list.searchType == kSearchExactMass) {
    ReadExactMassOptionsFromStream(list.exactMassOptions, in);
  }
}

struct StoredHit {
  SpectrumLocator locator;
  int32_t match = 0;
  int32_t reverseMatch = 0;
  int32_t probability = 0;
  int32_t groupNumber = 0;
  int32_t stamp = 0;
  HitScoreArray scores{};
  std::string note;
};

// The two failures are treated differently on loading: after Truncated the hits read so far are
// kept, while Invalid rejects the whole file.
enum class HitRead { Ok, Truncated, Invalid };

HitRead ReadStoredHit(InStream& in, StoredHit& hit) {
  ReadLocator(in, hit.locator);
  in.ReadInt32(hit.match);
  in.ReadInt32(hit.reverseMatch);
  in.ReadInt32(hit.probability);
  in.ReadInt32(hit.groupNumber);
  in.ReadInt32(hit.stamp);
  int32_t scoreCount = 0;
  if (!in.ReadInt32(scoreCount)) return HitRead::Truncated;
  // The scores are a fixed array, so a different count means the rest of the record cannot be laid
  // out as expected.
  if (scoreCount != kHitScoreCount) return HitRead::Invalid;
  for (float& s : hit.scores) in.ReadFloat(s);
  ReadStreamString(in, hit.note);
  return in.good() ? HitRead::Ok : HitRead::Truncated;
}

// The mirror of ReadStoredHit, shared by saving and by DropStaleHits so that kept hits are written
// back in the same form.
void WriteStoredHit(OutStream& out, const StoredHit& hit) {
  WriteLocator(out, hit.locator);
  out.WriteInt32(hit.match);
  out.WriteInt32(hit.reverseMatch);
  out.WriteInt32(hit.probability);
  out.WriteInt32(hit.groupNumber);
  out.WriteInt32(hit.stamp);
  out.WriteInt32(kHitScoreCount);
  for (float s : hit.scores) out.WriteFloat(s);
  WriteStreamString(out, hit.note);
}

// Everything before the hit count: the file's library list (into `fileLibraries` and the
// list), the search type with its block, the constraints, the total and the score columns.
// False for a file that is not a hit-list file.
bool ReadHitListHead(InStream& in, CHitsCB& list, std::vector<LibraryRecord>& fileLibraries, int32_t& queryMw,
                     HitListServices* structures) {
  int32_t magic = 0;
  if (!in.ReadInt32(magic) || magic != kHitListFileMagic) return false;
  ReadLibraryRecords(in, fileLibraries);
  if (!in.good()) return false;
  list.libraries = fileLibraries;
  int32_t type = 0;
  // Checked before the type block, whose layout follows from the type.
  if (!in.ReadInt32(type) || type < kSearchFormula || type > kSearchPrecursorMz) return false;
  list.searchType = type;
  ReadTypeBlock(in, list, queryMw, structures);
  if (!in.good()) return false;
  uint8_t constrained = 0;
  in.ReadByte(constrained);
  list.constrained = constrained != 0;
  if (list.constrained) ReadConstraintsFromStream(list.constraints, in);
  in.ReadInt32(list.total);
  ReadScoreColumns(in, list.scoreColumns);
  return in.good();
}

// Clears the list so that a caller never sees one that is half read; `quiet` suppresses only the
// message.
bool Invalid(CHitsCB& list, const std::filesystem::path& path, bool quiet) {
  list.Clear();
  if (!quiet) ShowMessage(kMessageInvalidHitList, path.string());
  return false;
}

}  // namespace

HitListFileClock HitListFileClock::System() {
  return {[] {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  }};
}

std::string HitListFileNameForTime(int64_t seconds) {
  std::string digits = std::to_string(seconds);
  // The digits are reversed so that the fast-changing ones come first and survive the cut to 8
  // characters: 1234567890 gives "09876543". The leading digits are lost, so names repeat after
  // 100,000,000 seconds.
  std::string name(digits.rbegin(), digits.rend());
  if (name.size() > 8) name.resize(8);
  return name + kHitListFileExtension;
}

std::string NewHitListFileName(const std::filesystem::path& folder, const HitListFileClock& clock) {
  int64_t seconds = clock.secondsSince1970();
  // A taken name is avoided by counting on second by second until a free one turns up.
  for (;;) {
    const std::string name = HitListFileNameForTime(seconds);
    std::error_code error;
    // An unreadable folder answers with an error: the name is given back and the write
    // that follows reports the problem.
    if (!std::filesystem::exists(folder / name, error) || error) return name;
    ++seconds;
  }
}

void WriteHitRecords(OutStream& out, const HitVector& hits) {
  out.WriteInt32(static_cast<int32_t>(hits.size()));
  for (const auto& h : hits) {
    StoredHit stored;
    // Only the first locator of a hit is stored; replicates, compounds and the hidden state are
    // not. A hit without locators is written with an empty one, so the records still agree with
    // the count in front.
    if (!h->locators.empty()) stored.locator = h->locators[0];
    stored.match = h->match;
    stored.reverseMatch = h->reverseMatch;
    stored.probability = h->probability;
    stored.groupNumber = h->groupNumber;
    stored.stamp = h->stamp;
    stored.scores = h->extraScores;
    stored.note = h->note;
    WriteStoredHit(out, stored);
  }
}

void WriteScoreColumns(OutStream& out, const std::vector<ScoreColumn>& columns) {
  WriteRecordVector(out, columns, [](OutStream& o, const ScoreColumn& c) {
    o.WriteInt32(c.kind);
    WriteStreamString(o, c.name);
  });
}

void ReadScoreColumns(InStream& in, std::vector<ScoreColumn>& columns) {
  ReadRecordVector(
      in, columns,
      [](InStream& i, ScoreColumn& c) {
        i.ReadInt32(c.kind);
        ReadStreamString(i, c.name);
      },
      8);
}

// The steps must follow the order in which ReadHitListHead reads, with the hits last.
std::string SerializeHitList(const CHitsCB& list, HitListServices& services) {
  OutStream out;
  out.WriteInt32(kHitListFileMagic);
  WriteLibraryRecords(out, list.libraries);
  out.WriteInt32(list.searchType);
  WriteTypeBlock(out, list, services);
  out.WriteByte(list.constrained ? 1 : 0);
  if (list.constrained) WriteConstraintsToStream(list.constraints, out);
  out.WriteInt32(list.total);
  WriteScoreColumns(out, list.scoreColumns);
  WriteHitRecords(out, list.hits);
  return out.TakeBytes();
}

bool WriteHitListFile(const CHitsCB& list, const std::filesystem::path& folder, const std::string& fileName,
                      HitListServices& services) {
  // The bytes are complete in memory before the file is touched.
  return platform::WriteFileAtomically(folder / fileName, SerializeHitList(list, services));
}

bool ReadHitListFile(CHitsCB& list, const std::filesystem::path& path, bool quiet, HitListServices& services,
                     int32_t* leftOut) {
  if (leftOut != nullptr) *leftOut = 0;
  const std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) {
    // This message appears even with `quiet` set. The list is cleared only afterwards, so an
    // unreadable file leaves its old contents in place.
    ShowMessage(kMessageCannotReadHitList, path.string());
    return false;
  }
  list.Clear();
  InStream in(*bytes);
  std::vector<LibraryRecord> fileLibraries;
  int32_t queryMw = 0;
  if (!ReadHitListHead(in, list, fileLibraries, queryMw, &services)) return Invalid(list, path, quiet);
  int32_t hitCount = 0;
  in.ReadInt32(hitCount);
  if (!in.good() || hitCount < 0) return Invalid(list, path, quiet);

  const LibraryList& current = services.Libraries();
  const int32_t type = list.searchType;
  const bool readRi = type != kSearchLibrarySpectrum;
  for (int32_t i = 0; i < hitCount; ++i) {
    StoredHit hit;
    const HitRead r = ReadStoredHit(in, hit);
    if (r == HitRead::Invalid) return Invalid(list, path, quiet);
    // A file cut short still opens with the hits before the break; the rest count as left out.
    if (r == HitRead::Truncated) break;
    // A hit without a stamp cannot show that its place still holds the spectrum found.
    if (hit.stamp == 0 || !RemapLocatorLibrary(fileLibraries, hit.locator, current)) continue;
    AddHitRecord(list.hits, hit.locator, hit.match, hit.reverseMatch, hit.probability, hit.groupNumber, &hit.scores,
                 readRi, type == kSearchStructureSimilarity ? &queryMw : nullptr, hit.stamp, hit.note, services);
  }
  list.MarkLibrariesGone(current);
  list.rows = CountVisibleRows(list.hits);
  list.visibleHits = CountVisibleHits(list.hits);
  // Counted from what ended up in the list, so it takes in hits without a stamp, hits whose
  // library is gone and those lost to truncation. With 100 announced and 97 loaded it is 3.
  const auto missing = static_cast<int32_t>(static_cast<int64_t>(hitCount) - static_cast<int64_t>(list.hits.size()));
  // A caller that asks for the number gets no message and has to report it itself.
  if (leftOut != nullptr) *leftOut = missing;
  else if (missing != 0 && !quiet) ShowMessage(kMessageObsoleteHits, missing);
  return true;
}

bool ReadHitListQuery(const std::filesystem::path& path, SpectrumRef& query) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) return false;
  InStream in(*bytes);
  CHitsCB head(0);
  std::vector<LibraryRecord> fileLibraries;
  int32_t queryMw = 0;
  // Stops before the hits and passes no services, so the query's stored MOL text is skipped.
  // `query` is left untouched when this fails.
  if (!ReadHitListHead(in, head, fileLibraries, queryMw, nullptr)) return false;
  query = head.query;
  return true;
}

// Returns how many hits were dropped, or 0 when nothing was stale or the file could not be read or
// changed.
int32_t DropStaleHits(const std::filesystem::path& path, HitListServices& services, const LibraryUnchanged& unchanged,
                      StaleHits policy) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) return 0;
  InStream in(*bytes);
  CHitsCB head(0);
  std::vector<LibraryRecord> fileLibraries;
  int32_t queryMw = 0;
  if (!ReadHitListHead(in, head, fileLibraries, queryMw, nullptr)) return 0;
  // Marks where the hit count begins, so that the head can later be copied byte for byte instead
  // of being written anew.
  const size_t headSize = in.position();
  int32_t hitCount = 0;
  in.ReadInt32(hitCount);
  if (!in.good() || hitCount < 0) return 0;

  const LibraryList& current = services.Libraries();
  const auto stillFound = [&](const StoredHit& hit) {
    // The remapping works on a copy. The stored hit must keep the library index of the file's own
    // list, because it is written back under that list.
    SpectrumLocator locator = hit.locator;
    if (hit.stamp == 0 || !RemapLocatorLibrary(fileLibraries, locator, current)) return false;
    // For a library known to be unchanged this spares reading the spectrum; otherwise the spectrum
    // must still be there with the stamp that was stored.
    if (unchanged && unchanged(current.record(locator.library).name)) return true;
    SpectrumRef spectrum;
    return services.ReadSpectrum(locator, spectrum) && spectrum->RecordStamp == hit.stamp;
  };
  OutStream kept;
  int32_t keptCount = 0;
  for (int32_t i = 0; i < hitCount; ++i) {
    StoredHit hit;
    if (ReadStoredHit(in, hit) != HitRead::Ok) return 0;  // a damaged file is the reader's to report
    if (stillFound(hit)) {
      WriteStoredHit(kept, hit);
      ++keptCount;
      continue;
    }
    if (policy == StaleHits::kDropTheList) {
      std::error_code error;
      // Under this policy the first stale hit settles the matter: the file is deleted and all its
      // hits count as dropped, or none if the deletion fails.
      return std::filesystem::remove(path, error) ? hitCount : 0;
    }
  }
  const int32_t dropped = hitCount - keptCount;
  // With nothing dropped the file is not rewritten.
  if (dropped == 0) return 0;
  OutStream out;
  // The head goes back unchanged, followed by the new count and the kept records. The total stored
  // in the head therefore stays that of the original search.
  out.WriteBytes(bytes->data(), headSize);
  out.WriteInt32(keptCount);
  const std::string hits = kept.TakeBytes();
  out.WriteBytes(hits.data(), hits.size());
  return platform::WriteFileAtomically(path, out.TakeBytes()) ? dropped : 0;
}

}  // namespace tolvan
