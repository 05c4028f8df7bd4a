/*
 * Builds two modal questions and runs each through a free function that puts the dialog on the
 * stack, waits in exec() and writes to the caller's arguments only after OK, so cancelling leaves
 * name, comment or permission as they were. The structure dialog stays open until a name is
 * present. The permission dialog uses the id of the checked radio button directly as the answer,
 * both when it opens and when it is read.
 */
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "tolvan/base/show_message.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/base/string_table.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"

namespace tolvan {

namespace {

constexpr unsigned kStrSendingCaption = 33025;
constexpr unsigned kStrSendingText = 33029;

}  // namespace

CDlgClipboardStruct::CDlgClipboardStruct(const MoleculeRef& molecule, const std::string& name,
                                         const std::string& comment, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Structure"));
  name_ = new QLineEdit(Utf8Text(name), this);
  comment_ = new QLineEdit(Utf8Text(comment), this);
  auto* picture = new PictureFrame(this);
  picture->setMinimumSize(260, 200);
  // The painter outlives this constructor call, so it captures the MoleculeRef by value instead of
  // the reference parameter.
  picture->SetPainter([molecule](canvas::Canvas& c, const canvas::Rect& rect) {
    DrawStructure(rect, molecule, c, canvas::kBlack, canvas::kBlack, {});
  });
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name"), name_);
  form->addRow(QStringLiteral("Comment"), comment_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(picture, 1);
  layout->addWidget(OkCancelButtons(this));
}

std::string CDlgClipboardStruct::Name() const { return name_->text().toStdString(); }
std::string CDlgClipboardStruct::Comment() const { return comment_->text().toStdString(); }

// Returning without QDialog::accept() keeps exec() running, so an empty name gets the message and
// the focus and the dialog stays open. Only the empty string is refused; a single space passes.
void CDlgClipboardStruct::accept() {
  if (name_->text().isEmpty()) {
    ShowMessage(kMsgEnterName);
    name_->setFocus();
    return;
  }
  QDialog::accept();
}

bool EditClipboardStructure(QWidget* parent, const MoleculeRef& molecule, std::string& name, std::string& comment) {
  CDlgClipboardStruct dialog(molecule, name, comment, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.Name();
  comment = dialog.Comment();
  return true;
}

DlgAskPermission::DlgAskPermission(int answer, int purpose, QWidget* parent) : QDialog(parent) {
  // Any purpose other than kPermissionOnlineService gets the PubChem wording.
  const bool service = purpose == kPermissionOnlineService;
  setWindowTitle(service ? Utf8Text(AppString(kStrSendingCaption)) : QStringLiteral("Sending data to PubChem"));
  text_ = new QLabel(service ? Utf8Text(AppString(kStrSendingText))
                             : QStringLiteral("The structural data may be sent to PubChem "
                                              "(https://pubchem.ncbi.nlm.nih.gov) to find matching structures."),
                     this);
  text_->setWordWrap(true);
  auto* group = new QGroupBox(QStringLiteral("How should the program proceed?"), this);
  choices_ = RadioButtons(group, {"Ask each time", "Always allow data to be sent", "Never send data"});
  // button() returns null for an id the group does not have, so an unknown answer such as 7 checks
  // nothing here.
  if (QAbstractButton* chosen = choices_->button(answer)) chosen->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(group);
  layout->addWidget(OkCancelButtons(this));
}

// checkedId() is -1 while no button is checked; the maximum turns that into 0, ask each time.
int DlgAskPermission::Answer() const { return std::max(0, choices_->checkedId()); }

bool AskWebPermission(QWidget* parent, int32_t& permission, bool onlineService) {
  DlgAskPermission dialog(permission, onlineService ? kPermissionOnlineService : kPermissionPubChem, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  permission = dialog.Answer();
  return true;
}

}  // namespace tolvan
