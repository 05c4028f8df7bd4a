#pragma once
// The "Fragment options" dialog: whether and which fragments are shown, the colouring of
// their ticks, the sort order, the rate threshold (0..300) and the detection limit with its
// history in the INI file. It edits a copy of the options; Apply writes them back after OK.

#include <QDialog>

#include <filesystem>
#include <string>

#include "brenzik/document/interpreter_settings.h"
#include "brenzik/document/ionisation.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace brenzik {

class PersistFltCombo;

// The dialog's members, one per control.
struct FragmentOptionsMembers {
  bool showFragments = true, showWithoutPeak = false, showRateColumn = true;
  bool molecularIon = true, protonated = true, ringOpening = true, hTransfer = true, unspecified = true;
  bool protonateMolecule = false, deprotonateMolecule = false;
  bool showUnspecifiedCleavage = true, markIsotopePeaks = false;
  int rateThreshold = 40;
  int sortOrder = 0;
  std::string detectionLimit;
};

FragmentOptionsMembers MembersFromOptions(const DocValues& values, const IonisationState& ionisation);
// Stores the members: the limit read as a number and clamped to 0..99, the off mask rebuilt
// from the colouring boxes that are off.
void ApplyMembers(const FragmentOptionsMembers& m, DocValues& values, IonisationState& ionisation);

class CSetFragmDetectLimit : public QDialog {
  Q_OBJECT
 public:
  CSetFragmDetectLimit(FragmentOptionsMembers members, bool lowResolution, std::filesystem::path iniPath,
                       QWidget* parent = nullptr);
  const FragmentOptionsMembers& members() const { return members_; }
  void accept() override;

 private:
  void EnableByShowFragments();
  QCheckBox* Box(int id, const char* text);

  FragmentOptionsMembers members_;
  bool lowResolution_;
  std::filesystem::path iniPath_;
  QButtonGroup* sortGroup_ = nullptr;
  QLineEdit* rate_ = nullptr;
  PersistFltCombo* limit_ = nullptr;
};

}  // namespace brenzik
