#pragma once
// The databases beside the libraries that the engine connection opens with them: the
// structure-descriptor group weights of the library folder, the retention-index database and
// the InChIKey equivalence database of the main library. Each comes from a library of its
// own; CompanionDatabases is the connection's binding to them.
//
// None of these reports anything: a database that is missing or cannot be opened leaves its
// flag false, its weights empty and its count as the binding gave it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolvan {

class CompanionDatabases {
 public:
  virtual ~CompanionDatabases() = default;

  // Structure descriptors: the number of descriptor groups (0 when there are none), and the
  // group weights of a weights file into `weights` (one per group); false when unreadable.
  virtual int32_t GroupCount() = 0;
  virtual bool ReadGroupWeights(const std::string& weightsFile, std::span<float> weights) = 0;

  // The retention-index database of a library folder.
  virtual bool OpenRiDatabase(const std::string& folder) = 0;
  virtual void CloseRiDatabase() = 0;

  // The InChIKey equivalence database of the main library, in mode 0 (plain equivalents) or
  // mode 1 (derivatives too).
  virtual bool OpenInChIDatabase(const std::string& folder, int mode) = 0;
  virtual void CloseInChIDatabase() = 0;
  // The compounds equivalent to `compoundKey` (a CAS number above 0, else a registry number
  // negated): registry numbers (above 0) or CAS numbers negated. False when the database is
  // not open or does not hold the compound.
  virtual bool InChIEquivalents(int32_t compoundKey, bool isotope, bool stereo, std::vector<int32_t>& out) = 0;
};

// The binding while the suite has none of these databases: every library folder is one
// without them (no descriptor groups, nothing to open).
class NoCompanionDatabases final : public CompanionDatabases {
 public:
  int32_t GroupCount() override { return 0; }
  bool ReadGroupWeights(const std::string&, std::span<float>) override { return false; }
  bool OpenRiDatabase(const std::string&) override { return false; }
  void CloseRiDatabase() override {}
  bool OpenInChIDatabase(const std::string&, int) override { return false; }
  void CloseInChIDatabase() override {}
  bool InChIEquivalents(int32_t, bool, bool, std::vector<int32_t>&) override { return false; }
};

// The binding the program uses: the InChIKey equivalence database (tamrix/tamrix.h) of the main
// library folder and the retention-index database (kolbet/kolbet.h); no descriptor groups yet.
CompanionDatabases& DefaultCompanionDatabases();

// The weights file of a library folder (the folder ends with a separator).
inline constexpr const char* kGroupWeightsFileName = "Cmb_Wts.sdb";

// Reads the group weights of `libraryFolder`: `loaded` as read and `working` a copy for the
// weights dialog to edit. Without groups both stay empty and the result is 0; a weights file
// that cannot be read leaves both empty but still returns the group count.
int32_t LoadUVectorWeights(CompanionDatabases& databases, const std::string& libraryFolder,
                           std::vector<float>& loaded, std::vector<float>& working);

// Opens the InChIKey database of the main library folder. Mode 0 must open, or nothing is
// open and `derivative` is switched off. Mode 1 is then tried: it stays open when it works
// and `derivative` is on; without mode 1 `derivative` is switched off; otherwise mode 0 is
// opened again. `mode0` and `mode1` tell which modes opened.
void OpenInChIDatabase(CompanionDatabases& databases, const std::string& folder, bool& mode0, bool& mode1,
                       bool& derivative);

}  // namespace tolvan
