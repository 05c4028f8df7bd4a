// Every public EI spectrum through the engine record and the stream form and back: the
// record keeps what the engine's code page holds of the names, the stream form all of it.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/spectrum_test_support.h"

namespace tolvan {

namespace {

// What the engine's code page keeps of a text.
std::string AsEngineKeepsIt(const std::string& utf8) {
  return platform::Cp1252ToUtf8(platform::Utf8ToCp1252Lossy(utf8));
}

TEST(MassbankRoundTrip, EveryEiSpectrumThroughRecordAndStream) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const MspTestFile file = ReadMspForTests(msp);
  ASSERT_GT(file.spectra.size(), 10000u);
  ASSERT_EQ(file.spectra.size(), file.nameLines);

  RecordWithBuffers rec;
  const EngineSpectrumRecord attached = rec.record();
  size_t refused = 0, over800 = 0, namesChanged = 0, withSynonyms = 0;
  for (size_t i = 0; i < file.spectra.size() && !HasFailure(); ++i) {
    SCOPED_TRACE(file.items[i]);
    const Spectrum& original = file.spectra[i];
    ASSERT_FALSE(original.Peaks.empty());
    if (original.Peaks.size() > 800) ++over800;
    if (!original.Synonyms.empty()) ++withSynonyms;

    Spectrum expected = original;
    expected.Name = AsEngineKeepsIt(original.Name);
    if (expected.Name != original.Name) ++namesChanged;

    // Through a freshly zero-filled record with the callers' buffers.
    std::memset(&rec.record(), 0, sizeof(EngineSpectrumRecord));
    rec.record() = attached;
    const SpectrumRecordResult result = SpectrumToEngineRecord(original, rec.record());
    if (original.Peaks.size() > 800) {
      EXPECT_EQ(result, kSpectrumRecordTooManyPeaks);
      ++refused;
    } else {
      ASSERT_EQ(result, kSpectrumRecordOk);
      Spectrum back;
      SpectrumFromEngineRecord(back, rec.record());
      ExpectSameSpectrum(expected, back, /*withStructure=*/false);
    }

    // Through the stream form, which keeps every character.
    OutStream out;
    WriteSpectrumToStream(out, original);
    InStream in(out.bytes());
    Spectrum streamed;
    ReadSpectrumFromStream(in, streamed);
    ASSERT_TRUE(in.good());
    ExpectSameSpectrum(original, streamed);
  }
  EXPECT_EQ(refused, over800);
  EXPECT_GT(withSynonyms, 0u);
  RecordProperty("spectra", static_cast<int>(file.spectra.size()));
  RecordProperty("refused_over_800_peaks", static_cast<int>(refused));
  RecordProperty("names_not_in_code_page", static_cast<int>(namesChanged));
  std::printf("%zu spectra; %zu refused (more than 800 peaks); %zu names with characters outside Windows-1252\n",
              file.spectra.size(), refused, namesChanged);
}

}  // namespace

}  // namespace tolvan
