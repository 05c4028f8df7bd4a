/*
 * Lays out a question, its icon and three buttons, and turns the button pressed into an answer.
 * Each button ends the dialog with its own result code, which the caller gets from exec() and
 * passes to AnswerOf. The dialog is the parent of its widgets and deletes them with itself.
 */
#include "corvash/ask3_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "corvash/dialog_units.h"

namespace corvash {

CDlgAsk3::CDlgAsk3(const QString& caption, const QString& question, const QString& button1, const QString& button2,
                   const QString& button3, QWidget* parent)
    : QDialog(parent) {
  // Set before the dialog units are made from font(), as the sizes and positions below are worked
  // out from them.
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(219, 70));
  setWindowTitle(caption);

  const QString texts[3] = {button1, button2, button3};
  const int xs[3] = {16, 84, 151};
  const int results[3] = {kButton1, kButton2, kButton3};
  for (int i = 0; i < 3; ++i) {
    buttons_[i] = new QPushButton(texts[i], this);
    buttons_[i]->setGeometry(du.Rect(xs[i], 51, 50, 13));
    // Captured by value: the loop and its arrays are gone by the time a button is clicked.
    const int result = results[i];
    connect(buttons_[i], &QPushButton::clicked, this, [this, result] { done(result); });
  }
  buttons_[0]->setDefault(true);

  question_ = new QLabel(question, this);
  question_->setGeometry(du.Rect(35, 5, 175, 30));
  question_->setWordWrap(true);
  question_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* separator = new QFrame(this);
  separator->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  separator->setGeometry(du.Rect(5, 44, 208, 2));

  // The question icon, at 20,20 pixels in the size of a system icon.
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setGeometry(20, 20, iconSize, iconSize);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize, iconSize));
}

// Counts from 1, so 1 gives buttons_[0]; 0 or 4 gives null.
QPushButton* CDlgAsk3::Button(int index) const { return index >= 1 && index <= 3 ? buttons_[index - 1] : nullptr; }

QString CDlgAsk3::Question() const { return question_->text(); }

int CDlgAsk3::AnswerOf(int dialogResult) {
  switch (dialogResult) {
    case kButton1: return 1;
    case kButton2: return 2;
    case kButton3: return 3;
    // Escape or the window's close box ends in QDialog::Rejected, which lands here.
    default: return 0;
  }
}

}  // namespace corvash
