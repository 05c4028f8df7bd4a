#pragma once
// The commands of the "Lib. Search" window: its menu entries and toolbar buttons.

namespace tolvan::libsearch {

inline constexpr unsigned kLibrarySearch = 32905;
inline constexpr unsigned kStructureSearch = 32963;
inline constexpr unsigned kFileOpen = 57601;
inline constexpr unsigned kSearchOptions = 32908;
inline constexpr unsigned kHistoryBox = 950;
inline constexpr unsigned kClearHistory = 32784;
inline constexpr unsigned kReplicates = 32880;
inline constexpr unsigned kBestMatchOnly = 32881;
inline constexpr unsigned kCloseAllReplicates = 32922;
inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kComparePane = 32962;
inline constexpr unsigned kNeutralLoss = 32977;
inline constexpr unsigned kProperties = 32796;
inline constexpr unsigned kPrintReport = 32956;
inline constexpr unsigned kPrintAutoReport = 33005;
inline constexpr unsigned kMzRange = 32969;
inline constexpr unsigned kSetAnchors = 32980;
inline constexpr unsigned kShowSearchOptions = 32818;  // "View Hit List Search Options"
// The hit list's analyses.
inline constexpr unsigned kSubstructureIdentification = 32826;
inline constexpr unsigned kStructureSearchInfo = 32968;
// The hit list's context menu.
inline constexpr unsigned kInterpreter = 32939;
inline constexpr unsigned kExportSelected = 32842;
inline constexpr unsigned kSendToCompareList = 32966;

// Message 0x801A's keys: one hit up or down.
inline constexpr int kStepUp = 0x26;
inline constexpr int kStepDown = 0x28;

}  // namespace tolvan::libsearch
