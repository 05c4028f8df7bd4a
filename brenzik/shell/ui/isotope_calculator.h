#pragma once
// The Isotope Calculator: a modeless window with the isotope table of a formula, the plot of
// the pattern over the spectrum with the least-squares fit, the option rows and the quick
// help line. `IsotopeCalculator` lives as long as the Formula Calculator pane and keeps
// everything the user set; its window comes and goes. The pattern is computed by the pane's
// formula engine, which the calculator borrows.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brenzik/calculators/isotope_plot.h"
#include "brenzik/calculators/legend_options.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTableWidget;

namespace brenzik {

class FloatCombo;
class FormComboBox;
class IsotopeCalculatorWindow;

inline constexpr char kIsotopesFormulaSection[] = "Isotopes Formula Lists";

class IsotopeCalculator {
 public:
  // `peaks` gives the document's spectrum (null without one).
  IsotopeCalculator(FormulaEngine& engine, std::filesystem::path iniPath, QWidget* owner,
                    std::function<const std::vector<DocPeak>*()> peaks);
  ~IsotopeCalculator();

  // Creates the window with `formula` in the formula box (the compound's formula when empty).
  void Open(const std::string& formula);
  void Close();
  bool HasWindow() const;
  IsotopeCalculatorWindow* window() const { return window_; }
  // Puts a formula in and recalculates (the pane forwards its formula).
  void SetFormula(const std::string& formula);
  // Lays the spectrum under the pattern with its base peak locked at `mz`.
  void LockAt(double mz);
  // Raises and activates the window above the main window, also when a window manager
  // activates a main window shown just before only after this one (its first activation in
  // the next seconds gives the front back to the calculator).
  void BringToFront();
  void ReplaceFormulaHistory(const std::vector<std::string>& formulas, const std::string& selected);
  void SetFonts(const QFont& font);
  void Repaint();

  // ---- kept between openings ----
  FormulaEngine& engine;
  IsotopeTable table;
  IsotopePlotState plot;
  int level = 0;  // 0 Normal, 1 Expert
  std::string residualFactorText = "1";
  int residualFactorMode = 0;
  bool hideHelpLineInExpert = false;
  std::string maxText = "100";
  QPoint offset{-32767, -32767};
  QSize size;
  std::filesystem::path iniPath;
  QWidget* owner;
  std::function<const std::vector<DocPeak>*()> peaks;
  std::function<std::string()> compoundFormula;
  std::function<void()> closed;  // the user closed the window
  std::function<void(QWidget* owner)> importTable;  // "Import Isotope Table"
  QFont font;

 private:
  QPointer<IsotopeCalculatorWindow> window_;
};

class IsotopePlotWidget;

class IsotopeCalculatorWindow : public QDialog {
  Q_OBJECT
 public:
  IsotopeCalculatorWindow(IsotopeCalculator& calc, const std::string& formula, QWidget* parent);
  ~IsotopeCalculatorWindow() override;

  void Recalculate();
  void SetFormulaText(const QString& formula);
  FormComboBox* formulaCombo() const { return formula_; }
  QTableWidget* table() const { return table_; }
  QString statusText() const;
  QString helpText() const;
  IsotopePlotWidget* plotWidget() const { return plot_; }
  // What the plot says, with MS on, about a spectrum it cannot show (empty: none missing).
  const std::string& noSpectrumText() const { return noSpectrum_; }
  // Writes the window (title, table, plot) to a PDF page.
  bool PrintToPdf(const QString& file);
  void CopyTable();
  void ShowLegendOptions();
  // After a painting: the controls that depend on what was drawn.
  void UpdateActionChoices();
  void SyncControls();
  void SetLevel(int level);
  QComboBox* clickCombo() const { return click_; }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class IsotopePlotWidget;
  void BuildControls();
  QHBoxLayout* BuildFormulaRow();
  QSplitter* BuildTableAndPlot();
  QHBoxLayout* BuildStatusRow();
  QHBoxLayout* BuildSpectrumRow();
  QHBoxLayout* BuildFitRow();
  void ConnectControls();
  void FillTable();
  void OnTableSelection();
  void OnTableDoubleClick(int row);
  void AddClickAction(int code);
  void RemoveClickAction(int code);
  void SetComboCodes(QComboBox* combo, const std::vector<int>& codes, const char* const* texts, int selected);
  void ShowHelp(QWidget* widget);
  void ReadOptions();
  void TableMenu(const QPoint& at);

  IsotopeCalculator& calc_;
  bool recalculating_ = false;
  bool syncing_ = false;
  FloatCombo* max_ = nullptr;
  FormComboBox* formula_ = nullptr;
  QPushButton* recalc_ = nullptr;
  QTableWidget* table_ = nullptr;
  IsotopePlotWidget* plot_ = nullptr;
  QLineEdit* status_ = nullptr;
  QCheckBox* legend_ = nullptr;
  QPushButton* options_ = nullptr;
  QCheckBox *ms_ = nullptr, *lock_ = nullptr, *fit_ = nullptr, *useM1_ = nullptr;
  QLabel* shiftLabel_ = nullptr;
  QSpinBox *shift_ = nullptr, *left_ = nullptr, *right_ = nullptr;
  QComboBox *level_ = nullptr, *base_ = nullptr, *fitMode_ = nullptr, *click_ = nullptr;
  QLabel* help_ = nullptr;
  int highlighted_ = -1;
  std::string noSpectrum_;
};

class IsotopePlotWidget : public QWidget {
  Q_OBJECT
 public:
  IsotopePlotWidget(IsotopeCalculator& calc, IsotopeCalculatorWindow& window);
  QSize sizeHint() const override { return {360, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  IsotopeCalculator& calc_;
  IsotopeCalculatorWindow& window_;
};

// The Legend dialog of the plot's display options.
class IsoLegendDialog : public QDialog {
  Q_OBJECT
 public:
  IsoLegendDialog(const LegendOptions& options, QWidget* parent);
  LegendOptions options() const;

 private:
  void UpdateEnabling();
  QCheckBox *legendOn_, *presentOnly_, *fitResults_, *pattern_, *msPeaks_, *residuals_, *twoPeaks_, *hideHelp_;
  QRadioButton *auto_, *manual_;
  QLineEdit* factor_;
};

}  // namespace brenzik
