/*
 * Builds the About box from the string table: the build date is formatted into the version text,
 * the disclaimer stands below it, and OK closes the box.
 */
#include "tolvan/spectrum_dialogs/ui/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

namespace tolvan {

namespace {

constexpr unsigned kStrVersion = 507;
constexpr unsigned kStrDisclaimer = 519;
constexpr unsigned kStrApplicationTitle = 57344;

}  // namespace

// __DATE__ is filled in when this source file is compiled, so a build that does not recompile it
// keeps showing the earlier date.
QString ProgramBuildDate() { return QStringLiteral(__DATE__); }

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About ") + Utf8Text(AppString(kStrApplicationTitle)));
  const std::string version = FormatPrintfArgs(AppString(kStrVersion), ProgramBuildDate().toStdString()).text;
  version_ = new QLabel(Utf8Text(version), this);
  version_->setAlignment(Qt::AlignHCenter);
  disclaimer_ = new QLabel(Utf8Text(AppString(kStrDisclaimer)), this);
  disclaimer_->setWordWrap(true);
  disclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // Enter closes the box without a click.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(version_);
  layout->addWidget(disclaimer_);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  // Wrapped text has no natural width of its own; fixing it lets the layout work out the height
  // that the fixed-size box then takes.
  disclaimer_->setFixedWidth(560);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the box keeps its size: OK right below the text
}

}  // namespace tolvan
