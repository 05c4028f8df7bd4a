#include "platform/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace {

using platform::InstanceMessage;

QByteArray Body(const QByteArray& frame) { return frame.mid(4); }

TEST(InstanceFrame, BatchRoundTripsWithBinaryData) {
  const std::vector<InstanceMessage> batch = {
      {"WM_TOLVAN_MESSAGE", 1, -7, {}},
      {"WM_TOLVAN_MESSAGE", 2, 0, "/data/\xC3\xA9t\xC3\xA9/a.mol"},
      {"MessageForTolvan", 0xFFFFFFFFu, 2147483647, std::string("12 34\0", 6)},
  };
  const QByteArray frame = platform::EncodeInstanceFrame(batch);
  ASSERT_GT(frame.size(), 4);
  EXPECT_EQ(static_cast<uint8_t>(frame[0]) << 24 | static_cast<uint8_t>(frame[1]) << 16 |
                static_cast<uint8_t>(frame[2]) << 8 | static_cast<uint8_t>(frame[3]),
            frame.size() - 4);
  EXPECT_EQ(platform::DecodeInstanceFrameBody(Body(frame)), batch);
}

TEST(InstanceFrame, MalformedBatchesAreRefused) {
  const QByteArray good = Body(platform::EncodeInstanceFrame({{"M", 1, 2, "x"}}));
  QCborMap noData;
  noData.insert(QStringLiteral("msg"), QStringLiteral("M"));
  noData.insert(QStringLiteral("w"), 1);
  noData.insert(QStringLiteral("l"), 2);
  QCborMap wideL = noData;
  wideL.insert(QStringLiteral("data"), QByteArray());
  wideL.insert(QStringLiteral("l"), qint64{1} << 40);
  QCborMap negativeW = wideL;
  negativeW.insert(QStringLiteral("l"), 0);
  negativeW.insert(QStringLiteral("w"), -1);

  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("\xff\x00garbage", 9),
      good.left(good.size() - 1),                    // cut short
      good + QByteArray(1, '\0'),                    // trailing bytes
      QCborValue(QCborMap()).toCbor(),               // not an array
      QCborValue(QCborArray{42}).toCbor(),           // an item that is no map
      QCborValue(QCborArray{noData}).toCbor(),       // a field missing
      QCborValue(QCborArray{wideL}).toCbor(),        // lParam beyond 32 bits
      QCborValue(QCborArray{negativeW}).toCbor(),    // negative wParam
  };
  for (const QByteArray& body : cases) {
    SCOPED_TRACE(body.toHex().toStdString());
    EXPECT_EQ(platform::DecodeInstanceFrameBody(body), std::nullopt);
  }
}

TEST(SingleInstance, OneLockHolderPerFolderAndName) {
  testing_support::TempDir dir;
  platform::SingleInstance first("Tolvan 2.0", dir.path());
  platform::SingleInstance second("Tolvan 2.0", dir.path());
  platform::SingleInstance otherProgram("Brenzik", dir.path());
  EXPECT_TRUE(first.TryBecomePrimary());
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(otherProgram.TryBecomePrimary());
  EXPECT_FALSE(second.Listen());

  struct stat st {};
  ASSERT_EQ(::stat(first.lockPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_NE(first.lockPath().filename().string().find("-" + std::to_string(::getuid())), std::string::npos);
  EXPECT_EQ(first.socketPath().filename().string(), "Tolvan_2.0-" + std::to_string(::getuid()) + ".socket");
}

class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> saved_;
  testing_support::TempDir dir_;
};

TEST_F(RuntimeFolder, PrivateXdgRuntimeDirIsUsedOtherwiseAPrivateTmpFolder) {
  const std::filesystem::path fallback = "/tmp/tolvan-" + std::to_string(::getuid());
  ::chmod(dir_.path().c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), dir_.path());

  ::chmod(dir_.path().c_str(), 0755);  // open to others: not used
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
  ::setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);

  struct stat st {};
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RuntimeFolder, FolderOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const auto foreign = dir_.path() / "foreign";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  ::setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);
  EXPECT_NE(platform::UserRuntimeFolder(), foreign);
}

}  // namespace
