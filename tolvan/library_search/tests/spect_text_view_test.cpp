// The text pane on real spectra of ei.msp: its peak tables in columns whose numbers stand
// right-aligned and whose rows never break between an m/z and its intensity, at every width
// and with or without wrapping; and its InChIKey links: the key itself asks for a query of the
// whole key, "Non-stereo" for a text query, each by a real click on the link.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/views/ui/qt_view_style.h"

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

// The peak tables of the pane's document: each a table of (m/z, intensity, separator) cells.
std::vector<QTextTable*> PeakTables(QTextDocument& document) {
  document.documentLayout()->documentSize();  // laid out now
  std::vector<QTextTable*> tables;
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) tables.push_back(table);
  }
  return tables;
}

TEST(SpectTextView, PeakTablesStayInRightAlignedColumnsAtEveryWidth) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  GuiTestApp();
  SpectrumRef spectrum;
  for (Spectrum& s : ReadMspForTests(*ei).spectra) {
    if (s.Peaks.size() < 40) continue;  // a long m/z list, three digits and more
    spectrum.Mutable() = std::move(s);
    break;
  }
  ASSERT_FALSE(spectrum->Peaks.empty());

  struct Case {
    bool wrap;
    int width;
    int minColumns, maxColumns;  // the pairs a row holds
  };
  const Case cases[] = {
      {false, 220, 5, 5},  // no wrapping: always five pairs, the pane scrolls sideways
      {false, 1400, 5, 5},
      {true, 220, 1, 2},  // wrapping: as many pairs as fit
      {true, 520, 2, 5},  // as many as the font lets fit; every cell still one line
      {true, 1400, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + (c.wrap ? " wrapped" : " not wrapped"));
    CSpectTextView view;
    CSpectTextViewProp prop = view.Prop();
    prop.wrapSynonyms = c.wrap;
    prop.tenLargestPeaks = true;
    prop.massIntensityList = true;
    prop.noiseLevel = 0;
    view.ApplyViewProp(prop);
    view.resize(c.width, 500);
    view.show();
    view.SetSpectrum(spectrum, nullptr);
    EXPECT_EQ(view.lineWrapMode(), c.wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    EXPECT_GE(view.PeakColumns(), c.minColumns);
    EXPECT_LE(view.PeakColumns(), c.maxColumns);
    const std::vector<QTextTable*> tables = PeakTables(*view.document());
    ASSERT_EQ(tables.size(), 2u) << "the ten largest peaks and the m/z list";
    for (QTextTable* table : tables) {
      EXPECT_EQ(table->columns(), 3 * view.PeakColumns());
      for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
          const QTextTableCell cell = table->cellAt(row, column);
          const QTextBlock block = cell.firstCursorPosition().block();
          if (block.text().isEmpty()) continue;  // past the last pair of the last row
          ASSERT_EQ(block.layout()->lineCount(), 1) << "row " << row << " column " << column;
          if (column % 3 == 2) {
            EXPECT_EQ(block.text(), QStringLiteral(" |"));
          } else {
            EXPECT_TRUE(block.blockFormat().alignment() & Qt::AlignRight) << block.text().toStdString();
            bool number = false;
            block.text().toDouble(&number);
            EXPECT_TRUE(number) << block.text().toStdString();
          }
        }
      }
    }
  }
}

TEST(SpectTextView, AWrappedPaneLaysItsTableOutAgainWhenItsWidthChangesThePairsARow) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  GuiTestApp();
  SpectrumRef spectrum;
  spectrum.Mutable() = std::move(ReadMspForTests(*ei).spectra.front());
  CSpectTextView view;
  CSpectTextViewProp prop = view.Prop();
  prop.wrapSynonyms = true;
  view.ApplyViewProp(prop);
  view.resize(1400, 400);
  view.show();
  view.SetSpectrum(spectrum, nullptr);
  EXPECT_EQ(view.PeakColumns(), kMaxScreenPeakColumns);
  view.resize(200, 400);
  QApplication::processEvents();
  EXPECT_LT(view.PeakColumns(), kMaxScreenPeakColumns);
  EXPECT_EQ(PeakTables(*view.document()).front()->columns(), 3 * view.PeakColumns());
}

// Panes are set again after every search (the unknown's pane keeps its spectrum through a
// whole batch): the same text keeps the laid-out document and where the user scrolled to;
// another spectrum or another font lays the pane out anew.
TEST(SpectTextView, TheSameTextAgainKeepsThePaneAsItWasAndOtherTextReplacesIt) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  GuiTestApp();
  auto spectra = ReadMspForTests(*ei).spectra;
  ASSERT_GE(spectra.size(), 2u);
  SpectrumRef first, again, other;
  first.Mutable() = spectra[0];
  again.Mutable() = spectra[0];
  other.Mutable() = spectra[1];
  ASSERT_NE(spectra[0].Name, spectra[1].Name);
  CSpectTextView view;
  view.resize(300, 120);
  view.show();
  view.SetSpectrum(first, nullptr);
  QApplication::processEvents();
  ASSERT_GT(view.verticalScrollBar()->maximum(), 20);
  view.verticalScrollBar()->setValue(20);
  const int revision = view.document()->revision();

  view.SetSpectrum(again, nullptr);
  EXPECT_EQ(view.document()->revision(), revision);
  EXPECT_EQ(view.verticalScrollBar()->value(), 20);

  view.SetSpectrum(other, nullptr);
  EXPECT_TRUE(view.document()->toPlainText().contains(QString::fromStdString(spectra[1].Name)));
  EXPECT_FALSE(view.document()->toPlainText().contains(QString::fromStdString(spectra[0].Name)));

  const QString text = view.document()->toPlainText();
  CSpectTextViewProp prop = view.Prop();
  prop.font.height += 4;
  ASSERT_TRUE(view.ApplyViewProp(prop));
  EXPECT_NE(view.document()->revision(), revision);
  EXPECT_EQ(view.document()->toPlainText(), text);
}

// An automation run holds the panes while it searches: the spectra given meanwhile are not
// laid out, and the end of the hold shows the last of them (none is lost, none is stale).
TEST(SpectTextView, AHeldPaneWritesOnlyTheLastSpectrumWhenReleased) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  GuiTestApp();
  std::vector<SpectrumRef> spectra;
  ForEachImportedSpectrum(*ei, 3, [&](int64_t, const SpectrumRef& s) { spectra.push_back(s); });
  ASSERT_EQ(spectra.size(), 3u);
  const auto shows = [](const CSpectTextView& view, const SpectrumRef& s) {
    return view.document()->toPlainText().contains(QString::fromStdString(s->Name));
  };
  CSpectTextView view;
  view.resize(300, 120);
  view.show();
  view.SetSpectrum(spectra[0], nullptr);
  ASSERT_TRUE(shows(view, spectra[0]));
  const int revision = view.document()->revision();

  view.SetHeld(true);
  view.SetSpectrum(spectra[1], nullptr);
  CSpectTextViewProp prop = view.Prop();
  prop.font.height += 2;
  view.ApplyViewProp(prop);
  view.SetSpectrum(spectra[2], nullptr);
  EXPECT_EQ(view.document()->revision(), revision) << "nothing is laid out while held";
  EXPECT_TRUE(shows(view, spectra[0]));

  view.SetHeld(false);
  EXPECT_TRUE(shows(view, spectra[2]));
  EXPECT_FALSE(shows(view, spectra[1]));
  EXPECT_TRUE(view.font() == ToQFont(prop.font)) << "the set given while held is kept";

  // Released without anything new: the pane stays as it is.
  const int shown = view.document()->revision();
  view.SetHeld(true);
  view.SetHeld(false);
  EXPECT_EQ(view.document()->revision(), shown);
}

TEST(SpectTextView, InChIKeyLinksAskForTheWholeKeyOrATextQuery) {
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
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
