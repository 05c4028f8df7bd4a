// The text editors of the Constraints page: tags in the comment and peptide sequences. The
// record keeps line feeds between lines; what the user types or pastes may hold carriage
// returns, which are dropped. The engine decides whether it can read the text.

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>

#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_constraint_checks.h"
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"

namespace tolvan {

namespace {

constexpr unsigned kBadTags = 4057;     // "Tag in Comment format."
constexpr unsigned kBadPeptide = 4058;  // "Peptide sequnce format."

struct TextChildSetup {
  const char* name;
  std::string SearchConstraints::*field;
  bool (*check)(std::string_view text);
  unsigned refusal;
  std::vector<const char*> help;  // columns beside the edit
};

class TextConstraintChild : public ConstraintChild {
 public:
  TextConstraintChild(SearchConstraints& constraints, TextChildSetup setup);
  void Load() override;
  bool Store() override;

 private:
  TextChildSetup setup_;
  QPlainTextEdit* edit_ = new QPlainTextEdit;
};

TextConstraintChild::TextConstraintChild(SearchConstraints& constraints, TextChildSetup setup)
    : ConstraintChild(constraints), setup_(std::move(setup)) {
  setObjectName(setup_.name);
  edit_->setObjectName("constraintText");
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  const int columns = static_cast<int>(setup_.help.size());
  grid->addWidget(edit_, 0, 0, 1, columns + 1);
  // The help columns side by side from the left, a legend's word beside its meaning.
  grid->setHorizontalSpacing(24);
  int column = 0;
  for (const char* help : setup_.help) {
    auto* label = new QLabel(help);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(label, 1, column++);
  }
  grid->setColumnStretch(columns, 1);
  grid->setRowStretch(0, 1);
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] { Report(!edit_->document()->isEmpty()); });
}

void TextConstraintChild::Load() {
  // Loading is no edit: the row keeps the tick the record gave it.
  const QSignalBlocker blocker(edit_);
  edit_->setPlainText(QString::fromStdString(constraints_.*setup_.field));
}

bool TextConstraintChild::Store() {
  const std::string text = edit_->toPlainText().remove(QChar('\r')).toStdString();
  // An empty text holds nothing to check.
  if (!text.empty() && !setup_.check(text)) {
    ShowMessage(setup_.refusal);
    edit_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  constraints_.*setup_.field = text;
  return true;
}

}  // namespace

ConstraintChild* NewTagsChild(SearchConstraints& constraints) {
  return new TextConstraintChild(
      constraints, {"tagsChild", &SearchConstraints::tags, CheckTagsConstraint, kBadTags,
                    {"Exact Match\n\nTag = \"string\"\nTag = 1.23", "Other Match\n\nTag = substring\nTag = 12:34\nTag > 1.234",
                     "No Match\n\nTag = ^\"string\"\nTag = ^substring\nTag = ^12:34"}});
}

ConstraintChild* NewPeptideChild(SearchConstraints& constraints) {
  return new TextConstraintChild(constraints, {"peptideChild", &SearchConstraints::peptide, CheckPeptideSequence,
                                               kBadPeptide,
                                               {".ACG\nEHR.\nSPY", "- N-terminus\n- C-terminus\n- anywhere",
                                                "[ET]\n[^ET]\n?", "- E or T\n- not E or T\n- any"}});
}

}  // namespace tolvan
