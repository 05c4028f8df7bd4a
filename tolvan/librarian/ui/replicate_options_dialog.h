#pragma once
// "Replicates Display Options": whether a hit shows the other compounds of its InChIKey
// skeleton as rows of their own, and which (isotope and stereo variants, derivatives).

#include <QDialog>

class QCheckBox;

namespace tolvan {

struct SearchSettings;

class CDlgICHIOptions : public QDialog {
 public:
  // `derivativesUnavailable`: the database cannot give derivatives, so "Derivatives" stays off.
  CDlgICHIOptions(const SearchSettings& settings, bool derivativesUnavailable, QWidget* parent = nullptr);
  // After OK: the four switches into the settings.
  void StoreInto(SearchSettings& settings) const;

  QCheckBox* DisplayBox() const { return display_; }
  QCheckBox* IsotopeBox() const { return isotope_; }
  QCheckBox* StereoBox() const { return stereo_; }
  QCheckBox* DerivativesBox() const { return derivatives_; }

 private:
  // The options apply only while replicates are displayed; unchecking keeps their states.
  void UpdateEnabled();

  bool derivativesUnavailable_;
  QCheckBox* display_;
  QCheckBox* isotope_;
  QCheckBox* stereo_;
  QCheckBox* derivatives_;
};

}  // namespace tolvan
