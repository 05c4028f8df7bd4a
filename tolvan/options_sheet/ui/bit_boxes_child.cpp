// The check-box editors of the Constraints page: other databases, MS/MS instrument type and
// MS/MS precursor type, each over one bit set of the record.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/constraint_children.h"

namespace tolvan {

namespace {

// One widget class edits three different bit sets, and this setup carries what differs: the record
// member, the table of boxes, the two conversions between bits and ticks, and the layout. Load
// turns the member's bits into ticks and Store turns the ticks back into bits. Both directions
// rely on tick vectors that run in the order of the box table. The factory functions at the end
// fill in one setup for each editor.
struct BitBoxesSetup {
  const char* name;
  // A pointer to member, so that Load and Store reach the right bits through constraints_.*field
  // without knowing which constraint they serve.
  int32_t SearchConstraints::*field;
  std::span<const TypeBitBox> boxes;
  std::vector<bool> (*ticked)(int32_t bits);
  int32_t (*bitsOf)(const std::vector<bool>& ticked);
  bool clearAndReport;  // a Clear button, and each click tells the page
  int columns;
  std::vector<const char*> notes;
};

// These four wrappers fix the box table, so that the conversions fit the plain function pointers
// of the setup.
std::vector<bool> InstrumentTicked(int32_t bits) { return BoxesTicked(InstrumentTypeBoxes(), bits); }
int32_t InstrumentBits(const std::vector<bool>& ticked) { return BitsOf(InstrumentTypeBoxes(), ticked); }
std::vector<bool> OtherDbTicked(int32_t bits) { return BoxesTicked(OtherDbBoxes(), bits); }
int32_t OtherDbBits(const std::vector<bool>& ticked) { return BitsOf(OtherDbBoxes(), ticked); }

class BitBoxesChild : public ConstraintChild {
 public:
  BitBoxesChild(SearchConstraints& constraints, BitBoxesSetup setup);
  void Load() override;
  bool Store() override;

 private:
  std::vector<bool> Ticked() const;

  BitBoxesSetup setup_;
  std::vector<QCheckBox*> boxes_;
};

// The parameter is moved from in the initialiser list, so the body must read setup_ and not setup.
BitBoxesChild::BitBoxesChild(SearchConstraints& constraints, BitBoxesSetup setup)
    : ConstraintChild(constraints), setup_(std::move(setup)) {
  setObjectName(setup_.name);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (const TypeBitBox& box : setup_.boxes) {
    auto* check = new QCheckBox(QString::fromUtf8(box.caption.data(), static_cast<qsizetype>(box.caption.size())));
    // The count before the push is the index of this box. With 3 columns, index 4 lands in row 1,
    // column 1.
    const int at = static_cast<int>(boxes_.size());
    grid->addWidget(check, at / setup_.columns, at % setup_.columns);
    if (setup_.clearAndReport) {
      // clicked comes from the user alone. The setChecked calls in Load and in the Clear handler
      // do not emit it, so filling the boxes never changes the page's tick.
      connect(check, &QCheckBox::clicked, this, [this] {
        const std::vector<bool> ticked = Ticked();
        Report(std::find(ticked.begin(), ticked.end(), true) != ticked.end());
      });
    }
    boxes_.push_back(check);
  }
  // Rounds up to the first free row: 7 boxes in 3 columns give (7 + 2) / 3 = 3, below rows 0 to 2.
  int row = (static_cast<int>(boxes_.size()) + setup_.columns - 1) / setup_.columns;
  for (const char* note : setup_.notes) {
    auto* label = new QLabel(note);
    label->setWordWrap(true);
    grid->addWidget(label, row++, 0, 1, setup_.columns);
  }
  if (setup_.clearAndReport) {
    auto* clear = new QPushButton("&Clear");
    // Keeps Enter in the surrounding dialog from pressing Clear.
    clear->setAutoDefault(false);
    grid->addWidget(clear, row++, setup_.columns - 1);
    connect(clear, &QPushButton::clicked, this, [this] {
      for (QCheckBox* box : boxes_) box->setChecked(false);
      // Unticking by code reports nothing, so the page is told once here.
      Report(false);
    });
  }
  grid->setRowStretch(row, 1);
}

void BitBoxesChild::Load() {
  const std::vector<bool> ticked = setup_.ticked(constraints_.*setup_.field);
  // Stops at the shorter of the two, so a length mismatch cannot read past either vector.
  for (size_t i = 0; i < boxes_.size() && i < ticked.size(); ++i) boxes_[i]->setChecked(ticked[i]);
}

bool BitBoxesChild::Store() {
  constraints_.*setup_.field = setup_.bitsOf(Ticked());
  return true;
}

std::vector<bool> BitBoxesChild::Ticked() const {
  std::vector<bool> ticked;
  for (const QCheckBox* box : boxes_) ticked.push_back(box->isChecked());
  return ticked;
}

}  // namespace

ConstraintChild* NewOtherDbChild(SearchConstraints& constraints) {
  return new BitBoxesChild(constraints, {"otherDbChild", &SearchConstraints::otherDbBits, OtherDbBoxes(), OtherDbTicked,
                                         OtherDbBits, true, 3, {}});
}

ConstraintChild* NewInstrumentTypeChild(SearchConstraints& constraints) {
  return new BitBoxesChild(constraints, {"instrumentTypeChild", &SearchConstraints::instrumentBits,
                                         InstrumentTypeBoxes(), InstrumentTicked, InstrumentBits, true, 2, {}});
}

ConstraintChild* NewPrecursorTypeChild(SearchConstraints& constraints) {
  // With clearAndReport false there is no Clear button and no report, so ticking boxes here leaves
  // the row's own tick alone. The two notes follow the single column of boxes.
  return new BitBoxesChild(
      constraints,
      {"precursorTypeChild", &SearchConstraints::precursorTypeBits, PrecursorTypeBoxes(), PrecursorBoxesTicked,
       PrecursorBitsOf, false, 1,
       {"Requires at least one a,b,c and y,z in precursor",
        "This constraint rejects all spectra with no  \u2018Precursor Type\u2019 (such as EI spectra)."}});
}

}  // namespace tolvan
