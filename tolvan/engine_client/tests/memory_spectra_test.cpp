// Spectra held only in memory: their identifiers, sources and comment texts.

#include "tolvan/engine_client/memory_spectra.h"

#include <gtest/gtest.h>

namespace tolvan {

namespace {

SpectrumRef MakeSpectrum(const std::string& name, const std::string& contributor, const std::string& comment) {
  Spectrum s;
  s.Name = name;
  s.Contributor = contributor;
  s.Comment = comment;
  s.Locator.id = 777;
  s.Locator.extra = 0x5A;
  s.Locator.library = 3;
  return NewSpectrumCopy(s);
}

// A library spectrum taken into memory keeps its name and synonyms as the user reads them:
// the library's codes are decoded once, there. Texts already held in memory are never
// decoded: a user's "\u00fc" is no code for "\u03b7". Comments are in no code either way.
TEST(MemorySpectra, NamesAndSynonymsLeaveTheLibraryFormOnceOnTheWayIn) {
  struct Case {
    int8_t library;
    int32_t id;
    const char* name;  // the name, a synonym and the comment
    const char* held;  // the name and synonym held in memory
  } cases[] = {
      {3, 777, "\u00e1-Carotene", "\u03b2-Carotene"},                           // from a library
      {kLocatorImported, 5, "Unknown 2 \u00fcmlaut", "Unknown 2 \u00fcmlaut"},  // from the user's file
      {kLocatorEdited, 6, "\u03b1-Pinene", "\u03b1-Pinene"},
      {0, 0, "new \u00fc", "new \u00fc"},  // made in the program, never in a library
  };
  MemorySpectra memory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spectrum s;
    s.Name = c.name;
    s.Synonyms = {c.name, "plain"};
    s.Comment = c.name;
    s.Locator.library = c.library;
    s.Locator.id = c.id;
    SpectrumRef spectrum = NewSpectrumCopy(s);
    const int32_t id = memory.Add(spectrum, kLocatorEdited);
    const Spectrum& held = memory.Find(id)->get();
    EXPECT_EQ(held.Name, c.held);
    EXPECT_EQ(held.Synonyms, (std::vector<std::string>{c.held, "plain"}));
    EXPECT_EQ(held.Comment, c.name);
    // Taken in again, it stays as it is.
    const Spectrum& again = memory.Find(memory.Add(spectrum, kLocatorHistory))->get();
    EXPECT_EQ(again.Name, c.held);
    EXPECT_EQ(again.Synonyms, (std::vector<std::string>{c.held, "plain"}));
  }
}

TEST(MemorySpectra, NumberedFromOneWithTheirSourceAndOwnCopy) {
  MemorySpectra memory;
  SpectrumRef imported = MakeSpectrum("imported", "", "from the file");
  const SpectrumRef otherHolder = imported;  // e.g. a library window still showing it
  EXPECT_EQ(memory.Add(imported, kLocatorImported), 1);

  // The other holder keeps what it had; the map holds the registered spectrum.
  EXPECT_EQ(otherHolder->Locator.id, 777);
  EXPECT_EQ(otherHolder->Comment, "from the file");
  const SpectrumRef* stored = memory.Find(1);
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->SharesWith(imported));
  EXPECT_EQ((*stored)->Locator.id, 1);
  EXPECT_EQ((*stored)->Locator.library, kLocatorImported);
  EXPECT_EQ((*stored)->Locator.extra, 0x5A);  // carried unchanged
  // A comment stays a comment: it is not taken for the contributor.
  EXPECT_EQ((*stored)->Contributor, "");
  EXPECT_EQ((*stored)->Comment, "from the file");

  SpectrumRef edited = MakeSpectrum("edited", "by hand", "second text");
  EXPECT_EQ(memory.Add(edited, kLocatorEdited), 2);
  EXPECT_EQ(memory.Find(2)->get().Contributor, "by hand");  // both texts kept
  EXPECT_EQ(memory.Find(2)->get().Comment, "second text");
  EXPECT_EQ(memory.Find(2)->get().Locator.library, kLocatorEdited);
  EXPECT_EQ(memory.Find(3), nullptr);
  EXPECT_EQ(memory.size(), 2u);

  // The shared empty spectrum is never changed by registering it.
  SpectrumRef empty;
  EXPECT_EQ(memory.Add(empty, kLocatorHistory), 3);
  EXPECT_EQ(GetEmptySpectrum()->Locator.id, 0);
  EXPECT_EQ(memory.Find(3)->get().Locator.library, kLocatorHistory);

  memory.Clear();
  EXPECT_TRUE(memory.empty());
  EXPECT_EQ(memory.Find(1), nullptr);
  EXPECT_EQ(memory.Add(edited, kLocatorEdited), 1);  // numbering starts again
}

}  // namespace

}  // namespace tolvan
