/*
 * Fills a hash database from the structures in ei.sdf on the first call to Hashes() and hands out
 * the same result, null included, afterwards. The reader feeds addHash one record at a time, and
 * the maps take only what it accepted, so they describe the structures added.
 */
#include "yarbel/tests/massbank_hashes.h"

#include "common/formats/imported_spectrum.h"
#include "common/formats/spectrum_file_reader.h"
#include "yarbel/tests/library.h"

namespace yarbel_test {

const MassBankHashes* Hashes() {
  static MassBankHashes* db = [] {
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf || Lib().handle == nullptr) return static_cast<MassBankHashes*>(nullptr);
    auto* d = new MassBankHashes;
    std::string error;
    auto reader = formats::SpectrumFileReader::Open(*sdf, &error);
    HashDbHandle* h = Lib().createHash(d->hash.c_str(), d->values.c_str());
    formats::ImportedSpectrum s;
    while (reader && h && reader->Next(s)) {
      // Records without a structure do not count as offered.
      if (!s.structure) continue;
      const int id = static_cast<int>(s.itemNumber);
      ++d->offered;
      if (Lib().addHash(h, id, &*s.structure) != 1) continue;
      ++d->added;
      d->names[id] = s.name;
      d->structures[id] = *s.structure;
      if (const std::string* key = s.ExtraField(formats::kFieldInchiKey)) d->skeletons[id] = key->substr(0, 14);
    }
    d->closedCount = Lib().closeHash(h);
    return d;
  }();
  return db;
}

}  // namespace yarbel_test
