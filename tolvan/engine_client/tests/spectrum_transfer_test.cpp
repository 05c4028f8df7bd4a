// The transfer lists and the "Save comment" log.

#include "tolvan/engine_client/spectrum_transfer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SpectrumTransfer, TwoListsFilledAndCopied) {
  ClearSpectrumTransferList(0);
  ClearSpectrumTransferList(1);
  SpectrumLocator a;
  a.id = 7;
  SpectrumTransferList(0).push_back(a);
  SpectrumTransferList(5).push_back(a);  // any nonzero number is list 1
  SpectrumTransferList(1).push_back(a);
  EXPECT_EQ(CopySpectrumTransferList(0).size(), 1u);
  EXPECT_EQ(CopySpectrumTransferList(1).size(), 2u);
  ClearSpectrumTransferList(2);
  EXPECT_TRUE(CopySpectrumTransferList(1).empty());
  EXPECT_EQ(CopySpectrumTransferList(0).size(), 1u);
  ClearSpectrumTransferList(0);
}

TEST(SpectrumComment, AppendsToTheLogOnlyForLibrarySpectra) {
  testing_support::TempDir dir;
  Spectrum s;
  s.Name = "Benzene";
  s.Peaks = {{78, 999}};
  s.RegistryNumber = 0;
  int asked = 0;
  std::string offered;
  const SpectrumCommentEditor editor = [&](int32_t, const std::string& current) -> std::optional<std::string> {
    ++asked;
    offered = current;
    return std::string("caf\xC3\xA9 ok");
  };
  // Registry number 0: neither the file nor the editor.
  EXPECT_FALSE(EditSpectrumComment(NewSpectrumCopy(s), dir.path(), editor));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / kSpectrumCommentLog));

  s.RegistryNumber = 1234;
  EXPECT_TRUE(EditSpectrumComment(NewSpectrumCopy(s), dir.path(), editor));
  EXPECT_TRUE(EditSpectrumComment(NewSpectrumCopy(s), dir.path(), editor));
  EXPECT_EQ(offered, "Benzene");
  EXPECT_EQ(ReadAll(dir / kSpectrumCommentLog), "1234\tcaf\xE9 ok\n1234\tcaf\xE9 ok\n");

  // Cancelled: the file is still created, nothing is added.
  testing_support::TempDir other;
  const SpectrumCommentEditor cancel = [](int32_t, const std::string&) { return std::optional<std::string>(); };
  EXPECT_FALSE(EditSpectrumComment(NewSpectrumCopy(s), other.path(), cancel));
  EXPECT_TRUE(std::filesystem::exists(other / kSpectrumCommentLog));
  EXPECT_EQ(ReadAll(other / kSpectrumCommentLog), "");

  // A working folder that cannot be written: nothing, and no editor.
  asked = 0;
  EXPECT_FALSE(EditSpectrumComment(NewSpectrumCopy(s), dir / "missing" / "folder", editor));
  EXPECT_EQ(asked, 0);
  // A spectrum with neither peaks nor structure.
  s.Peaks.clear();
  EXPECT_FALSE(EditSpectrumComment(NewSpectrumCopy(s), dir.path(), editor));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace tolvan
