/*
 * Pins down what leaves the program for a web query and when. The address tests compare complete
 * addresses, so that an encoding slip anywhere in the user's text shows. The permission tests pass
 * the stored setting by reference along with a callback standing for the dialog, then check
 * whether it was asked, whether the query may go and what is stored afterwards.
 */
#include "tolvan/shell/web_queries.h"

#include <gtest/gtest.h>

#include "tolvan/shell/app_settings.h"

namespace tolvan {

namespace {

// Only the user's text is encoded; the fixed parts, such as the closing [InChIKey], stay literal.
// For example, a&b becomes a%26b, so the ampersand cannot begin a new parameter.
TEST(WebQueries, AUserTextReachesTheAddressOnlyPercentEncoded) {
  struct Case {
    bool inchiKey;
    std::string text;
    std::string address;
  };
  const Case cases[] = {
      // The whole key between two quotes (%22) for the compound database's search.
      {true, "BSYNRYMUTXBXSQ-UHFFFAOYSA-N",
       "https://www.ncbi.nlm.nih.gov/sites/entrez?cmd=search&db=pccompound&term=%22BSYNRYMUTXBXSQ-UHFFFAOYSA-N%22"
       "[InChIKey]"},
      // The text search takes the first block only.
      {false, "BSYNRYMUTXBXSQ-UHFFFAOYSA-N",
       "https://pubchem.ncbi.nlm.nih.gov/search/index.html#collection=compounds&query_type=text&query=BSYNRYMUTXBXSQ"},
      {false, "caffeine", "https://pubchem.ncbi.nlm.nih.gov/search/index.html#collection=compounds&query_type=text&query=caffeine"},
      // Characters that would end the parameter, start another, or leave the quotes are encoded.
      {true, "A\"&db=x#y z%",
       "https://www.ncbi.nlm.nih.gov/sites/entrez?cmd=search&db=pccompound&term=%22A%22%26db%3Dx%23y%20z%25%22[InChIKey]"},
      {false, "a&b=c#d/e?f", "https://pubchem.ncbi.nlm.nih.gov/search/index.html#collection=compounds&query_type=text&query=a%26b%3Dc%23d%2Fe%3Ff"},
      // UTF-8 bytes one by one, upper-case hexadecimal.
      {false, "\xC3\xA9thanol\n", "https://pubchem.ncbi.nlm.nih.gov/search/index.html#collection=compounds&query_type=text&query=%C3%A9thanol%0A"},
      {false, "", "https://pubchem.ncbi.nlm.nih.gov/search/index.html#collection=compounds&query_type=text&query="},
  };
  for (const Case& c : cases) EXPECT_EQ(PubChemQueryAddress(c.inchiKey, c.text), c.address) << c.text;
  // Letters, digits and these four marks are the unreserved characters of a URI and pass
  // unchanged.
  EXPECT_EQ(PercentEncoded("AZaz09-._~"), "AZaz09-._~");
}

// The callback runs only for the ask setting. Cancel sends nothing and keeps the setting, while an
// answer is stored and also decides the current query.
TEST(WebQueries, ThePermissionDecidesAndAnAnswerIsKept) {
  struct Case {
    int32_t stored;
    std::optional<int32_t> answer;  // nullopt: Cancel
    bool asked;
    bool sends;
    int32_t storedAfter;
  };
  const Case cases[] = {
      {kWebAlwaysAllow, std::nullopt, false, true, kWebAlwaysAllow},
      {kWebNeverSend, kWebAlwaysAllow, false, false, kWebNeverSend},
      {kWebAskEachTime, std::nullopt, true, false, kWebAskEachTime},
      {kWebAskEachTime, kWebNeverSend, true, false, kWebNeverSend},
      {kWebAskEachTime, kWebAlwaysAllow, true, true, kWebAlwaysAllow},
      {kWebAskEachTime, kWebAskEachTime, true, true, kWebAskEachTime},  // ask again next time
  };
  for (const Case& c : cases) {
    // A copy, because the call may change it while c.stored is still needed for comparison.
    int32_t permission = c.stored;
    int asked = 0;
    const bool sends = MayQueryWeb(permission, [&](int32_t current) {
      ++asked;
      EXPECT_EQ(current, c.stored);
      return c.answer;
    });
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(permission, c.storedAfter);
  }
}

// nullopt stands for Cancel: the result is false and the value untouched. The second call answers
// with a different value, so a missing store would show.
TEST(WebQueries, TheOptionsDialogStoresOnlyOnOk) {
  int32_t permission = kWebAlwaysAllow;
  EXPECT_FALSE(EditWebPermission(permission, [](int32_t) { return std::nullopt; }));
  EXPECT_EQ(permission, kWebAlwaysAllow);
  EXPECT_TRUE(EditWebPermission(permission, [](int32_t) { return std::optional<int32_t>(kWebNeverSend); }));
  EXPECT_EQ(permission, kWebNeverSend);
}

}  // namespace

}  // namespace tolvan
