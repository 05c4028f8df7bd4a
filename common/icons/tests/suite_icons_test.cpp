// The suite's toolbar drawings as the programs load them: every drawing is there, renders
// sharp at the small and the large sizes of a toolbar, and the theme's icon stands in only
// where the desktop has one.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include "common/icons/suite_icons.h"

namespace {

QGuiApplication& App() {
  static int argc = 1;
  static char name[] = "common_icons_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

// The share of pixels with some ink (not transparent).
double InkShare(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
  }
  return static_cast<double>(ink) / (image.width() * image.height());
}

TEST(SuiteIcons, EveryDrawingRendersAtEveryToolbarSize) {
  App();
  int drawings = 0;
  for (QDirIterator it(QStringLiteral(":/suite_icons/svg")); it.hasNext();) {
    const QString file = it.next();
    const std::string name = QFileInfo(file).completeBaseName().toStdString();
    SCOPED_TRACE(name);
    ++drawings;
    ASSERT_TRUE(suite_icons::HasDrawing(name));
    const QIcon icon = suite_icons::Icon(name);
    ASSERT_FALSE(icon.isNull());
    for (const int side : {16, 24, 48, 96}) {
      const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(image.size(), QSize(side, side)) << "drawn at the size asked, not scaled from a bitmap";
      const double ink = InkShare(image);
      EXPECT_GT(ink, 0.03) << side;
      EXPECT_LT(ink, 0.8) << side;
    }
  }
  EXPECT_GT(drawings, 0);
}

TEST(SuiteIcons, UnknownDrawingIsNullAndAThemeIconNeedsTheTheme) {
  App();
  EXPECT_FALSE(suite_icons::HasDrawing("no-such-drawing"));
  EXPECT_TRUE(suite_icons::Icon("no-such-drawing").isNull());
  // A theme name the desktop does not know falls back to the suite's drawing.
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  const QIcon cut = suite_icons::Icon("edit-cut", "edit-cut");
  ASSERT_FALSE(cut.isNull());
  EXPECT_EQ(cut.pixmap(32, 32).toImage(), suite_icons::Icon("edit-cut").pixmap(32, 32).toImage());
}

}  // namespace
