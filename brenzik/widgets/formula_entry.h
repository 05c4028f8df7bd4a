#pragma once
// The interpreter's formula boxes: an editable combo box whose edit takes any text and offers
// the current compound's formula on its right-button menu, with histories of formulas,
// element sets and the masses of a companion mass box, kept together in one INI section so
// that a formula and the mass it was used with come back together.

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace brenzik {

class FloatCombo;

// The current compound's formula with its adduct, or empty without a compound; the program
// sets it once (it reads the document).
void SetCurrentFormulaSource(std::function<std::string()> source);
std::string CurrentFormulaText();

class FormEdit : public QLineEdit {
  Q_OBJECT
 public:
  // 0 no right-button menu; 1 the edit menu; 2 the edit menu with the current formula first.
  explicit FormEdit(int editMode, QWidget* parent = nullptr);
  int editMode() const { return editMode_; }
  // Puts the current formula in and tells the owner through currentFormulaSet.
  void SetCurrentFormula();
  // The menu's items, for tests: texts with "&", separators empty.
  QStringList MenuTexts() const;

 signals:
  void currentFormulaSet();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillMenu(class QMenu& menu);
  int editMode_;
};

// The histories of one formula box: most recent first, at most 20 entries each.
struct FormulaComboHistory {
  std::vector<std::string> masses, formulas, elementSets;
  int formulaSelection = -1;
  int elementSetSelection = -1;
  int listMode = 0;  // 0 the formula list is shown, 1 the element sets
};

// The three integers of the owner that the section keeps besides the histories.
struct FormulaComboValues {
  int listMode = 0, mwOrLoss = 0, exactMwOrDefect = 0, prevMwOrLoss = 0;
};

class FormComboBox : public QComboBox {
  Q_OBJECT
 public:
  FormComboBox(int editMode, std::string section, QWidget* parent = nullptr);
  FormEdit* edit() const { return edit_; }
  void SetCompanion(FloatCombo* companion) { companion_ = companion; }
  FloatCombo* companion() const { return companion_; }
  FormulaComboHistory& history() { return history_; }

  // The two texts trimmed (the companion's empty without one); the raw form keeps the
  // combo's own text as it is.
  void GetTexts(std::string& text, std::string& companionText) const;
  void GetRawTexts(std::string& text, std::string& companionText) const;
  // Sets both texts keeping their selections, and records the non-empty ones at the head of
  // their histories (a mass "150." and "150" are one entry).
  void SetTexts(const std::string& text, const std::string& companionText);
  // 0 shows the formulas, 1 the element sets; each keeps its own selection.
  void SwitchHistory(int mode);
  void ReplaceFormulaHistory(const std::vector<std::string>& list, int selection);

  FormulaComboValues LoadHistory(const platform::Profile& ini);
  bool SaveHistory(platform::Profile& ini, const FormulaComboValues& values);

 private:
  std::string section_;
  FormEdit* edit_;
  FloatCombo* companion_ = nullptr;
  FormulaComboHistory history_;
};

// Fills a combo box from a list and selects `selection` (none when out of range).
void FillComboFromList(QComboBox& combo, const std::vector<std::string>& list, int selection);

}  // namespace brenzik
