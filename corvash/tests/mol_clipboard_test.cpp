// MOL files through the Qt clipboard (offscreen): saving what another program put there,
// with the result codes for reactions and short molecules, putting a file there, and the
// plain clipboard text as UTF-16.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

#include "corvash/corvash_ui.h"
#include "corvash/tests/gui_test_support.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "platform/utf16.h"

namespace {

// Ethane: two atoms, one bond, "M  END" on line 7; a data line follows that must not come.
const char kEthane[] =
    "Ethane\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0\n    1.5000    0.0000    0.0000 C   0  0\n"
    "  1  2  1  0\nM  END\n> <NOTE>\n";

// Builds the record form: each line becomes one length byte followed by its characters, with no
// line end. "Ethane" gives 7 bytes, a 6 and the six letters, and an empty line gives a single zero
// byte. The length has to fit in that byte, so keep lines below 256 characters.
QByteArray Mdlct(const std::vector<std::string>& lines) {
  QByteArray out;
  for (const auto& l : lines) {
    out.append(static_cast<char>(l.size()));
    out.append(l.data(), static_cast<qsizetype>(l.size()));
  }
  return out;
}

// A null mime leaves the bytes out and an empty text adds no text, so a case can offer either form
// alone. The clipboard takes ownership of the object, so it is not deleted here.
void Offer(const char* mime, const QByteArray& bytes, const QString& text = {}) {
  auto* data = new QMimeData;
  if (mime != nullptr) data->setData(mime, bytes);
  if (!text.isEmpty()) data->setText(text);
  QGuiApplication::clipboard()->setMimeData(data);
}

std::u16string U16(const std::filesystem::path& p) { return platform::Utf8ToUtf16(p.string()); }

TEST(MolClipboard, SavesWhatTheClipboardOffersWithThePartsResultCodes) {
  corvash_test::App();
  testing_support::TempDir dir;
  const auto file = dir / "clipboard.mol";
  // kEthane with each LF turned into CRLF and cut after "M  END", so the note line is gone.
  const std::string ethaneOut =
      "Ethane\r\n  test\r\n\r\n  2  1  0  0  0  0  0  0  0  0999 V2000\r\n"
      "    0.0000    0.0000    0.0000 C   0  0\r\n    1.5000    0.0000    0.0000 C   0  0\r\n"
      "  1  2  1  0\r\nM  END\r\n";
  struct Case {
    const char* title;
    const char* mime;
    QByteArray bytes;
    QString text;
    // An available of 1 does not promise a saved molecule: the reaction and the short inputs are
    // available, yet give 2 and 3.
    int32_t available, result;
    const char* written;  // nullptr: no file
  };
  // In the overrun case the length byte says 9 but only four characters follow, so just the two
  // whole records x and y are written. The last case expects kEthane itself: its LF line ends and
  // the note line stay.
  const Case cases[] = {
      {"molfile text: written up to M  END", "chemical/x-mdl-molfile", QByteArray(kEthane), {}, 1, 0, ethaneOut.c_str()},
      {"records: the same", "application/x-mdlct",
       Mdlct({"Ethane", "  test", "", "  2  1  0  0  0  0  0  0  0  0999 V2000",
              "    0.0000    0.0000    0.0000 C   0  0", "    1.5000    0.0000    0.0000 C   0  0", "  1  2  1  0",
              "M  END", "> <NOTE>"}),
       {}, 1, 0, ethaneOut.c_str()},
      {"a reaction leaves an empty file", "application/x-mdlct", Mdlct({"$RXN", "", "", "  1  1"}), {}, 1, 2, ""},
      {"four lines are too few", "chemical/x-mdl-molfile", QByteArray("a\nb\nc\n  0  0\n"), {}, 1, 3,
       "a\r\nb\r\nc\r\n  0  0\r\n"},
      {"a record running past the data ends the walk", "application/x-mdlct",
       Mdlct({"x", "y"}) + QByteArray("\x09only"), {}, 1, 3, "x\r\ny\r\n"},
      {"plain text alone is no molecule", nullptr, {}, QString("just text"), 0, -1, nullptr},
      {"plain text marked as a molfile", "application/x-mdlsk", {}, QString(kEthane), 1, 0, kEthane},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Without this, a file left by the case before could satisfy the content check or break the
    // check for no file.
    std::filesystem::remove(file);
    Offer(c.mime, c.bytes, c.text);
    EXPECT_EQ(IsMDLClipboardAvailable(), c.available);
    EXPECT_EQ(GetMDLClipboardData(nullptr, U16(file).c_str()), c.result);
    if (c.written == nullptr) {
      EXPECT_FALSE(std::filesystem::exists(file));
    } else {
      EXPECT_EQ(platform::ReadWholeFile(file).value_or("<none>"), c.written);
    }
  }
  Offer("chemical/x-mdl-molfile", QByteArray(kEthane));
  EXPECT_EQ(GetMDLClipboardData(nullptr, U16(dir / "no folder" / "x.mol").c_str()), 1);
}

TEST(MolClipboard, PutsAFileThereAndTheTextComesBackAsUtf16) {
  corvash_test::App();
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "in.mol", kEthane);
  ASSERT_EQ(SetMDLCTClipboardData(nullptr, U16(dir / "in.mol").c_str()), 0);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("chemical/x-mdl-molfile"), QByteArray(kEthane));
  EXPECT_EQ(data->data("application/x-mdlct").left(7), Mdlct({"Ethane"}));
  EXPECT_TRUE(data->data("application/x-mdlct").endsWith('\0'));
  ASSERT_EQ(GetMDLClipboardData(nullptr, U16(dir / "back.mol").c_str()), 0);  // and back
  // A last line without a line end: only the text forms.
  testing_support::WriteTextFile(dir / "open.mol", "Ethane\n  test\n\nM  END");
  ASSERT_EQ(SetMDLCTClipboardData(nullptr, U16(dir / "open.mol").c_str()), 0);
  // Asked for again, because the object behind data belonged to the contents that the call above
  // replaced.
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-mdlct"));
  EXPECT_EQ(SetMDLCTClipboardData(nullptr, U16(dir / "missing.mol").c_str()), -1);

  Offer(nullptr, {}, QString("abc"));
  ASSERT_EQ(GetClipboarText(nullptr, U16(dir / "text.msp").c_str()), 0);
  // Three UTF-16 units, low byte first, with no byte order mark and no terminator. The length 6 is
  // needed because a plain C string would end at the first zero byte.
  EXPECT_EQ(platform::ReadWholeFile(dir / "text.msp").value_or(""), std::string("a\0b\0c\0", 6));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(GetClipboarText(nullptr, U16(dir / "none.msp").c_str()), -1);
}

}  // namespace
