// A batch of automation queries, timed as a calling program sees it: a running Tolvan (a
// real process, offscreen) is handed one file of N spectra through "AUTOIMP.MSD" and a
// later start with /PAR=2; the time runs from that start until "SRCREADY.TXT" appears.
// The library is a main library built from MassBank's ei.msp by tolvan-libbuild; the
// queries are every 12th spectrum of the same file. For comparison the same queries are
// searched in this process through the engine (the search alone, as the program runs it).
//
//   automation_batch [queries=1000]

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan/engine_client/search_options.h"

using namespace tolvan;  // the engine client's option records

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The records of an MSP file as they stand, split at blank lines.
std::vector<std::string> MspRecords(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> records;
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!current.empty()) records.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  if (!current.empty()) records.push_back(current);
  return records;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : extraEnv) replaced |= entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='));
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  return pid;
}

// Processor time (user + system) a running process has used so far, in ms; from the
// 14th and 15th fields of /proc/PID/stat (clock ticks), which follow the command's name.
double ProcessCpuMsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name + 2));
  std::string skip;
  for (int f = 3; f < 14; ++f) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return 1000.0 * (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double RusageMs(const rusage& r) {
  return 1000.0 * static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
}

bool WaitForFile(const fs::path& file, double seconds) {
  const auto t0 = Clock::now();
  while (SecondsSince(t0) < seconds) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t queryCount = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
  const fs::path msp = bench::EiMsp();
  if (!fs::exists(msp)) {
    std::fprintf(stderr, "automation_batch: %s not found\n", msp.c_str());
    return 1;
  }
  char tmpl[] = "/tmp/tolvan-automation-batch.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return 1;
  const fs::path root = tmpl;
  const fs::path work = root / "work", libraries = root / "libraries", runtime = root / "run";
  for (const fs::path& f : {work, libraries, runtime}) fs::create_directories(f);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

  // The library, as the run command builds it.
  const pid_t build = Spawn({TOLVAN_LIBBUILD_PATH, "--kind", "main", (libraries / "BASEREF").string(), msp.string()}, {});
  int status = 0;
  if (build < 0 || ::waitpid(build, &status, 0) != build || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "automation_batch: the library build failed\n");
    return 1;
  }
  WriteFile(work / "tolvan.ini", "[MAIN]\r\nLibrary Directory=" + libraries.string() +
                                     "/\r\n[Search Options]\r\nAutomatic=1\r\nHits to Print=3\r\n");

  const std::vector<std::string> records = MspRecords(msp);
  std::string batch;
  size_t taken = 0;
  for (size_t i = 0; i < records.size() && taken < queryCount; i += 12, ++taken) batch += records[i] + "\n";
  WriteFile(root / "batch.msp", batch);

  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "TOLVAN_WORKING_DIR=" + work.string(),
                                        "XDG_RUNTIME_DIR=" + runtime.string(),
                                        "XDG_CONFIG_HOME=" + (root / "config").string()};
  // The running program: started with a request that names no locator (answered with 0).
  WriteFile(work / "AUTOIMP.MSD", "none.txt\r\n");
  const pid_t first = Spawn({TOLVAN_PROGRAM_PATH, "/PAR=2"}, env);
  if (first < 0 || !WaitForFile(work / "SRCREADY.TXT", 120)) {
    std::fprintf(stderr, "automation_batch: Tolvan did not start\n");
    return 1;
  }
  fs::remove(work / "SRCREADY.TXT");

  WriteFile(work / "locator.txt", (root / "batch.msp").string() + " OVERWRITE\r\n0 1\r\n");
  WriteFile(work / "AUTOIMP.MSD", "locator.txt\r\n");
  const auto t0 = Clock::now();
  const double runningCpu0 = ProcessCpuMsOf(first);
  const pid_t later = Spawn({TOLVAN_PROGRAM_PATH, "/PAR=2"}, env);
  rusage laterUsage{};
  ::wait4(later, &status, 0, &laterUsage);
  const bool answered = WaitForFile(work / "SRCREADY.TXT", 3600);
  const double batchSeconds = SecondsSince(t0);
  const double runningCpuMs = ProcessCpuMsOf(first) - runningCpu0;
  std::ifstream readyFile(work / "SRCREADY.TXT");
  std::string ready;
  std::getline(readyFile, ready);
  ::kill(first, SIGTERM);
  ::waitpid(first, &status, 0);
  if (!answered) {
    std::fprintf(stderr, "automation_batch: no SRCREADY.TXT\n");
    return 1;
  }

  // The same queries searched through the engine in this process: what the batch cannot do
  // without (Ident, default presearch, as the options leave them).
  std::vector<bench::MspSpectrum> spectra = bench::ReadMsp(msp);
  if (!bench::OpenEngineWith(libraries / "BASEREF")) return 1;
  std::vector<bench::EngineHitScore> hits;
  {
    EngineSpectrumRecord warm{};
    bench::FillQueryRecord(spectra[0], warm);
    bench::SearchMainLibrary(warm, SearchOptions{}.searchType, SearchOptions{}.presearch, hits);  // builds the index
  }
  const auto s0 = Clock::now();
  const double searchCpu0 = bench::ProcessCpuMs();
  size_t searched = 0;
  for (size_t i = 0; i < spectra.size() && searched < taken; i += 12, ++searched) {
    EngineSpectrumRecord query{};
    bench::FillQueryRecord(spectra[i], query);
    bench::SearchMainLibrary(query, SearchOptions{}.searchType, SearchOptions{}.presearch, hits);
  }
  const double searchSeconds = SecondsSince(s0);
  const double searchCpuMs = bench::ProcessCpuMs() - searchCpu0;
  bench::CloseEngine();

  std::printf("queries: %zu, answered: %s\n", taken, ready.c_str());
  std::printf("batch through the automation files: %.2f s, %.1f ms per query\n", batchSeconds,
              1000.0 * batchSeconds / static_cast<double>(taken));
  std::printf("search alone through the engine:   %.2f s, %.1f ms per query\n", searchSeconds,
              1000.0 * searchSeconds / static_cast<double>(searched));
  std::printf("automation on top of the search:   %.1f ms per query\n",
              1000.0 * (batchSeconds - searchSeconds) / static_cast<double>(taken));
  // Processor time moves less than elapsed time on a shared machine.
  const double perQuery = 1.0 / static_cast<double>(taken);
  std::printf("processor time per query: batch %.2f ms (the running program %.2f, the second start %.2f), "
              "search alone %.2f ms, automation on top %.2f ms\n",
              (runningCpuMs + RusageMs(laterUsage)) * perQuery, runningCpuMs * perQuery,
              RusageMs(laterUsage) * perQuery, searchCpuMs / static_cast<double>(searched),
              (runningCpuMs + RusageMs(laterUsage)) * perQuery - searchCpuMs / static_cast<double>(searched));
  fs::remove_all(root);
  return 0;
}
