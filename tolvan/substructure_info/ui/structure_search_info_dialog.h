#pragma once
// "Structure Search Info": for the hits of a structure similarity search, the structural
// groups of the query structure beside those of the chosen hit, with both structures drawn.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/structure_groups.h"

class QTreeWidget;

namespace tolvan {

class PictureFrame;
struct SearchContext;

// A hit's structure and its stored groups: false when its spectrum cannot be read;
// `groupsRead` tells whether its library holds its groups.
using HitGroupReader = std::function<bool(const SpectrumLocator& hit, MoleculeRef& structure,
                                          std::vector<GroupCount>& groups, bool& groupsRead)>;
// Through the engine: the hit's spectrum with its structure, and its groups in the
// descriptor database of its library by its ID number.
HitGroupReader EngineHitGroupReader(SearchContext& context);

class CDlgGroupNames : public QDialog {
 public:
  CDlgGroupNames(HitGroupReader readHit, QWidget* parent = nullptr);

  // Filled by the caller before Start (which the dialog runs when first shown).
  std::vector<std::string> hitTexts;
  std::vector<SpectrumLocator> hitLocators;
  MoleculeRef queryStructure;

  void Start();
  // Shows the hit of a row of the hits list, unless it is the row shown last.
  void ShowHit(int row);
  int HitsRead() const { return hitsRead_; }

  QTreeWidget* Groups() const { return groups_; }
  QTreeWidget* Hits() const { return hits_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  HitGroupReader readHit_;
  std::vector<std::string> names_;
  std::vector<GroupCount> queryGroups_;
  MoleculeRef hitStructure_;
  int lastRow_ = -1;
  int hitsRead_ = 0;
  bool started_ = false;
  QTreeWidget* groups_;
  QTreeWidget* hits_;
  PictureFrame* queryPicture_;
  PictureFrame* hitPicture_;
};

}  // namespace tolvan
