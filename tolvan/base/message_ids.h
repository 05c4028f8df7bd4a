/*
 * Gives names to string table ids so that callers need not write bare numbers. General texts come
 * first, then the errors from 4005 to 4067, then the warnings from 4207 to 4446. The constants are
 * inline, so many sources can include the header without duplicate definitions.
 */
#pragma once
// Identifiers of the string table's messages that the folders show through ShowMessage or
// format themselves, each named once here; the texts are in string_table.cpp.

namespace tolvan {

// The type matches MessageBoxRequest::id, so an id is stored there without a conversion.
inline constexpr unsigned kMsgSpectraAdded = 505;
inline constexpr unsigned kMsgSpectrumAdded = 506;
inline constexpr unsigned kMsgNoHitsFound = 543;
inline constexpr unsigned kMsgCopyingTo = 609;
inline constexpr unsigned kMsgMovingTo = 611;
// This group is not in numeric order: 532 and 537 come after 611. Look through the whole group
// before adding an id.
inline constexpr unsigned kMsgNumberCaption = 532;        // "  #  "
inline constexpr unsigned kMsgSubstructureCaption = 537;  // "Substructure"
inline constexpr unsigned kMsgFirstStructureOnly = 703;
inline constexpr unsigned kMsgPositiveOrZero = 738;
inline constexpr unsigned kMsgOneAlreadyListed = 970;
inline constexpr unsigned kMsgSomeAlreadyListed = 971;

// The error catalogue.
inline constexpr unsigned kMsgNoLibraries = 4005;  // "... - search terminated."
// A gap such as 4007 to 4014 means only that no constant is defined here, so check the string
// table before using a number from it.
inline constexpr unsigned kMsgSearchFailed = 4006;
inline constexpr unsigned kMsgInvalidFormula = 4015;
inline constexpr unsigned kMsgCannotReadTemp = 4019;
inline constexpr unsigned kMsgNotALibrary = 4020;
inline constexpr unsigned kMsgCouldNotImport = 4021;
inline constexpr unsigned kMsgInvalidSetFile = 4028;
inline constexpr unsigned kMsgCannotCreateLibrary = 4031;
inline constexpr unsigned kMsgCannotAddSpectrum = 4032;
inline constexpr unsigned kMsgCannotDeleteSpectrum = 4033;
inline constexpr unsigned kMsgCannotDeleteLibrary = 4034;
inline constexpr unsigned kMsgBadId = 4042;
inline constexpr unsigned kMsgNoLibrariesSpecified = 4043;
inline constexpr unsigned kMsgReadingStructure = 4044;
inline constexpr unsigned kMsgCannotFindStructures = 4045;
inline constexpr unsigned kMsgNoStructureSelected = 4046;
inline constexpr unsigned kMsgCannotSaveStructure = 4047;
inline constexpr unsigned kMsgBadRegistryNumber = 4052;
inline constexpr unsigned kMsgTooManyLibraries = 4055;
inline constexpr unsigned kMsgOneLibraryForId = 4061;
inline constexpr unsigned kMsgCannotWriteSetFile = 4062;
inline constexpr unsigned kMsgServiceNotConfigured = 4063;
inline constexpr unsigned kMsgServiceUnreachable = 4064;
inline constexpr unsigned kMsgUnreadableStructureFile = 4066;
inline constexpr unsigned kMsgPathNotForEngine = 4067;

// Warnings.
inline constexpr unsigned kMsgProtectedLibrary = 4207;
// ReportDeadReferences passes this id as the bare number 4208, so a change here has to be made
// there as well.
inline constexpr unsigned kMsgDeadReferences = 4208;
inline constexpr unsigned kMsgTooManySimilar = 4215;
// The warnings jump from 4215 to 4440, so a test for 42xx alone would miss some of them.
inline constexpr unsigned kMsgSearchCancelled = 4440;
inline constexpr unsigned kMsgQueryWithoutStructure = 4444;
inline constexpr unsigned kMsgQueryWithoutPeaks = 4445;
inline constexpr unsigned kMsgOnlyTandemLibraries = 4446;

}  // namespace tolvan
