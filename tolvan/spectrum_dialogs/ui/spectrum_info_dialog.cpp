/*
 * Shows one spectrum for editing and, on request, stores it in memory or in a library. SetSpectrum
 * comes first: it fills the controls from working_, which the painters and button handlers read.
 * Changes to peaks, structure and retention index go into working_ at once, while the other typed
 * texts wait in their controls until Finish checks and stores them. Finish then has a copy
 * processed by the engine, and StoreFinished sends that copy to its destination. loading_ keeps
 * programmatic filling from counting as an edit, and modified_ helps decide whether Replace is
 * offered.
 */
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvash/corvash_ui.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_processing.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/spectrum_dialogs/ui/attach_structure_dialog.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"
#include "tolvan/spectrum_dialogs/ui/ri_derivative_dialogs.h"

namespace tolvan {

namespace {

// Ids of application strings: the first three name the structure's source, the kAsk ones are
// questions and the kButton ones button captions.
constexpr unsigned kStrBaseref = 230;
constexpr unsigned kStrBaserefViaCas = 560;
constexpr unsigned kStrNoStructure = 561;
constexpr unsigned kAskUserStructureOverMain = 546;
constexpr unsigned kAskMainStructure = 547;
constexpr unsigned kAskUserStructureAttached = 551;
constexpr unsigned kButtonFromMain = 548;
constexpr unsigned kButtonAnother = 549;
constexpr unsigned kButtonCancel = 550;
constexpr unsigned kButtonRemove = 552;
constexpr unsigned kButtonKeepOld = 553;
// The locator source AttachStructure writes for a structure fetched by CAS number; the locator's
// id is then that number.
constexpr uint8_t kStructureFromMainByCas = 6;

std::string StdText(const QString& text) { return text.toStdString(); }

// The source codes treated as a user's own structure. They decide which question AttachStructure
// asks and whether the source line shows the structure's name.
bool IsUserStructure(const StructureLocator& locator) {
  return locator.source == 27 || locator.source == 28 || locator.source == 63;
}

// The accurate-m/z marker: a peak text with decimals.
bool HasAccuratePeaks(const std::vector<PeakRow>& rows) {
  // One decimal point is enough: "73.0469" among whole numbers makes the list accurate, "73" alone
  // does not.
  for (const PeakRow& row : rows) {
    if (row.mz.find('.') != std::string::npos) return true;
  }
  return false;
}

// A push button in a dialog is auto-default unless told otherwise, and Enter in an edit would then
// click one. Here Enter has to step through the peak edits instead.
QPushButton* PlainButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The lambdas keep `parent` as a bare pointer, so it must outlive the prompts. CDlgSpectEdit
// passes itself and holds the prompts as a member.
SpectrumEditPrompts QtSpectrumEditPrompts(QWidget* parent) {
  SpectrumEditPrompts prompts;
  prompts.yesNo = [parent](const std::string& text) {
    // Closing the box without a choice counts as No.
    return QMessageBox::question(parent, QStringLiteral("Tolvan"), Utf8Text(text)) == QMessageBox::Yes;
  };
  prompts.threeButtons = [](const std::string& text, unsigned first, unsigned second, unsigned third) {
    const auto caption = [](unsigned id) { return Utf8Text(FindAppString(id).value_or("")).toStdU16String(); };
    // The temporary caption strings live until the call has returned, which keeps the c_str()
    // pointers valid. Callers take 1 as the first button and 3 as the third. An id without a
    // string gives an empty caption.
    return Ask3(u"Tolvan", Utf8Text(text).toStdU16String().c_str(), caption(first).c_str(), caption(second).c_str(),
                caption(third).c_str());
  };
  prompts.pickLibrary = [parent](const std::vector<std::string>& writable) -> std::optional<std::string> {
    QStringList names;
    for (const std::string& name : writable) names << Utf8Text(name);
    bool ok = false;
    // The list is editable, so the answer may be a name that was not offered. StoreFinished deals
    // with that case.
    const QString name = QInputDialog::getItem(parent, QStringLiteral("Add to Library"),
                                               QStringLiteral("User library (a new name creates one):"), names, 0,
                                               true, &ok);
    // Cancel and a blank name are the same to the caller: no library chosen.
    if (!ok || name.trimmed().isEmpty()) return std::nullopt;
    return StdText(name.trimmed());
  };
  return prompts;
}

CDlgSpectEdit::CDlgSpectEdit(SearchContext& context, QWidget* parent)
    : QDialog(parent), context_(context), prompts_(QtSpectrumEditPrompts(this)) {
  setWindowTitle(QStringLiteral("Spectrum Information"));
  BuildLayout();
}

// Hiding moves the focus, and the MW edit reports that: it must not reach a half-destroyed dialog.
CDlgSpectEdit::~CDlgSpectEdit() { mw_->disconnect(this); }

void CDlgSpectEdit::BuildLayout() {
  auto* grid = new QGridLayout;
  int row = 0;
  // A row without an extra widget lets its field span columns 1 and 2, so its right edge lines up
  // with the rows that have a button there.
  const auto addRow = [&](const QString& label, QWidget* field, QWidget* extra = nullptr) {
    grid->addWidget(new QLabel(label, this), row, 0);
    grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  name_ = new QLineEdit(this);
  formula_ = new QLineEdit(this);
  fromStructure_ = PlainButton(QStringLiteral("From structure"), this);
  mw_ = new QLineEdit(this);
  mw_->setValidator(nullptr);
  cas_ = new QLineEdit(this);
  idNumber_ = new QLabel(this);
  library_ = new QLabel(this);
  ri_ = new QLabel(this);
  editRi_ = PlainButton(QStringLiteral("Edit RI"), this);
  addRow(QStringLiteral("Name"), name_);
  addRow(QStringLiteral("Formula"), formula_, fromStructure_);
  addRow(QStringLiteral("Mol. Weight"), mw_);
  addRow(QStringLiteral("CAS Number"), cas_);
  addRow(QStringLiteral("ID Number"), idNumber_);
  addRow(QStringLiteral("Library"), library_);
  addRow(QStringLiteral("RI"), ri_, editRi_);

  synonyms_ = new QPlainTextEdit(this);
  comment_ = new QPlainTextEdit(this);
  auto* synonymsBox = new QGroupBox(QStringLiteral("Other Names (Synonyms)"), this);
  (new QVBoxLayout(synonymsBox))->addWidget(synonyms_);
  auto* commentBox = new QGroupBox(QStringLiteral("Comments"), this);
  (new QVBoxLayout(commentBox))->addWidget(comment_);

  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addWidget(synonymsBox, 2);
  left->addWidget(commentBox, 1);

  peakMz_ = new QLineEdit(this);
  peakAbundance_ = new QLineEdit(this);
  peakAnnotation_ = new QLineEdit(this);
  auto* accept = PlainButton(QStringLiteral("Accept"), this);
  auto* peakBox = new QGroupBox(QStringLiteral("Peak information"), this);
  auto* peakGrid = new QGridLayout(peakBox);
  peakGrid->addWidget(new QLabel(QStringLiteral("m/z"), this), 0, 0);
  peakGrid->addWidget(new QLabel(QStringLiteral("Abund."), this), 0, 1);
  peakGrid->addWidget(new QLabel(QStringLiteral("Annotation"), this), 0, 2);
  peakGrid->addWidget(peakMz_, 1, 0);
  peakGrid->addWidget(peakAbundance_, 1, 1);
  peakGrid->addWidget(peakAnnotation_, 1, 2);
  peakGrid->addWidget(accept, 1, 3);
  peaks_ = new QTreeWidget(this);
  peaks_->setColumnCount(3);
  peaks_->setHeaderLabels({QStringLiteral("m/z"), QStringLiteral("Abund."), QStringLiteral("Annotation")});
  peaks_->setRootIsDecorated(false);
  peaks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  peaks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  peaks_->header()->setSectionResizeMode(QHeaderView::Stretch);
  // Routes the list's key presses through eventFilter, which handles Delete.
  peaks_->installEventFilter(this);
  peakGrid->addWidget(peaks_, 2, 0, 1, 4);
  hiRes_ = new QCheckBox(QStringLiteral("HiRes Spectrum"), this);
  peaksCount_ = new QLabel(this);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(hiRes_);
  countRow->addStretch();
  countRow->addWidget(new QLabel(QStringLiteral("Peaks Count"), this));
  countRow->addWidget(peaksCount_);
  peakGrid->addLayout(countRow, 3, 0, 1, 4);

  auto* plot = new PictureFrame(this);
  auto* structure = new PictureFrame(this);
  plot_ = plot;
  structure_ = structure;
  structureSource_ = new QLineEdit(this);
  structureSource_->setReadOnly(true);
  auto* attach = PlainButton(QStringLiteral("Attach Struct"), this);
  clipboard_ = PlainButton(QStringLiteral("Clipboard Struct"), this);
  auto* structureButtons = new QHBoxLayout;
  structureButtons->addWidget(structureSource_, 1);
  structureButtons->addWidget(attach);
  structureButtons->addWidget(clipboard_);

  auto* right = new QVBoxLayout;
  right->addWidget(peakBox, 2);
  right->addWidget(plot, 1);
  right->addWidget(structure, 1);
  right->addLayout(structureButtons);

  auto* addToLibrary = PlainButton(QStringLiteral("Add to Library"), this);
  replace_ = PlainButton(QStringLiteral("Replace"), this);
  auto* addToList = PlainButton(QStringLiteral("Add to List"), this);
  auto* exitButton = PlainButton(QStringLiteral("Exit"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {addToLibrary, replace_, addToList, exitButton}) buttons->addWidget(b);

  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addLayout(buttons);

  // Runs at each repaint and reads working_ at that moment, so an edit shows once it is in
  // working_ and update() has been called. With neither peaks nor annotations there is nothing to
  // scale and the frame stays blank.
  plot->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    if (working_->Peaks.empty() && working_->Annotations.empty()) return;
    PlotRange range;
    ComputePlotRange(working_, range, -1);
    // Leaves a margin of 10 on each side: a frame from 0 to 200 draws from 10 to 190.
    const canvas::Rect inset{rect.left + 10, rect.top + 10, rect.right - 10, rect.bottom - 10};
    DrawSpectrumInRect(working_, c, range, inset, SpectrumDrawStyle{});
  });
  // Passes the formula as typed, not as stored, which is why SetModified repaints this picture
  // after a change of text.
  structure->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    DrawStructure(rect, working_->Structure, c, canvas::kBlack, canvas::kBlack, StdText(formula_->text().trimmed()));
  });

  connect(accept, &QPushButton::clicked, this, [this] { AcceptPeak(); });
  // Enter in m/z moves on to the abundance, and Enter there accepts the peak, so peaks without
  // annotation can be typed in without the mouse.
  connect(peakMz_, &QLineEdit::returnPressed, this, [this] { peakAbundance_->setFocus(); });
  connect(peakAbundance_, &QLineEdit::returnPressed, this, [this] { AcceptPeak(); });
  // Copies the peak into the edits and leaves the list alone; nothing changes until Accept.
  connect(peaks_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    peakMz_->setText(item->text(0));
    peakAbundance_->setText(item->text(1));
    peakAnnotation_->setText(item->text(2));
  });
  for (QLineEdit* edit : {name_, formula_, mw_, cas_}) {
    // textEdited reports typing and not setText, so code that fills these edits must call
    // SetModified itself where the change counts.
    connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
  }
  connect(mw_, &QLineEdit::editingFinished, this, [this] { UpdateReplace(); });
  for (QPlainTextEdit* edit : {synonyms_, comment_}) {
    // A plain text edit reports setPlainText here as well. loading_ keeps SetSpectrum's filling
    // from marking the spectrum as modified.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] { SetModified(); });
  }
  // clicked, unlike toggled, is not sent by the setChecked in SetSpectrum.
  connect(hiRes_, &QCheckBox::clicked, this, [this] { SetModified(); });
  connect(fromStructure_, &QPushButton::clicked, this, [this] { TakeFormulaFromStructure(); });
  connect(attach, &QPushButton::clicked, this, [this] { AttachStructure(); });
  connect(editRi_, &QPushButton::clicked, this, [this] { EditRi(); });
  connect(clipboard_, &QPushButton::clicked, this, [this] { TakeClipboardStructure(); });
  connect(addToLibrary, &QPushButton::clicked, this, [this] { Finish(kSpectEditAddToLibrary); });
  connect(replace_, &QPushButton::clicked, this, [this] { Finish(kSpectEditReplace); });
  connect(addToList, &QPushButton::clicked, this, [this] { Finish(kSpectEditAddToList); });
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces everything the dialog shows and starts a new, unmodified session. UpdateReplace comes
// last because it depends on modified_ and on the new locator.
void CDlgSpectEdit::SetSpectrum(const SpectrumRef& spectrum) {
  loading_ = true;
  working_ = spectrum;
  const tolvan::Spectrum& s = working_.get();
  const SpectrumEditTexts texts = LoadSpectrumEditTexts(s);
  name_->setText(Utf8Text(texts.name));
  formula_->setText(Utf8Text(texts.formula));
  mw_->setText(Utf8Text(texts.mw));
  cas_->setText(Utf8Text(texts.cas));
  synonyms_->setPlainText(Utf8Text(texts.synonyms));
  comment_->setPlainText(Utf8Text(texts.comment));
  idNumber_->setText(QString::number(s.IdNumber));
  library_->setText(Utf8Text(GetLibraryDisplayName(context_.libraries, s.Locator)));
  const std::vector<PeakRow> rows = PeakRowsOf(working_);
  LoadPeakRows(rows);
  hiRes_->setChecked(HasAccuratePeaks(rows));
  clipboard_->setEnabled(IsMDLClipboardAvailable() != 0);
  ShowStructureSource();
  ShowRi();
  modified_ = false;
  loading_ = false;
  UpdateReplace();
}

// Rebuilds the list from nothing, which destroys the former items: a pointer to an item taken
// before this call must not be used after it.
void CDlgSpectEdit::LoadPeakRows(const std::vector<PeakRow>& rows) {
  peaks_->clear();
  for (const PeakRow& row : rows) {
    peaks_->addTopLevelItem(new QTreeWidgetItem({Utf8Text(row.mz), Utf8Text(row.abundance), Utf8Text(row.annotation)}));
  }
  UpdatePeaksCount();
}

// The list is the source for the peaks: AcceptPeak, DeleteSelectedPeaks and Finish all read the
// rows from here before giving them to working_.
std::vector<PeakRow> CDlgSpectEdit::CurrentPeakRows() const {
  std::vector<PeakRow> rows;
  for (int i = 0; i < peaks_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = peaks_->topLevelItem(i);
    rows.push_back({StdText(item->text(0)), StdText(item->text(1)), StdText(item->text(2))});
  }
  return rows;
}

// Filled by position, with the comment ahead of the synonyms, the reverse of their order on
// screen. All members come from strings, so a swap would go unnoticed by the compiler.
SpectrumEditTexts CDlgSpectEdit::CurrentTexts() const {
  return {StdText(name_->text()), StdText(formula_->text()),        StdText(mw_->text()),
          StdText(cas_->text()),  StdText(comment_->toPlainText()), StdText(synonyms_->toPlainText())};
}

// The common end of an edit. Callers change working_ first, as the repaints asked for here draw
// from it.
void CDlgSpectEdit::SetModified() {
  if (loading_) return;
  modified_ = true;
  UpdateReplace();
  plot_->update();
  structure_->update();
}

void CDlgSpectEdit::UpdateReplace() {
  replace_->setEnabled(ReplaceAllowed(modified_, working_->Locator, context_.libraries));
}

void CDlgSpectEdit::UpdatePeaksCount() { peaksCount_->setText(QString::number(peaks_->topLevelItemCount())); }

// Works on a copy of the rows, so a refused peak leaves the list and working_ as they were. True
// when the peak was taken.
bool CDlgSpectEdit::AcceptPeak() {
  std::vector<PeakRow> rows = CurrentPeakRows();
  const PeakAcceptance accepted =
      AcceptPeakRow(rows, StdText(peakMz_->text()), StdText(peakAbundance_->text()), StdText(peakAnnotation_->text()));
  if (accepted.refusal) {
    ShowMessageArgs(accepted.refusal->id, accepted.refusal->args);
    // The faulty edit alone is emptied and gets the focus; the other entries stay for another try.
    QLineEdit* field = accepted.mzAtFault ? peakMz_ : peakAbundance_;
    field->clear();
    field->setFocus();
    return false;
  }
  LoadPeakRows(rows);
  peaks_->clearSelection();
  // accepted.row counts in the updated rows, so the item can be looked up only after LoadPeakRows
  // has rebuilt the list.
  QTreeWidgetItem* stored = peaks_->topLevelItem(accepted.row);
  stored->setSelected(true);
  peaks_->setCurrentItem(stored);
  peaks_->scrollToItem(stored);
  for (QLineEdit* edit : {peakMz_, peakAbundance_, peakAnnotation_}) edit->clear();
  peakMz_->setFocus();
  TakePeakRows(working_.Mutable(), rows);
  SetModified();
  return true;
}

void CDlgSpectEdit::DeleteSelectedPeaks() {
  const QList<QTreeWidgetItem*> selected = peaks_->selectedItems();
  if (selected.isEmpty()) return;
  // Deleting an item also takes it out of the tree. The loop runs over a separate list of
  // pointers, so the shrinking tree does not disturb it.
  for (QTreeWidgetItem* item : selected) delete item;
  // The rows left in the tree become the spectrum's peaks, possibly none. Finish decides which
  // buttons accept an empty list.
  TakePeakRows(working_.Mutable(), CurrentPeakRows());
  UpdatePeaksCount();
  SetModified();
}

bool CDlgSpectEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == peaks_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteSelectedPeaks();
    // Reports the key as handled, so the tree does not see it; other events take the base class's
    // way.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Call after any change of the structure or its locator: it renews the source text, the picture
// and the state of "From structure" together. A main-library source with id 0 falls through to the
// text for no structure.
void CDlgSpectEdit::ShowStructureSource() {
  const tolvan::Spectrum& s = working_.get();
  std::string source(AppString(kStrNoStructure));
  if (s.StructureLocator.source == kStructureFromMainByCas && s.StructureLocator.id != 0) {
    // The wording depends on the library of the spectrum itself: inside the main library the
    // structure is its own, elsewhere it was found through the CAS number.
    source = AppString(IsInBaserefLibrary(s.Locator, context_.libraries) ? kStrBaseref : kStrBaserefViaCas);
  } else if (IsUserStructure(s.StructureLocator)) {
    source = GetStructureName(s.StructureLocator);
  }
  structureSource_->setText(Utf8Text(source));
  fromStructure_->setEnabled(!s.Structure.empty());
  structure_->update();
}

void CDlgSpectEdit::ShowRi() { ri_->setText(Utf8Text(RiSummary(RiFieldText(working_.get())))); }

// Overwrites both the formula and the weight with values derived from the structure. The button is
// disabled while there is no structure.
void CDlgSpectEdit::TakeFormulaFromStructure() {
  std::string formula;
  int32_t mass = 0;
  GetStructureFormula(working_->Structure, formula, mass);
  formula_->setText(Utf8Text(formula));
  mw_->setText(QString::number(mass));
  SetModified();
}

void CDlgSpectEdit::TakeClipboardStructure() {
  MoleculeRef holder;
  StructureLocator locator{};
  std::string name;
  std::string comment;
  // Everything is pasted into locals first, so a failed paste leaves the spectrum's structure and
  // locator alone.
  if (!PasteStructureFromClipboard(context_, holder, locator, name, comment, false)) return;
  tolvan::Spectrum& s = working_.Mutable();
  s.Structure = holder;
  s.StructureLocator = locator;
  ShowStructureSource();
  SetModified();
}

// Asks before replacing where there is a real choice. A CAS number with a main-library structure
// offers that structure or another one; failing that, a user structure can be removed, exchanged
// or kept; otherwise the attach dialog opens directly. The CAS number is read from the edit, so
// one not yet stored counts.
void CDlgSpectEdit::AttachStructure() {
  tolvan::Spectrum& s = working_.Mutable();
  const std::string casText = Trimmed(StdText(cas_->text()));
  const CasField cas = ReadCasField(casText);
  // Without a CAS number there is nothing to look up in the main library.
  const int32_t number = cas.hasNumber ? cas.number : 0;
  const bool userStructure = IsUserStructure(s.StructureLocator);
  if (number > 0 && HasBaserefStructureForCas(context_, number)) {
    const unsigned question = userStructure ? kAskUserStructureOverMain : kAskMainStructure;
    const int answer = prompts_.threeButtons(FormatPrintfArgs(AppString(question), casText).text, kButtonFromMain,
                                             kButtonAnother, kButtonCancel);
    if (answer == 1) {
      // The old locator is cleared before the fetch, which receives it along with the number, so
      // the former structure's source does not go into the lookup.
      s.StructureLocator = StructureLocator{};
      MoleculeRef fetched;
      FetchStructure(context_, s.StructureLocator, number, fetched);
      s.Structure = fetched;
      // Marks the source only when a structure came back: number 71432 gives id 71432 with source
      // 6, which ShowStructureSource recognizes.
      if (!fetched.empty()) s.StructureLocator = StructureLocator{number, kStructureFromMainByCas, 0};
      ShowStructureSource();
      SetModified();
    } else if (answer != 3) {
      RunAttachDialog();
    }
    return;
  }
  if (userStructure) {
    const int answer = prompts_.threeButtons(std::string(AppString(kAskUserStructureAttached)), kButtonRemove,
                                             kButtonAnother, kButtonKeepOld);
    if (answer == 1) {
      s.StructureLocator = StructureLocator{};
      // Structure and locator are cleared together, since the source line goes by the locator and
      // the picture by the structure.
      s.Structure = MoleculeRef();
      ShowStructureSource();
      SetModified();
    } else if (answer != 3) {
      RunAttachDialog();
    }
    return;
  }
  RunAttachDialog();
}

// Both child dialogs pass through here, so setting runDialog replaces the modal loop for the
// attach dialog and the RI editor alike.
int CDlgSpectEdit::RunDialog(QDialog& dialog) { return runDialog ? runDialog(dialog) : dialog.exec(); }

void CDlgSpectEdit::RunAttachDialog() {
  CDlgUsrStructure dialog(structureFiles != nullptr ? *structureFiles : ownStructureFiles_, this);
  const tolvan::Spectrum& s = working_.get();
  dialog.spectrum = s.Locator;
  // A structure from the main library is not handed over as the current one; the dialog then
  // starts with its own initial structure and locator.
  if (s.StructureLocator.source != kStructureFromMainByCas) {
    dialog.structureLocator = s.StructureLocator;
    dialog.structure = s.Structure;
  }
  dialog.firstSource = ListLibrariesWithUserStructures(context_, s.StructureLocator, s.Locator, dialog.sourceNames,
                                                       dialog.sourceValues);
  // The dialog edits its own members, and working_ takes them after OK alone.
  if (RunDialog(dialog) != QDialog::Accepted) return;
  tolvan::Spectrum& edited = working_.Mutable();
  edited.StructureLocator = dialog.structureLocator;
  edited.Structure = dialog.structure;
  ShowStructureSource();
  SetModified();
}

void CDlgSpectEdit::EditRi() {
  std::string field = RiFieldText(working_.get());
  // Passing RunDialog on makes the RI editor obey the same runDialog hook. On Cancel neither the
  // spectrum nor modified_ changes.
  if (!EditRIField(field, this, [this](QDialog& dialog) { return RunDialog(dialog); })) return;
  SetRiFieldText(working_.Mutable(), field);
  ShowRi();
  SetModified();
}

void CDlgSpectEdit::FocusField(EditField field) {
  switch (field) {
    case EditField::Name: name_->setFocus(); break;
    case EditField::Formula: formula_->setFocus(); break;
    case EditField::Comment: comment_->setFocus(); break;
    case EditField::Mw: mw_->setFocus(); break;
    case EditField::Cas: cas_->setFocus(); break;
    case EditField::Synonyms: synonyms_->setFocus(); break;
    case EditField::None: break;
  }
}

// Carries out one of the three storing buttons. The steps run from cheap checks to the final
// store, and a false result leaves the dialog open for correction. On success the dialog closes
// with the button's code as its result.
bool CDlgSpectEdit::Finish(int button) {
  // Tested again here because the call may come without a click, and a disabled button stops
  // clicks alone.
  if (button == kSpectEditReplace && !ReplaceAllowed(modified_, working_->Locator, context_.libraries)) return false;
  SpectrumEditTexts texts = CurrentTexts();
  // Add to List takes a library spectrum into memory, where the typed texts stay as typed:
  // the edits go into a copy in memory form.
  SpectrumRef target = working_;
  if (button == kSpectEditAddToList && NameInLibraryForm(target->Locator)) TakeIntoMemoryForm(target.Mutable());
  // The edits go to `target`, and working_ takes it over only once they are accepted. On a refusal
  // the focus moves to the field at fault, if one is named.
  const EditStoreResult stored = StoreSpectrumEdits(texts, target.Mutable(), prompts_.yesNo);
  if (!stored.ok()) {
    if (stored.refusal) ShowMessageArgs(stored.refusal->id, stored.refusal->args);
    FocusField(stored.field);
    return false;
  }
  const SpectrumTextsForLibrary typed = TypedTextsForLibrary(texts);
  // From here on working_ holds the accepted texts, even if a later step fails and the dialog
  // stays open.
  working_ = target;
  {
    const bool wasLoading = loading_;
    loading_ = true;
    // Shows the formula as it stands in `texts` after the store. loading_ gets its former value
    // back, not plain false, so an outer loading phase would not be ended early.
    formula_->setText(Utf8Text(texts.formula));
    loading_ = wasLoading;
  }
  const std::vector<PeakRow> rows = CurrentPeakRows();
  TakePeakRows(working_.Mutable(), rows);
  // The engine's normalizing and processing change this copy. If storing fails, working_ still has
  // the peaks as listed, and another try does not process them twice.
  SpectrumRef copy = NewSpectrumCopy(working_.get());
  const bool inMemory = working_->Locator.InMemory();
  // A library entry needs at least one peak. With an empty list, Add to List and Replace of a
  // spectrum in memory still go through, while Replace of a library spectrum is refused.
  if (rows.empty() && (button == kSpectEditAddToLibrary || (button == kSpectEditReplace && !inMemory))) {
    ShowMessage(kMsgPeakRequired);
    peakMz_->setFocus();
    return false;
  }
  // An empty spectrum skips the engine, having nothing to normalize.
  if (!rows.empty()) {
    NormalizeSpectrumByEngine(copy);
    ProcessSpectrumByEngine(copy, hiRes_->isChecked());
  }
  if (!StoreFinished(button, copy, typed)) return false;
  working_ = copy;
  done(button);
  return true;
}

// Asks about the typed texts with the target library in view. A no puts the focus on the name and
// lets the caller give up before anything is written.
bool CDlgSpectEdit::ConfirmTextsFor(const std::string& library, const SpectrumTextsForLibrary& typed) {
  if (ConfirmTextsForLibrary({typed}, library, prompts_.yesNo)) return true;
  name_->setFocus();
  return false;
}

// Picks the destination: memory for Add to List and for Replace of a spectrum in memory, the
// spectrum's own library for other replacements, and a library of the user's choice for Add to
// Library. `copy` may be changed on the way, and Finish keeps it as the result.
bool CDlgSpectEdit::StoreFinished(int button, SpectrumRef& copy, const SpectrumTextsForLibrary& typed) {
  if (button == kSpectEditAddToList || (button == kSpectEditReplace && copy->Locator.InMemory())) {
    AddMemorySpectrum(copy, context_, kLocatorEdited);
    return true;
  }
  if (button == kSpectEditReplace) {
    const std::string library = context_.libraries.record(copy->Locator.library).name;
    // The order matters: the library is written only after the texts are confirmed.
    return ConfirmTextsFor(library, typed) && AddSpectrumToLibrary(context_, copy, library, true);
  }
  std::vector<std::string> writable;
  for (const LibraryRecord& record : context_.libraries.records()) {
    // Offers user libraries that are not read-only. The name typed in the prompt is free, so the
    // same conditions are tested again below.
    if (record.kind == kLibraryKindUser && !record.HasFlag(kLibraryReadOnly)) writable.push_back(record.name);
  }
  const std::optional<std::string> library = prompts_.pickLibrary(writable);
  // Confirmation comes before CreateLibrary, so a user who declines does not leave a new, empty
  // library behind.
  if (!library || !ConfirmTextsFor(*library, typed)) return false;
  // Creates a library only when the name is unknown; for a known one the second half is not
  // evaluated.
  if (context_.libraries.FindByName(*library) < 0 && !CreateLibrary(context_, *library)) return false;
  // Looked up afresh, because a library just created had no index before. The test below also
  // catches a typed name that belongs to a read-only library or one of another kind.
  const int index = context_.libraries.FindByName(*library);
  if (index < 0 || context_.libraries.record(index).kind != kLibraryKindUser ||
      context_.libraries.record(index).HasFlag(kLibraryReadOnly)) {
    ShowMessage(kMsgCannotAddSpectrum, *library);
    return false;
  }
  // A new spectrum: the engine must not take it for the one it was read from.
  tolvan::Spectrum& s = copy.Mutable();
  s.IdNumber = 0;
  s.IdExtension = 0;
  s.Locator = SpectrumLocator{};
  return AddSpectrumToLibrary(context_, copy, *library, true);
}

}  // namespace tolvan
