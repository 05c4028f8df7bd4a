// The "MSMS Library" window's tree of MassBank's tandem spectra: a library of every item of
// msms.msp.gz is built once (into the bench data folder) with its tree text, as
// tolvan-libbuild makes it; then the benchmark times what opening the window does: reading
// the tree text into the tree, and filling the window's tree view with it (offscreen).
//
//   QT_QPA_PLATFORM=offscreen msms_tree_bench [runs=5]

#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan/msms/ui/msms_frame.h"
#include "tolvan/msms/msms_tree.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"
#include "tolvan32/tools/msms_tree_text.h"

using namespace tolvan;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The library folder with its tree text, made on the first run.
fs::path EnsureTandemLibraryWithTree() {
  const fs::path folder = bench::DataFolder() / "msms_tree" / "KESP_MSMS";
  if (fs::exists(folder / "tree.txt")) return folder;
  fs::remove_all(folder);
  fs::create_directories(folder.parent_path());
  const fs::path msp = bench::PlainText(bench::MsmsMsp());
  if (msp.empty()) return {};
  std::string error;
  auto library = tolvan32::LibraryTarget::Create(folder, tolvan32::LibraryKind::kUser, &error);
  if (!library) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), error.c_str());
    return {};
  }
  tolvan32::LibraryBuild build(*library);
  if (!build.AddFile(msp, &error) || !library->Finish(nullptr, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  library.reset();
  if (tolvan32::WriteLibraryMsmsTree(folder, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return {};
  }
  std::fprintf(stderr, "built %s: %lld spectra stored of %lld read, tree text written\n", folder.c_str(),
               static_cast<long long>(build.counts().stored), static_cast<long long>(build.counts().read));
  return folder;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path folder = EnsureTandemLibraryWithTree();
  if (folder.empty()) {
    std::fprintf(stderr, "msms.msp.gz not found or the library could not be built\n");
    return 1;
  }
  {
    // What the program has done before the window opens: its other windows have shown text,
    // so that Qt's one-time set-up (fonts, style) is not counted here.
    MsmsInfoLayout layout;
    MsmsFrame warm(layout, {});
    MsmsTree small;
    small.nodes.push_back({"Tandem spectra", 0, -1, 0});
    warm.ShowTree(small);
    warm.show();
    QApplication::processEvents();
  }
  std::vector<double> readMs, fillMs, totalMs;
  size_t nodes = 0, leaves = 0;
  for (int run = 0; run < runs; ++run) {
    MsmsInfoLayout layout;
    MsmsFrame frame(layout, {});
    frame.resize(1200, 800);
    frame.show();
    QApplication::processEvents();
    const auto t0 = Clock::now();
    const MsmsTree tree = BuildMsmsTree(folder / "tree.txt", 0, {});
    readMs.push_back(MsSince(t0));
    const auto t1 = Clock::now();
    frame.ShowTree(tree);
    QApplication::processEvents();
    fillMs.push_back(MsSince(t1));
    totalMs.push_back(MsSince(t0));
    std::printf("run %d: %.1f ms (read %.1f, fill %.1f)\n", run + 1, totalMs.back(), readMs.back(), fillMs.back());
    nodes = tree.nodes.size();
    leaves = static_cast<size_t>(std::count_if(tree.nodes.begin(), tree.nodes.end(), [](const MsmsTreeNode& n) { return n.id != 0; }));
  }
  std::printf("tree of %zu nodes, %zu spectrum leaves; median of %d runs:\n", nodes, leaves, runs);
  std::printf("  read tree text   %8.1f ms\n", Median(readMs));
  std::printf("  fill tree view   %8.1f ms\n", Median(fillMs));
  std::printf("  whole tree       %8.1f ms (slowest %.1f ms)\n", Median(totalMs), *std::max_element(totalMs.begin(), totalMs.end()));
  return 0;
}
