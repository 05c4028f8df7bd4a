/*
 * Turns a numeric string identifier into the program's display text by binary search in a table
 * fixed at compile time. FindAppString does the search and reports an absent identifier as an
 * empty optional; AppString wraps it for callers that would rather have empty text. The search
 * depends on strictly ascending identifiers, so a compile-time check over the same table guards
 * that order. Nothing here changes at run time, so lookups need no setup and no locking.
 */
#include "tolvan/base/string_table.h"

#include <algorithm>
#include <iterator>

namespace tolvan {

namespace {

// One row of the table. The identifier does more than name the text: ClassifyMessage picks the
// kind of message from its numeric range, so moving a text from 4060 to 4216 would turn an error
// into a warning.
struct StringEntry {
  // Search key, strictly greater than that of the row before. For a fatal message it also fixes
  // the exit status: 4305 gives 4305 - 4300 = 5.
  unsigned id;
  // Views a string literal, which lives as long as the program, so the view can be handed out
  // without copying. ComposeMessage passes it to FormatPrintf as the format, so the number, order
  // and types of the placeholders must agree with what callers supply: 4007 takes a string and
  // then two integers.
  std::string_view text;
};

// Kept sorted by identifier (checked below); add new texts in their place.
constexpr StringEntry kStrings[] = {
    {132, "Unsupported charactrer(s)."},
    {211, "TOLVAN20.WRN"},
    {256, "TOLVAN20.TMP"},
    {257, "Select Tolvan Database Directory"},
    {532, "  #  "},
    {534, "Prob. (%)"},
    {542, "DotProd"},
    {543, "No hits found."},
    {571, "No groups found."},
    {572, "Unknown error detected: %d"},
    {573, "Text File"},
    {574, "Spec. Edit"},
    {575, "History"},
    {578, "Cl=%d, Br=%d Probability=%d%%\n"},
    {579, "Probability of presence of Cl=%d%%, of Br=%d%%\n"},
    {580, "Probability of presence of Cl=%d%%\n"},
    {581, "Probability of presence of Br=%d%%\n"},
    {604, "Library"},
    {605, "Lib."},
    {606, "Name"},
    {608, "Spec. List"},
    {612, "Match"},
    {613, "R.Match"},
    {629, "Distance"},
    {643, "Name:"},
    {645, "Formula:"},
    {646, "MW:"},
    {648, "CAS#:"},
    {650, "KESP#:"},
    {651, "ID#:"},
    {652, "DB:"},
    {653, "Other DBs:"},
    {654, "Contributor:"},
    {655, "Comment:"},
    {656, "%d largest peaks:"},
    {657, " (%d low intensity peak is not shown)"},
    {658, " (%d low intensity peaks are not shown)"},
    {659, "%d m/z Values and Intensities%s:"},
    {660, "Synonyms:"},
    {661, "no synonyms."},
    {662, "Estimated non-polar retention index (n-alkane scale):"},
    {665, " N/A "},
    {666, " |"},
    {703, "Only first structure will be exported"},
    {711, "Source"},
    {712, "Src."},
    {720, "Score"},
    {738, "Enter positive value or zero"},
    {739, "Please Enter charge value"},
    {742, "Enter positive value"},
    {744, "Exact Mass:"},
    {745, "Syn"},
    {746, "DBs"},
    {952, "Processing library: %s"},
    {953, "Hits accepted: %d; Hits found: %d"},
    {954, "Progress: %d"},
    {970, "One spectrum already in Spec. List"},
    {971, "%d spectra already in Spec. List"},
    {4000, "Error: "},
    {4001, "cannot initialize MS libraries,\nplease specify other base directory."},
    {4002, "failed to save configuration file."},
    {4003, "failed to read configuration file."},
    {4004, "m/z must be within the range %d - %d."},
    {4005, "no libraries were specified - search terminated."},
    {4006, "search failed with error code: %d. "},
    {4007, "valid ID range for library %s is  %d - %d."},
    {4008, "spectra within ID range  = %s\nwere not found in the library %s."},
    {4009, "invalid element: %s."},
    {4010, "cannot  update file: %s.\nPlease, make sure it is not read only."},
    {4011, "cannot read history file: %s."},
    {4012, "file %s is not valid hitlist file."},
    {4013, "while reading the object the program detected wrong signature. "},
    {4014, "Invalid CAS registry number."},
    {4015, "invalid chemical formula: %s."},
    {4016, "too many hits found.\nPlease, remove some peaks."},
    {4017, "nothing to search..\nPlease, specify or require some peaks."},
    {4018, "cannot open temporary file for writing: %s."},
    {4019, "cannot open temporary file for reading: %s."},
    {4020, "file is not a library, or library is too large:\n%s."},
    {4021, "couldn't import %d spectra from %d selected."},
    {4022, "cannot write into temporary file: %s."},
    {4023, "cannot read from  temporary file: %s."},
    {4024, "seek operation failed: %s."},
    {4025, "cannot find Isotope Calculator to execute, program is not properly installed."},
    {4026, "cannot estimate MZ from hit list."},
    {4027, "cannot find substructural information."},
    {4028, "invalid Substaructural Set file specified: %s."},
    {4029, "invalid library name: %s, please specify new one."},
    {4030, "cannot create additional library: limit: %d."},
    {4031, "cannot create library: %s."},
    {4032, "cannot add spectrum to library: %s."},
    {4033, "cannot delete spectrum from the library: %s."},
    {4034, "cannot delete the library: %s."},
    {4035, "spectrum name is required."},
    {4036, "abundance must be positive."},
    {4037, "spectrum must have at least one peak."},
    {4038, "cannot execute Dalvenor.exe, program is not properly installed."},
    {4039, "cannot start page while printing."},
    {4040, "cannot end page while printing."},
    {4041, "printing was canceled by user request."},
    {4042, "invalid ID number specified %s."},
    {4043, "no libraries were specified."},
    {4044, "reading structure"},
    {4045, "cannot find structures."},
    {4046, "no structure selected."},
    {4047, "cannot save structure."},
    {4048, "upper m/z limit is less than absolute value of the lower m/z limit."},
    {4049, "not valid spec. list file."},
    {4050, "%s is not valid config file."},
    {4051, "cannot restore config."},
    {4052, "invalid Kesp number specified %s."},
    {4053, "cannot find Wendo to execute, program is not properly installed."},
    {4054, "incompatible version of comctl32.dll."},
    {4055, "cannot create aditional library.\nToo many libraries."},
    {4056, "Please enter a number."},
    {4057, "Tag in Comment format."},
    {4058, "Peptide sequnce format."},
    {4059, "Enter a name or select Cancel."},
    {4060, "Exact Mass constraint error %d."},
    {4199, "\n"},
    {4200, "Warning:"},
    {4201, "at least one Search tool should be opened."},
    {4202, "more than 10 peaks entered. \nOnly 10 first  will be taken into consideration."},
    {4203, "more than 10 individual elements entered. \nOnly 10 first  will be taken into consideration."},
    {4204, "%d obsolete entries were removed from the hit list"},
    {4205, "cannot initialize Ole 2.0 DLLs.\nThe Drag and Drop support is disabled."},
    {4206, "feature is under development: %s\nFile: %s\nLine: %d"},
    {4207, "ignoring the spectrum from BASEREF/TWINREF chosen  for  removal"},
    {4208, "%d dead references were  removed all over the program"},
    {4209, "moving is impossible for the spectrum(a) from BASEREF/TWINREF. Copying will be performed instead."},
    {4210, "the spectrum was relocated during the update, %d old it's references are now invalid and were removed"},
    {4211, "MW = %d is inconsistent with MW = %d from formula specified %s. \nContinue?"},
    {4212, "there is no structure."},
    {4213, "Tolvan database directory invalid."},
    {4214, "last library cannot be deleted."},
    {4215, "too many similar spectra. Search may be incomplete..."},
    {4299, "\n"},
    {4300, "\nThis is the fatal error, now terminating."},
    {4301, "Cannot initialize Tolvan database. "},
    {4302, "The base directory is undefined."},
    {4303, "Libraries cannot be opened."},
    {4304, "Working directory is read only."},
    {4305, "read only working folder\n%s"},
    {4399, "\n"},
    {4400, "This search type requires a %s value"},
    {4401, "Please enter value between %d and %d"},
    {4405, "Please enter m/z greater than 3"},
    {4406, "kesp_ri"},
    {4407, "Experimental RI median±deviation (#data)"},
    {57344, "Tolvan 2.0"},
};

// Compares each row with its predecessor, which is enough to prove the whole table ascending
// because the order is transitive. Being constexpr, it can run inside the static_assert below and
// costs nothing at run time.
constexpr bool SortedAndUnique() {
  // Starts at 1 because the first row has no predecessor to be compared with.
  for (size_t i = 1; i < std::size(kStrings); ++i) {
    // Equality fails as well as a descent, so a repeated identifier is caught too: 4002 after 4003
    // fails as out of order, and a second 4014 after the first fails as 4014 >= 4014. Without
    // this, a duplicate would compile and the lookup would only ever return its first row.
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
// Stops the build when a row is added out of place. The binary search in FindAppString would
// otherwise miss texts that are in the table, with no sign of it at run time.
static_assert(SortedAndUnique(), "string table entries must be sorted by identifier, each once");

}  // namespace

// Keeps "no such identifier" distinct from any text, which ComposeMessage relies on to switch to
// its unknown-error box. The returned view stays valid for the life of the program.
std::optional<std::string_view> FindAppString(unsigned id) {
  // Finds the first row whose identifier is not less than the one asked for. The comparator takes
  // a row on the left and a bare number on the right, so no dummy row has to be built for the key.
  const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                   [](const StringEntry& e, unsigned key) { return e.id < key; });
  // A lower bound is only a candidate. Asking for 4061 lands on 4199, the next row present, and
  // the identifier test rejects it; asking for 57345 runs past the last row, 57344, and yields the
  // end. The end test must come first, since that position cannot be dereferenced.
  if (it == std::end(kStrings) || it->id != id) return std::nullopt;
  return it->text;
}

// For callers that splice fixed pieces, as ComposeMessage does with the caption and the prefixes:
// an absent identifier adds nothing to the result instead of failing. Use FindAppString where
// absence has to be noticed.
std::string_view AppString(unsigned id) { return FindAppString(id).value_or(std::string_view()); }

}  // namespace tolvan
