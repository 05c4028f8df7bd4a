/*
 * Runs two small editors over data the caller owns: the text of a retention-index field, and the
 * derivatization options. EditRIField and EditDerivativeOptions follow one path: unpack the data,
 * Load it into a dialog, run that, and write back after OK alone. The RI dialog checks its values
 * in accept() and stays open when they are refused, while the derivative dialog is read by Store
 * after it closes. A caller may pass its own runner in place of the modal exec().
 */
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/show_message.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

namespace tolvan {

namespace {

// An empty runner means the ordinary modal exec().
int Run(QDialog& dialog, const DialogRunner& run) { return run ? run(dialog) : dialog.exec(); }

std::string EditText(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// ---- Edit GC Retention Index value(s)

CDlgEditRI::CDlgEditRI(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Edit GC Retention Index value(s)"));
  columnType_ = new QComboBox(this);
  columnType_->addItems({QStringLiteral("Specified standard column type(s)"),
                         QStringLiteral("Any column type (n-alkane standard)"),
                         QStringLiteral("Unspecified column type")});
  auto* choice = new QGroupBox(QStringLiteral("RI values correspond to (choose one)"), this);
  (new QVBoxLayout(choice))->addWidget(columnType_);
  s_ = new QLineEdit(this);
  n_ = new QLineEdit(this);
  p_ = new QLineEdit(this);
  a_ = new QLineEdit(this);
  u_ = new QLineEdit(this);
  auto* values = new QGroupBox(QStringLiteral("Retention index"), this);
  auto* form = new QFormLayout(values);
  form->addRow(QStringLiteral("Semi-standard non-polar (e.g. DB-5):"), s_);
  form->addRow(QStringLiteral("Standard non-polar (e.g. DB-1):"), n_);
  form->addRow(QStringLiteral("Standard polar (e.g. DB-WAX):"), p_);
  form->addRow(QStringLiteral("Any column type, n-alkane standard:"), a_);
  form->addRow(QStringLiteral("Unspecified column type:"), u_);
  auto* top = new QVBoxLayout(this);
  top->addWidget(choice);
  top->addWidget(values);
  top->addWidget(OkCancelButtons(this));
  connect(columnType_, &QComboBox::currentIndexChanged, this, [this](int index) { EnableForChoice(index); });
}

// Gives null for a letter other than the five.
QLineEdit* CDlgEditRI::Edit(char letter) const {
  switch (letter) {
    case 's': return s_;
    case 'n': return n_;
    case 'p': return p_;
    case 'a': return a_;
    case 'u': return u_;
    default: return nullptr;
  }
}

// Fills all five edits, including those the column choice disables, so a value of another column
// type stays visible.
void CDlgEditRI::Load(RiParts parts) {
  choice_ = InitialRiColumnChoice(parts);
  values_ = parts;
  for (const auto& [edit, value] : {std::pair{a_, &parts.a}, {p_, &parts.p}, {s_, &parts.s}, {n_, &parts.n},
                                    {u_, &parts.u}})
    edit->setText(QString::fromStdString(*value));
  columnType_->setCurrentIndex(choice_);
  // Called outright because the combo box signals a change of index alone: after addItems it
  // already stands at 0, so setting 0 would leave the edits as they were.
  EnableForChoice(choice_);
}

// One choice opens either the three standard columns together or a single edit. Disabled edits
// keep their text, and accept() still reads it.
void CDlgEditRI::EnableForChoice(int choice) {
  for (QLineEdit* edit : {n_, s_, p_}) edit->setEnabled(choice == kRiSpecifiedColumns);
  a_->setEnabled(choice == kRiAnyColumn);
  u_->setEnabled(choice == kRiUnspecifiedColumn);
}

// A refusal returns before the base accept(), so the dialog stays open and Values() and Choice()
// keep what they held.
void CDlgEditRI::accept() {
  // Filled by position: the order s, n, p, a, u must match the members of RiParts. All are
  // strings, so a swap would compile and put values under the wrong column type.
  RiParts typed{EditText(s_), EditText(n_), EditText(p_), EditText(a_), EditText(u_)};
  if (FieldCheck refused = CheckRiValues(typed)) {
    ShowMessageArgs(refused->id, refused->args);
    return;
  }
  values_ = typed;
  choice_ = columnType_->currentIndex();
  QDialog::accept();
}

// Splits the field into its parts, edits them, and builds the text anew from the column choice and
// the values. After Cancel or a refused run `field` has not been touched.
bool EditRIField(std::string& field, QWidget* parent, const DialogRunner& run) {
  RiParts parts;
  SplitRIField(field, parts);
  CDlgEditRI dialog(parent);
  dialog.Load(parts);
  if (Run(dialog, run) != QDialog::Accepted) return false;
  field = BuildRIField(dialog.Choice(), dialog.Values());
  return true;
}

// ---- Show Derivative Precursor for

DlgShowDeriv::DlgShowDeriv(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Show Derivative Precursor for"));
  desktop::SetHelpContext(this, 1172);
  struct KindText {
    Kind kind;
    const char* box;
    QStringList variants;
  };
  // In the dialog's order, top to bottom.
  const KindText kinds[] = {
      {kSilylation, "Silylation", {"TMS (trimethylsilyl)", "TBDMS (tert-butyldimethylsilyl)"}},
      {kAcylation,
       "Acylation",
       {"TFA (trifluoroacetate)", "PFP (pentafluoropropionate)", "HFB (heptafluorobutyrate)", "Acetate", "Benzoate",
        "PFB (pentafluorobenzoate)"}},
      {kOximation, "Oximation", {"MOX (methyloxime)", "EtOX (ethyloxime)", "BenzOX (benzyloxime)"}},
      {kMonodentate, "Other mondendate derivatization", {"Dansyl", "Pyrrolidide", "Piperidide"}},
      {kBidentate,
       "Bidentate derivatization",
       {"MeBoronate (methylboroante)", "EtBoronate  (ethylboroante)", "BuBoronate ( butylboroante)",
        "DMOX (dimethyloxazoline)", "Acetonide", "Benzylidene"}},
  };
  auto* grid = new QGridLayout;
  int column = 0;
  // The columns follow this array, but the widgets are filed under their Kind, so the order on
  // screen can change without disturbing Load and Store. Silylation comes first here yet sits at
  // index 4.
  for (const KindText& k : kinds) {
    auto* box = new QCheckBox(QString::fromLatin1(k.box), this);
    auto* group = new QGroupBox(this);
    boxes_[k.kind] = box;
    variants_[k.kind] = RadioButtons(group, k.variants);
    grid->addWidget(box, 0, column);
    grid->addWidget(group, 1, column, Qt::AlignTop);
    // The lambda keeps a copy of the kind, because `k` refers to an array that is gone by the time
    // a box is toggled.
    const Kind kind = k.kind;
    connect(box, &QCheckBox::toggled, this, [this, kind] { EnableVariants(kind); });
    ++column;
  }
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(OkCancelButtons(this));
  // The boxes start unchecked and have sent no signal yet, so this first pass is what disables the
  // variants.
  for (int k = 0; k < kKindCount; ++k) EnableVariants(static_cast<Kind>(k));
}

// Disabling leaves the checked variant checked, so it is back when the kind is switched on again.
void DlgShowDeriv::EnableVariants(Kind kind) {
  for (QAbstractButton* button : variants_[kind]->buttons()) button->setEnabled(boxes_[kind]->isChecked());
}

// Both arrays are indexed by Kind. A flag other than 0 checks the box, and Store later returns it
// as 1.
void DlgShowDeriv::Load(const std::array<int32_t, kKindCount>& flags, const std::array<int32_t, kKindCount>& variants) {
  for (int k = 0; k < kKindCount; ++k) {
    boxes_[k]->setChecked(flags[k] != 0);
    QButtonGroup* group = variants_[k];
    // -1 checks no button: an exclusive group keeps one checked otherwise.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == variants[k]);
    group->setExclusive(true);
    // Needed besides the toggled signal, which stays silent when the box already had the wanted
    // state.
    EnableVariants(static_cast<Kind>(k));
  }
}

// The variant is stored even when its kind is off: an unchecked box with its button of id 2
// checked gives flag 0, variant 2. With no button checked checkedId() gives -1, the value Load
// takes for none.
void DlgShowDeriv::Store(std::array<int32_t, kKindCount>& flags, std::array<int32_t, kKindCount>& variants) const {
  for (int k = 0; k < kKindCount; ++k) {
    flags[k] = boxes_[k]->isChecked() ? 1 : 0;
    variants[k] = variants_[k]->checkedId();
  }
}

// Works on local arrays, so the options change in one go after OK and not at all on Cancel.
bool EditDerivativeOptions(DerivativeOptions& options, QWidget* parent, const DialogRunner& run) {
  using D = DlgShowDeriv;
  std::array<int32_t, D::kKindCount> flags{};
  std::array<int32_t, D::kKindCount> variants{};
  // The rows must stand in the order of Kind, since row k is matched with box k: row 0 is
  // acylation, row 4 silylation. The pointers let the same table serve the reading and the writing
  // loop.
  const std::array<std::pair<int32_t*, int32_t*>, D::kKindCount> fields = {{
      {&options.acylation, &options.acylationVariant},
      {&options.bidentate, &options.bidentateVariant},
      {&options.otherMonodentate, &options.monodentateVariant},
      {&options.oximation, &options.oximationVariant},
      {&options.silylation, &options.silylationVariant},
  }};
  for (int k = 0; k < D::kKindCount; ++k) {
    flags[k] = *fields[k].first;
    variants[k] = *fields[k].second;
  }
  D dialog(parent);
  dialog.Load(flags, variants);
  if (Run(dialog, run) != QDialog::Accepted) return false;
  dialog.Store(flags, variants);
  for (int k = 0; k < D::kKindCount; ++k) {
    *fields[k].first = flags[k];
    *fields[k].second = variants[k];
  }
  return true;
}

}  // namespace tolvan
