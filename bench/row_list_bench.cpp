// A report list of 1,000,000 rows, as a hit list or the Spec List of a large import would
// fill one: a header click that sorts it (by name, by score) and the redraw of one page of
// it after scrolling to its middle. Names come from MassBank's EI spectra when they are
// beside the repository, else they are made up.
//
//   QT_QPA_PLATFORM=offscreen row_list_bench

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string_view>
#include <unordered_map>

#include "bench/bench_support.h"
#include "tolvan/views/ui/row_list_view.h"

namespace {

constexpr int kRows = 1'000'000;

// Rows of a number (id 1), a name (id 3), a score (id 6) and a molecular weight (id 7);
// sorting permutes an index as the program's lists do.
class MillionRowList : public tolvan::CRowListView {
 public:
  explicit MillionRowList(const std::vector<std::string>& names) {
    std::mt19937 random(7);
    names_.reserve(kRows);
    scores_.reserve(kRows);
    mws_.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      names_.push_back(names[static_cast<size_t>(i) % names.size()]);
      scores_.push_back(static_cast<int32_t>(random() % 1000));
      mws_.push_back(static_cast<int32_t>(50 + random() % 900));
    }
    order_.resize(kRows);
    std::iota(order_.begin(), order_.end(), 0);
    for (int id : {1, 3, 6, 7}) InsertColumn(id);
    ApplyColumnOrder();
    RowsReset();
  }
  int RowCount() const override { return kRows; }
  std::string GetCellText(int row, int listColumn) const override {
    const int id = Columns().columnIds[static_cast<size_t>(listColumn)];
    if (row < 0) return id == 1 ? "#" : id == 3 ? "Name" : id == 6 ? "Match" : "MW";
    const int entry = order_[static_cast<size_t>(row)];
    switch (id) {
      case 1: return std::to_string(entry + 1);
      case 3: return names_[static_cast<size_t>(entry)];
      case 6: return std::to_string(scores_[static_cast<size_t>(entry)]);
      default: return std::to_string(mws_[static_cast<size_t>(entry)]);
    }
  }
  bool SortByColumn(int columnId, bool* descending, int* focusedRow) override {
    *descending = columnId == 6;
    const int focused = *focusedRow >= 0 ? order_[static_cast<size_t>(*focusedRow)] : -1;
    if (columnId == 3) {
      SortByName();
    } else if (columnId == 6) {
      std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        return scores_[static_cast<size_t>(a)] > scores_[static_cast<size_t>(b)];
      });
    } else {
      std::iota(order_.begin(), order_.end(), 0);
    }
    if (focused >= 0) *focusedRow = static_cast<int>(std::find(order_.begin(), order_.end(), focused) - order_.begin());
    return true;
  }

 private:
  // Each distinct name is ranked once (a large list repeats its names: replicates, the same
  // compound from several libraries); the rows then sort by rank as by any number column.
  void SortByName() {
    std::unordered_map<std::string_view, int> distinctOf;
    std::vector<std::string_view> distinct;
    std::vector<int> nameOf(names_.size());
    for (size_t entry = 0; entry < names_.size(); ++entry) {
      const auto [at, added] = distinctOf.try_emplace(names_[entry], static_cast<int>(distinct.size()));
      if (added) distinct.push_back(names_[entry]);
      nameOf[entry] = at->second;
    }
    std::vector<int> byName(distinct.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::sort(byName.begin(), byName.end(), [&](int a, int b) {
      return distinct[static_cast<size_t>(a)] < distinct[static_cast<size_t>(b)];
    });
    std::vector<int> rank(distinct.size());
    for (size_t i = 0; i < byName.size(); ++i) rank[static_cast<size_t>(byName[i])] = static_cast<int>(i);
    std::vector<int> rankOf(names_.size());
    for (size_t entry = 0; entry < names_.size(); ++entry) rankOf[entry] = rank[static_cast<size_t>(nameOf[entry])];
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      return rankOf[static_cast<size_t>(a)] < rankOf[static_cast<size_t>(b)];
    });
  }

  std::vector<std::string> names_;
  std::vector<int32_t> scores_;
  std::vector<int32_t> mws_;
  std::vector<int> order_;
};

std::vector<std::string> Names() {
  std::vector<std::string> names;
  if (std::filesystem::exists(bench::EiMsp())) {
    for (const bench::MspSpectrum& s : bench::ReadMsp(bench::EiMsp())) names.push_back(s.name);
  }
  if (names.empty()) {
    for (int i = 0; i < 20000; ++i) names.push_back("Compound " + std::to_string(i * 7919 % 20011));
  }
  return names;
}

MillionRowList& List() {
  static MillionRowList* list = [] {
    auto* made = new MillionRowList(Names());
    made->resize(1000, 800);
    made->show();
    QApplication::processEvents();
    return made;
  }();
  return *list;
}

// What a click on a header does: the sort, the mark, the focus following its row.
void BM_HeaderClickSort(benchmark::State& state) {
  MillionRowList& list = List();
  list.SelectOnly(500'000);
  const int listColumn = static_cast<int>(state.range(0));
  for (auto _ : state) {
    emit list.horizontalHeader()->sectionClicked(listColumn);
    state.PauseTiming();
    emit list.horizontalHeader()->sectionClicked(0);  // back to the original order
    state.ResumeTiming();
  }
  state.SetLabel(listColumn == 1 ? "by name" : "by score");
}
BENCHMARK(BM_HeaderClickSort)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One page of the list painted after a scroll to its middle.
void BM_PageRedraw(benchmark::State& state) {
  MillionRowList& list = List();
  list.verticalScrollBar()->setValue(kRows / 2);
  QImage image(list.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    list.viewport()->render(&image);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(list.viewport()->height() / list.verticalHeader()->defaultSectionSize()) +
                 " rows a page");
}
BENCHMARK(BM_PageRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
