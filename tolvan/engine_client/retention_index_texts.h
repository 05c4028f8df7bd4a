#pragma once
// The retention indices of a compound as the spectrum texts show them: the records that the
// retention-index database (Kolbet's, opened with the connection) holds for it, turned into
// numbered entries, and the index Kolbet estimates from its structure.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"

struct StructureRecord;

namespace tolvan {

// One record of the database: its labelled fields as text, what its column and method are,
// and its index.
struct RiDisplayEntry {
  std::string text;
  bool nonPolar = false;
  bool isothermal = false;
  bool lee = false;
  bool packed = false;
  bool shown = false;
  double index = 0;
};

struct RiDisplayList {
  int32_t total = 0;   // records the database holds for the compound
  int32_t second = -1;
  std::vector<RiDisplayEntry> entries;
};

// The database identifier of a compound key: a key above 0 is a CAS number ("C%d"); else its
// negation v is a registry number ("R%d" with v - 2000000) when above 1999999, otherwise a
// user identifier ("U%d").
std::string RiRecordIdentifier(int32_t compoundKey);

// The entries of records (their 21 fields each) of which the database holds `total`: the
// fourth to the twenty-first field behind their labels; "<...>" after the last when more
// are held than listed.
void BuildRiRecordList(RiDisplayList& list, int32_t total, const std::vector<std::array<std::string, 21>>& records);

// The shown entries numbered "1. ", "2. ", ... each followed by its text.
std::string FormatRiRecordList(const RiDisplayList& list);

// The records of the open database under an identifier, at most `limit` of them (-1 all),
// each its 21 fields; answers how many the database holds, which may be more than received.
int32_t ReadRiRecords(const std::string& identifier, int32_t limit, std::vector<std::array<std::string, 21>>& out);

// The records of a compound key, at most `limit` (-1 all), into `list` (emptied first);
// false when the database is not open or holds none.
bool GetRiRecords(bool databaseOpen, int32_t compoundKey, int32_t limit, RiDisplayList& list);

// The estimate of the spectrum's structure: the text "Value: %d iu\n" followed by the
// confidence intervals; false (the text empty) without structure atoms or estimate. `prepare`
// readies the drawing as the engine does for estimates (command 71); it may be empty.
bool EstimateRi(const SpectrumRef& spectrum, const std::function<bool(StructureRecord&)>& prepare, double& value, double& interval,
                std::string& text);

}  // namespace tolvan
