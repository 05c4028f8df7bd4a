#pragma once
// The five "(Re)Index" commands of the Tools menu on the screen: the library choice as a
// check list (the RI build also asks the RI type of spectra without a column type), then the
// engine's builds of the chosen libraries.

#include <string>
#include <vector>

#include "tolvan/engine_client/index_builders.h"

class QWidget;

namespace tolvan {

struct SearchContext;

// The library choice of the builds in modal dialogs over `parent`.
class QtIndexBuildDialogs : public IndexBuildDialogs {
 public:
  explicit QtIndexBuildDialogs(QWidget* parent) : parent_(parent) {}
  bool ChooseLibraries(LibraryIndexKind kind, const std::vector<std::string>& candidates,
                       std::vector<std::string>& chosen) override;
  bool ChooseRiLibraries(const std::vector<std::string>& candidates, int32_t& unspecifiedRiType,
                         std::vector<std::string>& chosen) override;

 private:
  QWidget* parent_;
};

// The dialog's caption for a build kind ("(Re)Index Exact Mass", ...).
const char* ReindexCaption(LibraryIndexKind kind);

// Runs one "(Re)Index" command; returns the libraries built.
std::vector<std::string> RunReindexCommand(SearchContext& context, LibraryIndexKind kind, QWidget* parent);

}  // namespace tolvan
