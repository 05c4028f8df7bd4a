// The "Libraries" page: the library lists of the search type; for the library spectrum
// search a second pair for the structure similarity search, chosen by a drop list.

#include <QComboBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/ui/library_child.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

class LibrariesPage : public OptionPage {
 public:
  LibrariesPage(LibraryList& libraries, int32_t searchType);
  void Load() override;
  bool Store() override;

 private:
  void ShowChild(int index);

  std::vector<LibraryChild*> children_;
  QComboBox* which_ = nullptr;
  bool loaded_ = false;
};

LibrariesPage::LibrariesPage(LibraryList& libraries, int32_t searchType) : OptionPage(OptionPageId::Libraries) {
  auto* layout = new QVBoxLayout(this);
  children_.push_back(new LibraryChild(libraries, searchType));
  if (searchType == kSearchLibrarySpectrum) children_.push_back(new LibraryChild(libraries, kSearchStructureSimilarity));
  for (LibraryChild* child : children_) layout->addWidget(child, 1);
  if (children_.size() > 1) {
    which_ = NewList({"Spectrum search", "Structure search"});
    which_->setObjectName("librariesOf");
    layout->addWidget(which_, 0, Qt::AlignLeft);
    connect(which_, &QComboBox::currentIndexChanged, this, &LibrariesPage::ShowChild);
  }
  ShowChild(0);
}

void LibrariesPage::ShowChild(int index) {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->setVisible(static_cast<int>(i) == index);
}

// The children load themselves once; they keep what the user chose while the page is away.
void LibrariesPage::Load() {
  if (loaded_) return;
  loaded_ = true;
  for (LibraryChild* child : children_) child->Load();
}

bool LibrariesPage::Store() {
  for (size_t i = 0; i < children_.size(); ++i) {
    const FieldCheck refused = children_[i]->Store();
    if (!refused) continue;
    // The refusing child comes to front.
    if (which_ != nullptr) which_->setCurrentIndex(static_cast<int>(i));
    return Refuse(children_[i]->Selected(), *refused);
  }
  return true;
}

}  // namespace

OptionPage* NewLibrariesPage(LibraryList& libraries, int32_t searchType) {
  return new LibrariesPage(libraries, searchType);
}

}  // namespace tolvan
