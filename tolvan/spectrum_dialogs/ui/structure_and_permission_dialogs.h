#pragma once
// Two small questions of the program: "Structure" names a structure taken from the
// clipboard before it is stored (an empty name is refused), and the web permission dialog
// asks whether data may be sent to an outside web site (PubChem, or the online service).

#include <QDialog>
#include <cstdint>
#include <string>

#include "tolvan/engine_client/molecule_ref.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace tolvan {

inline constexpr unsigned kMsgEnterName = 4059;

class CDlgClipboardStruct : public QDialog {
 public:
  CDlgClipboardStruct(const MoleculeRef& molecule, const std::string& name, const std::string& comment,
                      QWidget* parent = nullptr);
  std::string Name() const;
  std::string Comment() const;
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* CommentEdit() const { return comment_; }
  void accept() override;

 private:
  QLineEdit* name_;
  QLineEdit* comment_;
};

// Runs the Structure dialog; on OK the edited texts are written back. True on OK.
bool EditClipboardStructure(QWidget* parent, const MoleculeRef& molecule, std::string& name, std::string& comment);

// Purposes: the structure goes to PubChem, or the spectrum to the online service.
enum WebPermissionPurpose : int { kPermissionPubChem = 0, kPermissionOnlineService = 1 };

// The permission dialog over `permission` (for the online service or PubChem); on OK the
// choice is stored. True on OK.
bool AskWebPermission(QWidget* parent, int32_t& permission, bool onlineService);

// The answer is the settings' web permission: 0 ask each time, 1 always send, 2 never send.
class DlgAskPermission : public QDialog {
 public:
  DlgAskPermission(int answer, int purpose, QWidget* parent = nullptr);
  int Answer() const;
  QButtonGroup* Choices() const { return choices_; }
  QLabel* Text() const { return text_; }

 private:
  QButtonGroup* choices_;
  QLabel* text_;
};

}  // namespace tolvan
