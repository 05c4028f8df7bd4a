// Plays the program in the middle of a long library edit, for the test that kills it:
//
//   spec_list_copy_probe <working folder> <library folder> <spectra file> <library name>
//
// imports every spectrum of the file into the Spec List, then copies them all into the user
// library with the Librarian's "Add to library"; after each copy the engine has committed
// it prints "copied <k>" and flushes. Exit 0 when all were copied, 1 otherwise.

#include <cstdio>
#include <string>

#include "platform/profile.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/spectrum_import.h"

using namespace tolvan;

namespace {

class PrintingUi : public SpecListEditUi {
 public:
  bool StepProgress() override {
    std::printf("copied %d\n", ++copied);
    std::fflush(stdout);
    return false;
  }
  int copied = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::string work = argv[1];
  platform::Profile profile(std::filesystem::path(work) / "tolvan.ini");
  profile.WriteString("MAIN", "Library Directory", std::string(argv[2]) + "/");
  SearchContext context;
  InitSearchContext(context);
  std::vector<std::string> failed;
  if (!OpenSearchContext(context, work, LibraryList(), profile, "", failed,
                         [](std::string_view, const std::string&) { return std::optional<std::string>(); })
           .ok) {
    return 1;
  }
  SpecListModel list;
  CImpExpSpect options;
  SpectrumImportUi quiet;
  SpectrumImportWindows none;
  const int imported = ImportSpectraFile(context, list, options, {argv[3], true, 0}, quiet, none);
  std::printf("imported %d\n", imported);
  std::fflush(stdout);
  PrintingUi ui;
  SpecListViews views;
  SpecListEditor editor(context, list, ui, views);
  std::vector<int> all(static_cast<size_t>(list.size()));
  for (int i = 0; i < list.size(); ++i) all[static_cast<size_t>(i)] = i;
  const int copied = editor.CopySpectraToLibrary(all, argv[4]);
  CloseSearchContext(context);
  return copied == imported ? 0 : 1;
}
