#pragma once
// The homolog search: the query structure is edited in a fixed catalogue of ways (a CH2
// more or less in a chain, a methyl more or less, CH2 for an ether oxygen, NH2 for OH, one
// halogen for another); the key of every variant is looked up in the sorted hash file and
// each key match is confirmed with the stored eigenvalue list. Which edits are made is read
// from an options file at the start of every search.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "yarbel/molecule.h"
#include "yarbel/status_report.h"

namespace yarbel {

// Flags by line of the options file (lines 2 to 17; lines 9 to 16 use only their first
// flag) and the three further values, which nothing uses.
struct HomologOptions {
  bool flags[18][3];
  int32_t further[2] = {0, 0};
  bool lastFlag = false;
  HomologOptions();  // every flag set but the third of line 17
  static HomologOptions NoneSet();
};

// The options in force: read at every search; when the file cannot be opened the values of
// the last read stay (the built-in ones before the first). 1, or -69 (not opened).
int ReadHomologOptions(const std::string& path);
const HomologOptions& CurrentHomologOptions();
void ResetHomologOptions();
// "HomologOpts.txt" in the folder of the running program.
std::string DefaultHomologOptionsPath();

// Atom lists of one molecule (perceived with rings), in atom order, each up to its limit.
struct HomologSites {
  std::vector<int> chainMethylenes;     // A: the first up to three CH2 of each open chain
  std::vector<int> lonelyMethyls;       // B: CH3 not bonded to a CH2
  std::vector<int> methyls;             // C
  std::vector<int> chainEthers;         // D: open-chain O between open-chain carbons
  std::vector<int> ethers;              // E: O between two carbons
  std::vector<int> ringMethines;        // F: ring CH with two neighbours
  std::vector<int> chainMethines;       // G: open-chain CH with two neighbours
  std::vector<int> hydroxyls;           // H
  std::vector<int> aminos;              // I
  std::vector<int> chlorines, bromines, iodines;  // J, K, L
};
void FindHomologSites(const PerceivedMolecule& m, HomologSites& sites);
std::vector<int> FindMethyleneChains(const PerceivedMolecule& m);

// Edits at one atom. Each leaves the molecule unchanged when its condition fails; the two
// that remove an atom return true when they did.
bool RemoveMethylene(PerceivedMolecule& m, int site);
bool InsertMethylene(PerceivedMolecule& m, int site);
bool RemoveMethyl(PerceivedMolecule& m, int site);
bool AddMethyl(PerceivedMolecule& m, int site);
bool OxygenToMethylene(PerceivedMolecule& m, int site);
bool HydroxylToAmino(PerceivedMolecule& m, int site);
bool AminoToHydroxyl(PerceivedMolecule& m, int site);
bool HalogenToBromine(PerceivedMolecule& m, int site);
bool BromineToChlorine(PerceivedMolecule& m, int site);
bool BromineToIodine(PerceivedMolecule& m, int site);

// True when two ascending eigenvalue lists agree within the stored tolerances.
bool EigenvaluesAgree(const std::vector<double>& candidate, const std::vector<double>& stored);

struct HomologCandidate {
  uint32_t key = 0;
  std::vector<double> eigenvalues;  // empty when the variant has no key
};

struct HomologSearch {
  std::string optionsPath = DefaultHomologOptionsPath();
  StatusTarget progress;
  std::function<int64_t()> milliseconds;  // the clock of the time bound; steady by default
  // More variants than this fail the search (0 hits), as running out of memory does.
  size_t candidateCap = 20000;
};

// The variants of a perceived query, sorted by key with equal keys collapsed: 1; 0 when the
// query has no key or the caller cancelled; -69 memory or more variants than the cap.
int GenerateHomologCandidates(const PerceivedMolecule& query, const HomologSearch& search,
                              std::vector<HomologCandidate>& out);

struct HomologHit {
  int32_t identifier;
};

// Hits of the query in a closed hash database, at most `capacity`, in ascending key order
// of the variants and file order within a key. 1 (hits may be empty), 0 on cancel or a
// query without key, -69 on memory, files that cannot be opened.
int SearchHomologs(const char* hashPath, const char* eigenvaluePath, const StructureRecord* query,
                   const HomologSearch& search, size_t capacity, std::vector<HomologHit>& hits);

}  // namespace yarbel
