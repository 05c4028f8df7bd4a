// The text pane's InChIKey links, on the first spectrum of ei.msp that carries a key: the key
// itself asks for a query of the whole key, "Non-stereo" for a text query, each by a real
// click on the link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextCursor>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/library_search/spect_text_view.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {

namespace {

std::string InChIKeyOf(const Spectrum& s) {
  for (const std::string& field : s.ExtraFields) {
    if (IsExtraField(field) && ExtraFieldNumber(field) == kExtraFieldInChIKey) return std::string(ExtraFieldValue(field));
  }
  return {};
}

// Clicks the middle of the first occurrence of `text` in the pane.
bool ClickText(CSpectTextView& view, const QString& text) {
  view.moveCursor(QTextCursor::Start);
  if (!view.find(text)) return false;
  QTextCursor cursor = view.textCursor();
  cursor.setPosition(cursor.selectionStart() + 2);
  view.setTextCursor(cursor);
  view.ensureCursorVisible();
  const QPoint at = view.cursorRect().center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  return true;
}

TEST(SpectTextView, InChIKeyLinksAskForTheWholeKeyOrATextQuery) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) GTEST_SKIP() << "public spectra not found: ei.msp (../shared/data/massbank)";
  GuiTestApp();
  SpectrumRef spectrum;
  std::string key;
  for (Spectrum& s : ReadMspForTests(*ei).spectra) {
    key = InChIKeyOf(s);
    if (key.empty()) continue;
    spectrum.Mutable() = std::move(s);
    break;
  }
  ASSERT_EQ(key.size(), 27u);

  std::vector<std::pair<bool, std::string>> queries;
  PubChemQueryOpener() = [&queries](bool whole, const std::string& k) { queries.emplace_back(whole, k); };
  CSpectTextView view;
  view.resize(700, 500);
  view.show();
  view.SetSpectrum(spectrum, nullptr);
  ASSERT_TRUE(view.toPlainText().contains(QString::fromStdString(key + "   Non-stereo")));

  ASSERT_TRUE(ClickText(view, QString::fromStdString(key)));
  ASSERT_TRUE(ClickText(view, QStringLiteral("Non-stereo")));
  PubChemQueryOpener() = {};
  EXPECT_EQ(queries, (std::vector<std::pair<bool, std::string>>{{true, key}, {false, key}}));

  const std::string html = CompoundHtml(spectrum, view.Prop(), CompoundTextSources{});
  EXPECT_NE(html.find("<a href=\"inchikey:" + key + "\">" + key + "</a>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"inchikey-text:" + key + "\">Non-stereo</a>"), std::string::npos);
}

}  // namespace

}  // namespace tolvan
