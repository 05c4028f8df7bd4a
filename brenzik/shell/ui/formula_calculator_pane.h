#pragma once
// The Formula Calculator pane: a mass and a parent formula (or a set of elements) give every
// elemental formula of a fragment ion or a neutral loss within the tolerance, listed with
// electron parity, RDB, mass and deviation. Masses come from the keyboard and from peaks
// picked in the spectrum; the pane owns the Isotope Calculator and hands it formulas.

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brenzik/shell/ui/page_printing.h"
#include "brenzik/calculators/formula_results.h"
#include "brenzik/shell/doc_hints.h"
#include "brenzik/widgets/result_list.h"

class QLabel;
class QPushButton;
class QThread;

namespace brenzik {

class BrenzikDoc;
class FloatCombo;
class FormComboBox;
class IsotopeCalculator;

class FormulaCalculatorPane : public QWidget, public DocView, public ResultRowDrawer {
  Q_OBJECT
 public:
  // `toleranceHistory` is the m/z bar's keeper of the tolerance history, which the pane
  // shares (one writer for that section of the INI file); may be null.
  FormulaCalculatorPane(BrenzikDoc& doc, std::filesystem::path iniPath, FormComboBox* toleranceHistory,
                        QWidget* parent = nullptr);
  ~FormulaCalculatorPane() override;

  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;
  void DrawResultRow(QPainter& painter, const QRect& rect, int row) override;
  void DrawResultHeading(QPainter& painter, const QRect& rect, int variant, const HscrListBox& list) override;

  void SetMass(double mass);
  void SetParentMass(double mass);
  void SetFormula(const QString& formula);
  void SetTolerance(double value);
  // Starts the search for the fields as they stand, off the window's thread; a search still
  // running is stopped and its answer dropped. The list is refilled when the search ends.
  void Calculate();
  // Stops the running search, or the one typed input waits for (Escape does it): the list
  // says it was stopped.
  void StopSearch();
  // A search runs, or typed input waits for the typing to pause.
  bool calculating() const { return searching_ || typingPause_.isActive(); }
  // Opens the Isotope Calculator on the selected result (or closes it).
  void ToggleIsotopeCalculator();
  void SendFormulaToIsotopeCalculator();
  IsotopeCalculator& isotopeCalculator() { return *iso_; }
  // "Import Isotope Table": asks for a table file (`askForFile`, else the file dialog) and
  // imports it. A success recalculates the Isotope Calculator and, by hint 1160, this pane;
  // a failure says so in a box owned by `owner` (the reasons are in the table's log file).
  // 1 imported, 0 failed, -1 cancelled.
  int ImportIsotopeTable(QWidget* owner,
                         const std::function<std::optional<std::filesystem::path>()>& askForFile = {});
  bool PrintToPdf(const QString& file);
  // The page PrintToPdf writes, in the print preview; where its print button could not print
  // (PreviewPage).
  QString PrintPreview(QWidget* parent);

  FormulaResultList& results() { return results_; }
  HscrListBox* resultList() const { return list_; }
  QString massText() const;
  QString formulaText() const;
  QString parentLabel() const;
  // What the pane shows under the list: why it is empty, or that it is cut and how to narrow
  // the search; empty while it lists every formula found.
  QString notice() const;
  QString lossLabel() const;
  int mode() const { return formulaOrElemLst_; }
  int lossMode() const { return mwOrLoss_; }
  QPushButton* massButton() const { return massButton_; }
  QPushButton* formulaButton() const { return formulaButton_; }
  QPushButton* chargeButton() const { return chargeButton_; }
  QPushButton* unitButton() const { return unitButton_; }

 signals:
  void prompt(const QString& text);
  void isotopeCalculatorToggled(bool open);
  // A search ended and its answer is in the list (or it was stopped).
  void calculated();

 private:
  PageFormat PrintFormat() const;
  bool PaintPrintPage(QPainter& painter, const QPaintDevice& page);
  // `typed`: the edit came from the keyboard, so the calculation waits for a pause.
  void OnMassEdited(bool typed = false);
  void OnToleranceEdited(bool typed = false);
  void OnFormulaEdited(bool typed = false);
  void OnMassButton();
  // Back to listing ions (the mass field holds an ion's mass).
  void ListIons();
  void OnFormulaButton();
  void OnChargeButton();
  void OnUnitButton();
  void OnHeadingMouse(int code, int flags, QPoint at);
  void RefreshFormulaMode();
  void SwitchFormulaHistory(int mode);
  void ToggleFormulaOrElements();
  void UpdateLossLabel();
  void ShowParentLabels(bool shown);
  void SelectToleranceValue(double value);
  void RequestCalculation();
  // Calculate's search; `stopped`: stopped before it starts, so that it answers at once.
  void StartSearch(bool stopped);
  // Typed input: the search waits until the typing pauses; a running one is dropped now.
  void RequestCalculationAfterTyping();
  // Drops the running search's answer (it is stopped); `shown` false takes the busy signs away.
  void DropRunningSearch();
  void ShowSearching(bool shown);
  // Empties the list without a search, saying `why`.
  void ShowEmptyList(const QString& why);
  struct RunningSearch;
  void TakeSearch(const std::shared_ptr<RunningSearch>& search);
  // Stops every search and waits for their threads (the element tables may then change).
  void EndSearches();
  void FillList();
  double ChargeCorrection() const;
  // The notice of an empty list, naming a precursor's missing charge where that is the cause.
  std::string NoticeNamingTheCharge(const std::string& notice) const;
  // The mass of the parent formula `formula`; the compound's own ion formula stands for the
  // compound's parent ion, whose measured or exact m/z the document knows.
  double ParentFormulaMass(const std::string& formula) const;
  double ToleranceValue() const;
  std::vector<std::string> CollectFormulas(std::string& selected) const;

  BrenzikDoc& doc_;
  std::filesystem::path iniPath_;
  FormComboBox* toleranceHistory_;
  FormulaEngine engine_;
  FormulaResultList results_{engine_};
  std::unique_ptr<IsotopeCalculator> iso_;
  QPushButton *massButton_, *chargeButton_, *unitButton_, *formulaButton_;
  FloatCombo *mass_, *tolerance_;
  FormComboBox* formula_;
  QLabel *parentCaption_, *parentLabel_, *lossCaption_, *lossLabel_;
  QLabel* notice_;
  QString compoundFormula_;  // the compound's ion formula the pane last put in the formula field
  double parentNominal_ = 0;  // the nominal mass of the parent on show
  HscrLbHeading* heading_;
  HscrListBox* list_;
  int formulaOrElemLst_ = 0, mwOrLoss_ = 0, exactMwOrDefect_ = kUnitPpm, prevMwOrLoss_ = 0;
  bool busy_ = false, pending_ = false, initialised_ = false;
  QTimer typingPause_;
  std::shared_ptr<RunningSearch> running_;  // the search whose answer the list waits for
  std::vector<std::pair<QThread*, std::shared_ptr<RunningSearch>>> threads_;
  bool searching_ = false;
};

}  // namespace brenzik
