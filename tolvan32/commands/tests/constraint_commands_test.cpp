// The constraint block through EngineCall: ENGINE_APPLY_CONSTRAINTS on a hit list and the
// library searches with constraints, on a library built from real spectra. Each check is
// judged against the spectra's own fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/engine_constraints.h"
#include "common/engine_interface.h"
#include "common/packed_mass.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/compound_facts.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// A block that narrows nothing, as the client fills it with every constraint off.
EngineConstraintBlock OpenBlock() {
  EngineConstraintBlock b;
  // Zero switches off the counts, modes, name fragment and database bits, and gives every byte of
  // the block a known value. The upper ends of the ranges are then opened by hand, because zero is
  // an ordinary value there.
  std::memset(&b, 0, sizeof b);
  b.mwMin = 0;
  b.mwMax = INT32_MAX;
  b.chargeMin = b.protonMin = b.residueMin = INT32_MIN;
  b.chargeMax = b.protonMax = b.residueMax = INT32_MAX;
  b.exactMassHigh = 0xFFFFFFFFu;
  return b;
}

// A slot is two characters without a terminator, and a one-letter symbol is padded with a space:
// "C" becomes 'C',' ' and "Cl" becomes 'C','l'. The symbol must not be empty, since symbol[1]
// would then lie past its terminator.
void SetSymbol(char (&slot)[2], const char* symbol) {
  slot[0] = symbol[0];
  slot[1] = symbol[1] != '\0' ? symbol[1] : ' ';
}

// The count follows the list, so a test that wants a false count overwrites elementCount
// afterwards. Nothing is bounded here: the caller passes at most the ten symbols the block holds.
void SetElements(EngineConstraintBlock& b, int32_t mode, std::vector<const char*> symbols) {
  b.elementsMode = mode;
  b.elementCount = static_cast<int32_t>(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i) SetSymbol(b.elements[i], symbols[i]);
}

// One condition on a formula: {"Cl", '>', 1} asks for more than one chlorine atom.
struct Atom {
  const char* symbol;
  char comparison;
  int32_t count;
};
// The three arrays are parallel, and index i of each together makes up one condition.
void SetAtoms(EngineConstraintBlock& b, std::vector<Atom> atoms) {
  b.atomConditionCount = static_cast<int32_t>(atoms.size());
  for (size_t i = 0; i < atoms.size(); ++i) {
    SetSymbol(b.atomSymbols[i], atoms[i].symbol);
    b.atomComparisons[i] = atoms[i].comparison;
    b.atomCounts[i] = atoms[i].count;
  }
}

// The kind decides how the numbers are read. In the cases below, low and high are whole percents
// for 'N' and 'L', where an 'L' takes mz as a loss from the molecular weight. For 'R' they are
// ranks, and for 'M' mz is the highest m/z of the spectrum.
struct Peak {
  int32_t mz, low, high;
  char kind;
};
// In mode 0 the cases measure intensities against the base peak. In mode 1 the first peak is the
// reference for the others, so the order of the list matters there.
void SetPeaks(EngineConstraintBlock& b, int32_t mode, std::vector<Peak> peaks) {
  b.peaksMode = mode;
  b.peakCount = static_cast<int32_t>(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) {
    b.peakMz[i] = peaks[i].mz;
    b.peakLowIntensity[i] = peaks[i].low;
    b.peakHighIntensity[i] = peaks[i].high;
    b.peakKinds[i] = peaks[i].kind;
  }
}

// ---- What the spectra themselves say ----

int64_t AbundanceAt(const StoredSpectrum& s, int32_t mz) {
  // An m/z that does not occur gives 0, the same as a peak without abundance, so callers need no
  // separate test for a missing peak. If an m/z occurs twice, the taller peak counts.
  int64_t a = 0;
  for (const auto& p : s.peaks) {
    if (p.mz == mz) a = std::max<int64_t>(a, p.abundance);
  }
  return a;
}
// A spectrum without peaks gives 0, which Percent cannot take as its reference because it divides
// by it.
int64_t BasePeak(const StoredSpectrum& s) {
  int64_t a = 0;
  for (const auto& p : s.peaks) a = std::max<int64_t>(a, p.abundance);
  return a;
}
// Peaks stored with zero abundance do not count, so the result can be lower than the last listed
// m/z. It is 0 when no peak has any abundance.
int32_t HighestMz(const StoredSpectrum& s) {
  int32_t m = 0;
  for (const auto& p : s.peaks) {
    if (p.abundance > 0) m = std::max(m, p.mz);
  }
  return m;
}
// Whole percent of the reference, as the engine rounds it.
int64_t Percent(int64_t a, int64_t reference) { return (a * 100 + reference / 2) / reference; }

// Atom counts of a plain formula ("C6H4Cl2O"), which is how the MassBank file writes them.
std::map<std::string, int> AtomsOf(const std::string& formula) {
  std::map<std::string, int> atoms;
  for (size_t i = 0; i < formula.size();) {
    std::string symbol(1, formula[i++]);
    // At most one lower-case letter joins the capital before it, so "Cl2" reads as chlorine twice
    // and not as carbon followed by something else.
    if (i < formula.size() && std::islower(static_cast<unsigned char>(formula[i]))) symbol += formula[i++];
    int n = 0;
    bool digits = false;
    while (i < formula.size() && std::isdigit(static_cast<unsigned char>(formula[i]))) {
      n = n * 10 + (formula[i++] - '0');
      digits = true;
    }
    // The flag separates a missing number, which means one atom, from a written zero. Adding
    // instead of assigning sums a symbol that occurs more than once.
    atoms[symbol] += digits ? n : 1;
  }
  return atoms;
}
// An empty formula gives an empty set. std::all_of is true on an empty set, so the predicates that
// use it test for emptiness first.
std::set<std::string> ElementsOf(const std::string& formula) {
  std::set<std::string> out;
  for (const auto& [symbol, n] : AtomsOf(formula)) {
    if (n > 0) out.insert(symbol);
  }
  return out;
}
// The cast keeps bytes above 127 from reaching toupper as negative values. In the C locale only a
// to z change, which is why the accented case below compares the name's bytes directly.
std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Each test starts with one registered user library of 301 spectra, where index i of spectra_ has
// identifier i + 1. SetUp changes a few fields so that each constraint has something to keep and
// something to drop.
class ConstraintCommands : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    spectra_ = Sample(300);
    if (spectra_.size() < 300) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    for (size_t i = 0; i < spectra_.size(); ++i) {
      // Bit 4 goes to identifiers 1, 4, 7 and so on, and bit 1 to 1, 6, 11 and so on. Identifiers
      // 1 and 16 therefore get both.
      if (i % 3 == 0) spectra_[i].otherDbFlags |= 4;
      if (i % 5 == 0) spectra_[i].otherDbFlags |= 1;
    }
    // The hex escape ends at the i, which is no hex digit, so exactly one byte E9 stands between f
    // and i. The constraint asks for the capital C9, so the match needs case folding beyond ASCII.
    spectra_[7].name = "caf\xE9ine test";  // Windows-1252, lower case
    // This makes identifier 10 the one spectrum that the charge case, 2 to 3, can keep.
    spectra_[9].charge = 2;  // the import gives the others charge 1
    spectra_[13].otherDbFlags = 0;
    // A copy of spectrum 13 that other databases list, as the last spectrum.
    StoredSpectrum copy = spectra_[13];
    // Bit 2 is outside the masks 4 and 1 | 4 that the cases use. The copy is also made after the
    // loop above, so identifier 301 does not join the every-third pattern although index 300 would
    // fit it.
    copy.otherDbFlags = 2;
    spectra_.push_back(copy);
    ASSERT_EQ(Register({BuildLibrary("lib", LibraryKind::kUser, spectra_)}), kEngineOk);
  }

  // The spectrum with identifier `id` (stored in order from 1).
  const StoredSpectrum& ById(int32_t id) const { return spectra_[static_cast<size_t>(id - 1)]; }

  // Command 19 on the hits `ids` with per-hit arrays that say where each hit came from.
  struct Applied {
    int32_t result;
    int32_t hitCount;
    // The arrays keep the length of the list sent. After a successful call only the first hitCount
    // entries of each are the answer.
    std::vector<EngineHit> hits;
    std::vector<int32_t> v1, v2, v3;
    std::vector<float> c0;
    std::vector<int16_t> h16;
  };
  // Every array gets its own range of values, so an entry from the wrong row or the wrong array
  // shows at once. Position 2 carries 1002, 2002, 3002, 2.5 and 2. The default maxHits is far
  // above the 301 spectra and so cuts nothing.
  Applied Apply(const std::vector<int32_t>& ids, const EngineConstraintBlock* block, int32_t maxHits = 6000) {
    Applied a;
    const size_t n = ids.size();
    for (size_t i = 0; i < n; ++i) {
      a.hits.push_back(EngineHit{ids[i], 0, 0});
      a.v1.push_back(static_cast<int32_t>(1000 + i));
      a.v2.push_back(static_cast<int32_t>(2000 + i));
      a.v3.push_back(static_cast<int32_t>(3000 + i));
      a.c0.push_back(static_cast<float>(i) + 0.5f);
      a.h16.push_back(static_cast<int16_t>(i));
    }
    Request req(ENGINE_APPLY_CONSTRAINTS);
    req.r.constraints = const_cast<EngineConstraintBlock*>(block);
    // The pointers are taken only after the loop has filled the arrays, because a push_back may
    // move an array and leave an earlier pointer dangling.
    req.r.hits = a.hits.data();
    req.r.hitCapacity = static_cast<int32_t>(n);
    req.r.hitCount = static_cast<int32_t>(n);
    req.r.maxHits = maxHits;
    req.r.values1 = a.v1.data();
    req.r.values2 = a.v2.data();
    req.r.values3 = a.v3.data();
    req.r.extraColumns[0] = a.c0.data();
    req.r.hitValues16 = a.h16.data();
    a.result = req.Call();
    a.hitCount = req.r.hitCount;
    return a;
  }

  // Position p holds identifier 301 - p, so position and identifier run in opposite directions. An
  // answer sorted by identifier instead of kept in the order sent would fail the comparison.
  std::vector<int32_t> AllIdsDescending() const {
    std::vector<int32_t> ids;
    for (size_t i = spectra_.size(); i > 0; --i) ids.push_back(static_cast<int32_t>(i));
    return ids;
  }

  // Both lists are cut to the number of hits returned, so tests can compare them whole.
  struct Answer {
    int32_t result = 0;
    std::vector<int32_t> ids;
    std::vector<int32_t> match;
  };
  // Turns the spectrum into a query record, searches the library at position 0 and copies out the
  // hits returned. A null block searches without constraints.
  Answer Search(int32_t code, const StoredSpectrum& s, int32_t maxHits, const EngineConstraintBlock* block,
                bool presearchOff, int32_t penalize = 0, const char* text = "") {
    Record query;
    FillRecord(s, query);
    Request req(code);
    req.At(0);
    req.r.record = query.rec.get();
    req.r.searchType = 1;
    req.r.minAbundance = 1;
    req.r.presearchOff = presearchOff ? 1 : 0;
    req.r.penalize = penalize;
    req.r.constraints = const_cast<EngineConstraintBlock*>(block);
    std::strcpy(req.r.text, text);
    // The buffers hold far more than the 301 spectra, so maxHits is the only limit a test can run
    // into.
    std::vector<EngineHit> hits(6000);
    std::vector<int32_t> match(6000), reverse(6000);
    req.r.hits = hits.data();
    req.r.hitCapacity = 6000;
    req.r.maxHits = maxHits;
    req.r.values1 = match.data();
    req.r.values3 = reverse.data();
    Answer a;
    a.result = req.Call();
    for (int32_t i = 0; i < req.r.hitCount; ++i) {
      a.ids.push_back(static_cast<int32_t>(hits[static_cast<size_t>(i)].id));
      a.match.push_back(match[static_cast<size_t>(i)]);
    }
    return a;
  }

  std::vector<StoredSpectrum> spectra_;
};

// Holds one rule twice: set writes it into the block for the engine, and keeps works it out from
// the spectrum's own fields. The tests compare the two, so a change to one needs the same change
// to the other.
struct ConstraintCase {
  const char* what;
  std::function<void(EngineConstraintBlock&)> set;
  std::function<bool(const StoredSpectrum&)> keeps;
};

std::vector<ConstraintCase> Cases(const std::vector<StoredSpectrum>& spectra) {
  // Taking the value from the first spectrum guarantees that the highest-m/z case keeps at least
  // that one. The lambdas capture the number itself and not the list of spectra.
  const int32_t topOfFirst = HighestMz(spectra[0]);
  return {
      {"MW range", [](auto& b) { b.mwMin = 150; b.mwMax = 200; },
       [](const StoredSpectrum& s) { return s.nominalMW >= 150 && s.nominalMW <= 200; }},
      {"name fragment in another case", [](auto& b) { std::strcpy(b.nameFragment, "nitro"); },
       [](const StoredSpectrum& s) { return UpperAscii(s.name).find("NITRO") != std::string::npos; }},
      {"name fragment with an accented letter", [](auto& b) { std::strcpy(b.nameFragment, "CAF\xC9INE"); },
       [](const StoredSpectrum& s) { return s.name.find("caf\xE9ine") != std::string::npos; }},
      {"exactly the elements C, H, O", [](auto& b) { SetElements(b, 0, {"C", "H", "O"}); },
       [](const StoredSpectrum& s) { return ElementsOf(s.formula) == std::set<std::string>{"C", "H", "O"}; }},
      {"only elements from C, H, N, O", [](auto& b) { SetElements(b, 1, {"C", "H", "N", "O"}); },
       [](const StoredSpectrum& s) {
         const auto e = ElementsOf(s.formula);
         return !e.empty() && std::all_of(e.begin(), e.end(), [](const std::string& x) {
           return x == "C" || x == "H" || x == "N" || x == "O";
         });
       }},
      {"atom counts Cl > 1 and O = 1", [](auto& b) { SetAtoms(b, {{"Cl", '>', 1}, {"O", '=', 1}}); },
       [](const StoredSpectrum& s) {
         // Indexing the map gives 0 for an element that is not in the formula. A missing O
         // therefore fails the test for exactly one, while in the next case a formula without
         // carbon passes C < 7. That is why an empty formula has to be ruled out separately.
         auto a = AtomsOf(s.formula);
         return !s.formula.empty() && a["Cl"] > 1 && a["O"] == 1;
       }},
      {"atom count C < 7", [](auto& b) { SetAtoms(b, {{"C", '<', 7}}); },
       [](const StoredSpectrum& s) { return !s.formula.empty() && AtomsOf(s.formula)["C"] < 7; }},
      {"peak at 91 of at least half the base peak", [](auto& b) { SetPeaks(b, 0, {{91, 50, 100, 'N'}}); },
       [](const StoredSpectrum& s) { return Percent(AbundanceAt(s, 91), BasePeak(s)) >= 50; }},
      {"nothing at 77 above half a percent", [](auto& b) { SetPeaks(b, 0, {{77, 0, 0, 'N'}}); },
       [](const StoredSpectrum& s) { return Percent(AbundanceAt(s, 77), BasePeak(s)) == 0; }},
      {"loss of 15 from the MW above 10 %", [](auto& b) { SetPeaks(b, 0, {{15, 10, 100, 'L'}}); },
       [](const StoredSpectrum& s) {
         // Without a molecular weight the loss is counted from the highest m/z. With MW 162 a loss
         // of 15 looks at m/z 147, which must reach 10 percent of the base peak.
         const int32_t top = s.nominalMW > 0 ? s.nominalMW : HighestMz(s);
         return Percent(AbundanceAt(s, top - 15), BasePeak(s)) >= 10;
       }},
      {"highest m/z", [topOfFirst](auto& b) { SetPeaks(b, 0, {{topOfFirst, 0, 1000, 'M'}}); },
       [topOfFirst](const StoredSpectrum& s) { return HighestMz(s) == topOfFirst; }},
      {"m/z 43 among the three tallest", [](auto& b) { SetPeaks(b, 0, {{43, 1, 3, 'R'}}); },
       [](const StoredSpectrum& s) {
         const int64_t a = AbundanceAt(s, 43);
         // A spectrum without the peak would otherwise get a rank, namely one behind all its
         // peaks, and could pass if it had only one or two.
         if (a <= 0) return false;
         int rank = 1;
         // Only strictly taller peaks push the rank down, so equal peaks share the better rank.
         // With abundances 999, 500 and 500, a peak of 500 has rank 2.
         for (const auto& p : s.peaks) rank += p.abundance > a ? 1 : 0;
         return rank <= 3;
       }},
      {"relative: 43 between half and twice 57", [](auto& b) { SetPeaks(b, 1, {{57, 1, 100, 'N'}, {43, 50, 200, 'N'}}); },
       [](const StoredSpectrum& s) {
         const int64_t ref = AbundanceAt(s, 57);
         // The reference has to meet its own condition of at least 1 percent. Against a base peak
         // of 999, an abundance of 5 rounds to 1 and passes, while 4 rounds to 0 and fails.
         // Testing ref first also keeps the division below away from zero.
         if (ref <= 0 || Percent(ref, BasePeak(s)) < 1) return false;
         // With 400 at m/z 57, an abundance of 600 at 43 gives 150 and passes, and 900 gives 225
         // and fails.
         const int64_t percent = Percent(AbundanceAt(s, 43), ref);  // may be well above 100
         return percent >= 50 && percent <= 200;
       }},
      {"other database bit 4", [](auto& b) { b.otherDbBits = 4; },
       [](const StoredSpectrum& s) { return (s.otherDbFlags & 4) != 0; }},
      {"exact mass window", [](auto& b) { b.exactMassLow = PackMass(150.0); b.exactMassHigh = PackMass(160.5); },
       [](const StoredSpectrum& s) {
         const double m = UnpackMass(s.exactMass);
         // The limits are packed and unpacked like the stored mass, so rounding in the packed form
         // affects both sides alike. Both ends are inclusive, and a packed mass of 0 counts as
         // having none.
         return s.exactMass != 0 && m >= UnpackMass(PackMass(150.0)) && m <= UnpackMass(PackMass(160.5));
       }},
      {"charge", [](auto& b) { b.chargeMin = 2; b.chargeMax = 3; },
       [](const StoredSpectrum& s) { return s.charge >= 2 && s.charge <= 3; }},
      {"several at once", [](auto& b) {
         b.mwMin = 100; b.mwMax = 300;
         SetElements(b, 1, {"C", "H", "O", "Cl"});
         // Constraints of different kinds must all hold, but the bits within this mask are
         // alternatives. Flags of 4 pass because 4 & 5 is not zero, and the copy's flags of 2
         // fail.
         b.otherDbBits = 1 | 4;
       },
       [](const StoredSpectrum& s) {
         const auto e = ElementsOf(s.formula);
         return s.nominalMW >= 100 && s.nominalMW <= 300 && (s.otherDbFlags & 5) != 0 && !e.empty() &&
                std::all_of(e.begin(), e.end(), [](const std::string& x) {
                  return x == "C" || x == "H" || x == "O" || x == "Cl";
                });
       }},
  };
}

// The expected hits are kept as positions in the list sent, not as identifiers, because the value
// in each per-hit array can be worked out from the position.
TEST_F(ConstraintCommands, ApplyKeepsExactlyThePassingHitsInOrderWithTheirArrays) {
  const std::vector<int32_t> ids = AllIdsDescending();
  for (const ConstraintCase& c : Cases(spectra_)) {
    SCOPED_TRACE(c.what);
    EngineConstraintBlock block = OpenBlock();
    c.set(block);
    const Applied a = Apply(ids, &block);
    ASSERT_EQ(a.result, kEngineOk);
    std::vector<size_t> expected;  // positions in the list sent
    for (size_t i = 0; i < ids.size(); ++i) {
      if (c.keeps(ById(ids[i]))) expected.push_back(i);
    }
    EXPECT_GT(expected.size(), 0u);  // every case narrows, and none to nothing
    EXPECT_LT(expected.size(), ids.size());
    // This must stop the test when the counts differ, because the loop below uses expected.size()
    // to index the returned arrays.
    ASSERT_EQ(static_cast<size_t>(a.hitCount), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      const size_t from = expected[k];
      // Hit k must come from position expected[k], together with its entry in each array. For
      // database bit 4 the first hit kept is identifier 298 from position 3, so it brings 1003,
      // 2003, 3003, 3.5 and 3.
      EXPECT_EQ(static_cast<int32_t>(a.hits[k].id), ids[from]);
      EXPECT_EQ(a.v1[k], static_cast<int32_t>(1000 + from));
      EXPECT_EQ(a.v2[k], static_cast<int32_t>(2000 + from));
      EXPECT_EQ(a.v3[k], static_cast<int32_t>(3000 + from));
      EXPECT_EQ(a.c0[k], static_cast<float>(from) + 0.5f);
      EXPECT_EQ(a.h16[k], static_cast<int16_t>(from));
    }
  }
}

TEST_F(ConstraintCommands, ApplyCountsMaxHitsInPassingHitsAndDropsHitsOfNoLibrary) {
  EngineConstraintBlock block = OpenBlock();
  block.otherDbBits = 4;  // every third spectrum: identifiers 1, 4, 7, ...
  // The list starts with 301, 300 and 299, and none of them has the bit. If the limit were applied
  // before the constraint, nothing would be left.
  const Applied three = Apply(AllIdsDescending(), &block, 3);
  ASSERT_EQ(three.result, kEngineOk);
  ASSERT_EQ(three.hitCount, 3);
  EXPECT_EQ(static_cast<int32_t>(three.hits[0].id), 298);
  EXPECT_EQ(static_cast<int32_t>(three.hits[1].id), 295);
  EXPECT_EQ(static_cast<int32_t>(three.hits[2].id), 292);

  // Without anything active every hit passes, still at most maxHits.
  const EngineConstraintBlock open = OpenBlock();
  const Applied all = Apply({5, 3, 9}, &open, 2);
  ASSERT_EQ(all.result, kEngineOk);
  EXPECT_EQ(all.hitCount, 2);
  EXPECT_EQ(all.v1[1], 1001);

  // A hit of an unregistered library or of a spectrum the library does not have passes nothing.
  std::vector<int32_t> ids = {1, 4, 999999, 7};
  // Identifiers 1, 4 and 7 have bit 4. The last of them was sent at position 3, so the value 1003
  // has to move up to index 2 when 999999 drops out.
  Applied mixed = Apply(ids, &block);
  ASSERT_EQ(mixed.result, kEngineOk);
  EXPECT_EQ(mixed.hitCount, 3);
  EXPECT_EQ(mixed.v1[2], 1003);
  Request req(ENGINE_APPLY_CONSTRAINTS);
  // The last member is the library's position. Identifier 1 would pass in library 0, so only the
  // unregistered position 5 can remove it. No per-hit arrays are handed over here, and the call
  // must still succeed.
  std::vector<EngineHit> hits = {EngineHit{1, 0, 5}, EngineHit{4, 0, 0}};
  req.r.constraints = &block;
  req.r.hits = hits.data();
  req.r.hitCapacity = req.r.hitCount = 2;
  ASSERT_EQ(req.Call(), kEngineOk);
  ASSERT_EQ(static_cast<int32_t>(req.r.hitCount), 1);
  EXPECT_EQ(static_cast<int32_t>(hits[0].id), 4);
}

TEST_F(ConstraintCommands, MalformedBlocksAreRefusedAndLeaveTheHitsAlone) {
  // Each entry breaks one thing in an otherwise open block. The unknown element stands second,
  // after a good one, so a check of the first symbol alone would miss it.
  const std::vector<std::pair<const char*, std::function<void(EngineConstraintBlock&)>>> bad = {
      {"negative element count", [](auto& b) { b.elementCount = -1; }},
      {"unknown element", [](auto& b) { SetElements(b, 0, {"C", "Xx"}); }},
      {"element mode 3", [](auto& b) { SetElements(b, 3, {"C"}); }},
      {"negative atom-condition count", [](auto& b) { b.atomConditionCount = INT32_MIN; }},
      {"comparison '!'", [](auto& b) { SetAtoms(b, {{"C", '!', 3}}); }},
      {"comparison NUL", [](auto& b) { SetAtoms(b, {{"C", '\0', 3}}); }},
      {"lower-case symbol", [](auto& b) { SetAtoms(b, {{"cl", '=', 1}}); }},
      {"negative peak count", [](auto& b) { b.peakCount = -5; }},
      {"peak kind 'Z'", [](auto& b) { SetPeaks(b, 0, {{43, 0, 1000, 'Z'}}); }},
      {"peak mode 7", [](auto& b) { SetPeaks(b, 7, {{43, 0, 1000, 'N'}}); }},
  };
  for (const auto& [what, set] : bad) {
    SCOPED_TRACE(what);
    // A fresh block for each entry keeps one fault from hiding another.
    EngineConstraintBlock block = OpenBlock();
    set(block);
    const Applied a = Apply({3, 2, 1}, &block);
    EXPECT_EQ(a.result, kEngineBadArgument);
    // A refused call must not have begun to filter: the count stays 3, and the first hit is still
    // the first one sent.
    EXPECT_EQ(a.hitCount, 3);
    EXPECT_EQ(static_cast<int32_t>(a.hits[0].id), 3);
    EXPECT_EQ(Search(ENGINE_SEARCH_SPECTRUM, spectra_[0], 100, &block, false).result, kEngineBadArgument);
  }
  // Counts above the ten items the block holds are read as ten.
  EngineConstraintBlock many = OpenBlock();
  // All ten slots are filled, so a count cut down to ten reads only symbols that were set here.
  SetElements(many, 1, {"C", "H", "O", "N", "Cl", "Br", "S", "P", "F", "Si"});
  many.elementCount = 5000;
  // A spectrum with nothing at m/z 0 has 0 percent there, which lies within 0 to 1000, so these
  // ten conditions do not empty the result.
  SetPeaks(many, 0, std::vector<Peak>(10, Peak{0, 0, 1000, 'N'}));
  many.peakCount = INT32_MAX;
  EngineConstraintBlock ten = many;
  ten.elementCount = ten.peakCount = 10;
  const std::vector<int32_t> ids = AllIdsDescending();
  const Applied capped = Apply(ids, &many), exact = Apply(ids, &ten);
  ASSERT_EQ(capped.result, kEngineOk);
  ASSERT_EQ(exact.result, kEngineOk);
  EXPECT_EQ(capped.hitCount, exact.hitCount);
  // Without this, two empty answers would also count as equal.
  EXPECT_GT(capped.hitCount, 0);

  // No block, a negative count of hits, or hits without their array.
  Request req(ENGINE_APPLY_CONSTRAINTS);
  // The calls below share one request and change one field at a time. With no hits announced, only
  // the missing block can be the reason for this refusal.
  req.r.hitCount = 0;
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  req.r.constraints = &many;
  req.r.hitCount = -1;
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  // Four hits are announced but there is no array for them. A count of zero, tried next, needs no
  // array.
  req.r.hitCount = 4;
  EXPECT_EQ(req.Call(), kEngineBadArgument);
  req.r.hitCount = 0;
  EXPECT_EQ(req.Call(), kEngineOk);
}

TEST_F(ConstraintCommands, SearchesRankOnlyPassingSpectraSoMaxHitsCountsThem) {
  // The constrained search equals the unconstrained ranking with the failing hits taken out.
  const std::vector<ConstraintCase> cases = Cases(spectra_);
  for (size_t q : {size_t{1}, size_t{40}}) {
    const StoredSpectrum& query = spectra_[q];
    // The presearch is off and the limit is far above the library's size, so this ranking can
    // serve as the reference for every case.
    const Answer full = Search(ENGINE_SEARCH_SPECTRUM, query, 6000, nullptr, true);
    ASSERT_EQ(full.result, kEngineOk);
    for (const ConstraintCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " query " + std::to_string(q));
      EngineConstraintBlock block = OpenBlock();
      c.set(block);
      std::vector<int32_t> expected;
      for (int32_t id : full.ids) {
        if (c.keeps(ById(id))) expected.push_back(id);
      }
      for (int32_t code : {ENGINE_SEARCH_SPECTRUM, ENGINE_SEARCH_SPECTRUM_REFINE}) {
        const Answer five = Search(code, query, 5, &block, true);
        ASSERT_EQ(five.result, kEngineOk);
        // A case may leave fewer than five hits. The charge case can keep just one spectrum, and
        // the end of the slice must not go past it.
        const std::vector<int32_t> head(expected.begin(), expected.begin() + std::min<size_t>(5, expected.size()));
        EXPECT_EQ(five.ids, head);
      }
      // With the presearch every hit passes too.
      const Answer presearched = Search(ENGINE_SEARCH_SPECTRUM, query, 100, &block, false);
      ASSERT_EQ(presearched.result, kEngineOk);
      for (int32_t id : presearched.ids) EXPECT_TRUE(c.keeps(ById(id))) << id;
    }
  }
}

TEST_F(ConstraintCommands, MwSearchesApplyTheBlock) {
  EngineConstraintBlock block = OpenBlock();
  SetElements(block, 0, {"C", "H", "Cl", "O"});
  block.otherDbBits = 4;
  const StoredSpectrum& query = spectra_[1];  // 2,5-dichlorophenol, MW 162
  auto keeps = [](const StoredSpectrum& s) {
    return s.nominalMW == 162 && ElementsOf(s.formula) == std::set<std::string>{"C", "H", "Cl", "O"} &&
           (s.otherDbFlags & 4) != 0;
  };
  std::vector<int32_t> expected;
  size_t withMw = 0;
  for (size_t i = 0; i < spectra_.size(); ++i) {
    withMw += spectra_[i].nominalMW == 162 ? 1 : 0;
    if (keeps(spectra_[i])) expected.push_back(static_cast<int32_t>(i + 1));
  }
  ASSERT_GT(expected.size(), 0u);
  // At least one spectrum of MW 162 must fail the block. Otherwise a search that ignored the block
  // would pass this test.
  ASSERT_GT(withMw, expected.size());

  Request plain(ENGINE_SEARCH_MW);
  plain.At(0);
  std::vector<EngineHit> hits(6000);
  plain.r.hits = hits.data();
  plain.r.hitCapacity = plain.r.maxHits = 6000;
  plain.r.constraints = &block;
  std::strcpy(plain.r.text, "162");
  ASSERT_EQ(plain.Call(), kEngineOk);
  std::vector<int32_t> got;
  for (int32_t i = 0; i < plain.r.hitCount; ++i) got.push_back(static_cast<int32_t>(hits[static_cast<size_t>(i)].id));
  // The expected list was built in ascending order, so without a query record the hits have to
  // come back in order of identifier.
  EXPECT_EQ(got, expected);

  // With a query record the order may follow the match, so the hits are only tested for passing
  // the block, and the list must not be empty.
  const Answer withQuery = Search(ENGINE_SEARCH_MW, query, 6000, &block, false, 0, "162");
  ASSERT_EQ(withQuery.result, kEngineOk);
  ASSERT_FALSE(withQuery.ids.empty());
  for (int32_t id : withQuery.ids) EXPECT_TRUE(keeps(ById(id))) << id;
}

TEST_F(ConstraintCommands, PenalizeLowersCompoundsOfNoOtherDatabaseInReferenceLibraries) {
  // A user library carries no other-database information: nothing is penalized there.
  const Answer userPlain = Search(ENGINE_SEARCH_SPECTRUM, spectra_[13], 100, nullptr, false, 0);
  const Answer userPenalized = Search(ENGINE_SEARCH_SPECTRUM, spectra_[13], 100, nullptr, false, 1);
  ASSERT_EQ(userPlain.result, kEngineOk);
  EXPECT_EQ(userPenalized.ids, userPlain.ids);
  EXPECT_EQ(userPenalized.match, userPlain.match);

  // The same spectra as a main library. Spectrum 14 and its copy 301 have the same peaks;
  // only the copy is listed in another database.
  ASSERT_EQ(Register({BuildLibrary("main", LibraryKind::kMain, spectra_)}), kEngineOk);
  const Answer plain = Search(ENGINE_SEARCH_SPECTRUM, spectra_[13], 100, nullptr, false, 0);
  const Answer penalized = Search(ENGINE_SEARCH_SPECTRUM, spectra_[13], 100, nullptr, false, 1);
  ASSERT_EQ(plain.result, kEngineOk);
  ASSERT_EQ(penalized.result, kEngineOk);
  ASSERT_GE(plain.ids.size(), 2u);
  EXPECT_EQ(plain.ids[0], 14);  // a tie goes to the earlier spectrum
  EXPECT_EQ(plain.ids[1], 301);
  EXPECT_EQ(plain.match[0], plain.match[1]);
  ASSERT_FALSE(penalized.ids.empty());
  // Both score the same without the penalty. Identifier 14 then loses 50 points, while the copy
  // keeps its score because its flags are not zero, and so the order turns round.
  EXPECT_EQ(penalized.ids[0], 301);
  EXPECT_EQ(penalized.match[0], plain.match[0]);
  // Other hits may now stand between the two, so the position of 14 has to be looked up before its
  // score is compared.
  const auto own = std::find(penalized.ids.begin(), penalized.ids.end(), 14);
  ASSERT_NE(own, penalized.ids.end());
  EXPECT_EQ(penalized.match[static_cast<size_t>(own - penalized.ids.begin())], plain.match[0] - 50);
}

TEST_F(ConstraintCommands, FactsFollowTheLibraryWhenSpectraAreAdded) {
  EngineConstraintBlock block = OpenBlock();
  std::strcpy(block.nameFragment, "ZEBRAFIX");
  ASSERT_EQ(Apply({1, 2}, &block).hitCount, 0);  // the facts are loaded now
  StoredSpectrum extra = spectra_[2];
  // The lower-case name also shows that a spectrum added later is matched without regard to case.
  extra.name = "zebrafix compound";
  Record record;
  FillRecord(extra, record);
  ASSERT_EQ(Add(0, *record), kEngineOk);
  const int32_t id = record->idLow;
  // The new spectrum is sent second, so it has to move to the front when its neighbours drop out.
  const Applied a = Apply({1, id, 2}, &block);
  ASSERT_EQ(a.result, kEngineOk);
  ASSERT_EQ(a.hitCount, 1);
  EXPECT_EQ(static_cast<int32_t>(a.hits[0].id), id);
}

}  // namespace
}  // namespace tolvan32::testing

namespace tolvan32 {
namespace {

TEST(FormulaElements, ReadsPlainAndBracketedFormulasAndRefusesTheRest) {
  auto atoms = [](std::string_view formula) {
    std::vector<ElementAtoms> e;
    std::map<std::string, uint32_t> out;
    // A refused formula becomes an empty map, which is what the loop over the refused formulas
    // tests for.
    if (!FormulaElements(formula, &e)) return out;
    for (const ElementAtoms& a : e) {
      // The low byte is the first letter and the high byte the second, or a space. "Cl" is 0x6C43,
      // which gives 0x43 'C' and 0x6C 'l'.
      std::string symbol(1, static_cast<char>(a.element & 0xFF));
      if ((a.element >> 8) != ' ') symbol += static_cast<char>(a.element >> 8);
      // Assigning, not adding, means that FormulaElements has to merge repeated symbols itself.
      // For CH3CH2OH it must deliver one H entry of 3 + 2 + 1 = 6.
      out[symbol] = a.atoms;
    }
    return out;
  };
  using M = std::map<std::string, uint32_t>;
  EXPECT_EQ(atoms("C6H4Cl2O"), (M{{"C", 6}, {"H", 4}, {"Cl", 2}, {"O", 1}}));
  EXPECT_EQ(atoms("CH3CH2OH"), (M{{"C", 2}, {"H", 6}, {"O", 1}}));  // a symbol written twice
  EXPECT_EQ(atoms("C9H21ClSi"), (M{{"C", 9}, {"H", 21}, {"Cl", 1}, {"Si", 1}}));
  EXPECT_EQ(atoms("(CH3)3SiCl"), (M{{"C", 3}, {"H", 9}, {"Si", 1}, {"Cl", 1}}));
  // The number after the dot multiplies everything that follows it: H is 5 times 2, and O is 4 + 5
  // = 9.
  EXPECT_EQ(atoms("CuSO4.5H2O"), (M{{"Cu", 1}, {"S", 1}, {"O", 9}, {"H", 10}}));
  EXPECT_EQ(atoms("C2D6O"), (M{{"C", 2}, {"D", 6}, {"O", 1}}));
  // One bad part refuses the whole formula: C6Xx2 does not fall back to its readable C6.
  for (const char* refused : {"", "C6Xx2", "c6h6", "C6(H6", "Q"}) EXPECT_TRUE(atoms(refused).empty()) << refused;
}

TEST(UpperCp1252, RaisesAsciiAndAccentedLettersOnly) {
  // No single offset fits all letters: E9 falls by 0x20 to C9, 9A by 0x10 to 8A, and FF goes to
  // 9F. F7 is the division sign, and taking 0x20 from it would turn it into the multiplication
  // sign D7.
  EXPECT_EQ(UpperCp1252("caf\xE9ine 2,4-d \xF7 \xFF \x9A"), "CAF\xC9INE 2,4-D \xF7 \x9F \x8A");
}

}  // namespace
}  // namespace tolvan32
