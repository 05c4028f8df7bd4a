#include "tolvan/options_sheet/ui/edit_search_options.h"

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/options_sheet/ui/search_options_sheet.h"

namespace tolvan {

namespace {

// The records of a type between the connection and the sheet, in either direction.
template <class From, class To>
void CopyRecordsOfType(int32_t searchType, From& from, To& to) {
  to.constraints = from.constraints;
  switch (searchType) {
    case kSearchFormula:
    case kSearchNominalMw:
    case kSearchSequential: to.other = from.other; break;
    case kSearchAnyPeaks: to.anyPeaks = from.anyPeaks; break;
    case kSearchLibrarySpectrum:
      to.options = from.options;
      to.ri = from.ri;
      to.subtypeOfKind = from.subtypeOfKind;
      break;
    case kSearchExactMass: to.exactMass = from.exactMass; break;
    case kSearchPrecursorMz: to.precursor = from.precursor; break;
    default: break;
  }
}

// The connection's settings under the sheet's field names.
struct LiveRecords {
  SearchOptions& options;
  AnyPeaksOptions& anyPeaks;
  OtherSearchOptions& other;
  ExactMassOptions& exactMass;
  PrecursorOptions& precursor;
  RiSearchOptions& ri;
  SearchConstraints& constraints;
  std::array<int32_t, 2>& subtypeOfKind;
};

}  // namespace

bool EditSearchOptions(SearchContext& context, int32_t searchType, QWidget* parent, const SheetRunner& run) {
  // The library lists of the sheet set the orders in place (for type 8 those of the
  // spectrum and the structure search): Cancel puts every order back.
  const LibraryList savedOrders = context.libraries;
  SearchSettings& s = context.settings;
  LiveRecords live{s.searchOptions, s.anyPeaks, s.otherSearch, s.exactMass,
                   s.precursor,     s.riSearch, s.constraints, s.subtypeOfKind};
  CSpectSrchPropertySheet sheet(
      searchType, context.libraries,
      [&context](std::vector<PeakCondition>& conditions, std::vector<std::pair<int32_t, int32_t>>& counts,
                 std::vector<int32_t>& meeting) {
        return CountPeakConditionHits(context, conditions, counts, meeting);
      },
      false, parent);
  CopyRecordsOfType(searchType, live, sheet.records);
  sheet.msmsDisplayOptions = &s.peptide;
  const int result = run ? run(sheet) : sheet.exec();
  if (result != QDialog::Accepted) {
    savedOrders.CopySearchOrderTo(context.libraries);
    return false;
  }
  CopyRecordsOfType(searchType, sheet.records, live);
  return true;
}

}  // namespace tolvan
