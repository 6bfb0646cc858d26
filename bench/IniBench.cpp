// Benchmarks of the INI store on generated files, side by side with the plain copy of
// the same bytes and with peer libraries.
//
//   ini_bench --data <dir> [--max-size <bytes>] [--trials <file.json>] [--timeout <s>]
//             [--workloads <name,name...>] [--turn-about <file.json>] [google benchmark flags...]
//   ini_bench --once <workload> <input> <output>
//
// Every workload first runs once per file in a child process of its own, which gives its
// peak resident memory, tells a refused file from a working one, and stops a run that
// takes too long. The workloads that passed are then timed by Google Benchmark.
// --turn-about also times the copy and our store on the 1 MiB and the largest file of
// each family back to back, for the ratios of the targets (see MeasureTurnAbout).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Families.h"
#include "bench/Workloads.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kExitRejected = 3;
constexpr int kExitFailed = 4;
constexpr const char* kPeakPrefix = "peak-kib ";

struct TestFile {
  const FileFamily* family;
  std::string sizeLabel;
  std::string path;
  std::size_t bytes;
};

struct Trial {
  const TestFile* file;
  const Workload* workload;
  std::string status;  // ok, rejected, failed, timeout, not run
  std::string message;
  double seconds = 0;
  long maxRssKiB = 0;
};

std::string SizeLabel(std::size_t size) {
  if (size >= (1u << 20)) return std::to_string(size >> 20) + "M";
  return std::to_string(size >> 10) + "K";
}

std::vector<TestFile> GenerateFiles(const fs::path& folder, std::size_t maxSize) {
  static const std::size_t kSizes[] = {1u << 10, 16u << 10, 256u << 10, 1u << 20, 4u << 20, 16u << 20, 64u << 20};
  fs::create_directories(folder);
  std::vector<TestFile> files;
  for (const FileFamily& family : FileFamilies()) {
    for (const std::size_t size : kSizes) {
      if (size > maxSize && !(family.fixedSize && size == kSizes[0])) break;
      const std::string text = family.generate(size);
      TestFile file{&family, family.fixedSize ? std::to_string(text.size()) + "B" : SizeLabel(size), "",
                    text.size()};
      file.path = (folder / (std::string(family.name) + "-" + file.sizeLabel + ".ini")).string();
      std::ofstream(file.path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
      files.push_back(file);
      if (family.fixedSize) break;
    }
  }
  return files;
}

// Where a workload saves: one file per workload, written over by each of its runs.
std::string OutputPath(const fs::path& folder, const char* workload) {
  return (folder / (std::string("out-") + workload + ".ini")).string();
}

std::string SelfPath() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs one workload once in a child process. Its standard output carries a refusal's
// reason and, last, its peak memory: the rusage of a child started by exec counts the
// memory of the process it replaced as well, here the parent's.
Trial RunTrial(const TestFile& file, const Workload& workload, const std::string& output, double timeout) {
  Trial trial{&file, &workload, "ok", "", 0, 0};
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string self = SelfPath();
  std::vector<std::string> args = {self, "--once", workload.name, file.path, output};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + self);
  }
  int status = 0;
  bool timedOut = false;
  while (waitpid(child, &status, WNOHANG) == 0) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > timeout && !timedOut) {
      kill(child, SIGKILL);
      timedOut = true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) trial.message.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  while (!trial.message.empty() && trial.message.back() == '\n') trial.message.pop_back();
  const std::size_t peakLine = trial.message.rfind(kPeakPrefix);
  if (peakLine != std::string::npos) {
    trial.maxRssKiB = std::atol(trial.message.c_str() + peakLine + std::strlen(kPeakPrefix));
    trial.message.erase(peakLine > 0 ? peakLine - 1 : 0);
  }

  if (timedOut) {
    trial.status = "timeout";
    trial.message = "stopped after " + std::to_string(static_cast<int>(timeout)) + " s";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitRejected) {
    trial.status = "rejected";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    trial.status = "failed";
    if (WIFSIGNALED(status)) trial.message = "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return trial;
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      quoted += ' ';
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

void WriteTrials(const std::string& path, const std::vector<Trial>& trials) {
  std::ofstream out(path);
  out << "[\n";
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const Trial& t = trials[i];
    out << "  {\"family\": " << JsonText(t.file->family->name) << ", \"size\": " << JsonText(t.file->sizeLabel)
        << ", \"bytes\": " << t.file->bytes << ", \"workload\": " << JsonText(t.workload->name)
        << ", \"status\": " << JsonText(t.status) << ", \"message\": " << JsonText(t.message)
        << ", \"seconds\": " << t.seconds << ", \"max_rss_kib\": " << t.maxRssKiB << "}"
        << (i + 1 < trials.size() ? "," : "") << "\n";
  }
  out << "]\n";
}

// This process's peak resident memory (its high-water mark since exec).
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

int RunOnceReporting(const std::string& name, const std::string& input, const std::string& output);

int RunOnce(const std::string& name, const std::string& input, const std::string& output) {
  const int code = RunOnceReporting(name, input, output);
  std::cout << kPeakPrefix << PeakKiB() << std::endl;
  return code;
}

int RunOnceReporting(const std::string& name, const std::string& input, const std::string& output) {
  const Workload* workload = FindWorkload(name);
  if (!workload) {
    std::cout << "unknown workload " << name << std::endl;
    return kExitFailed;
  }
  ConfigurePeers();
  try {
    workload->run(input, output);
  } catch (const WorkRejected& error) {
    std::cout << error.what() << std::endl;
    return kExitRejected;
  } catch (const std::exception& error) {
    std::cout << error.what() << std::endl;
    return kExitFailed;
  }
  return 0;
}

// The figures that the targets compare with each other: the 1 MiB and the largest file
// of each family, with the plain copy and with our store. Google Benchmark times one
// case after another, minutes apart, and on a shared machine the speed of memory
// drifts over minutes by more than the effects compared; so here each round times all
// four back to back (as many runs of the 1 MiB file as make the large one's bytes), and
// the medians over the rounds are compared.
void MeasureTurnAbout(const std::vector<Trial>& trials, const fs::path& folder, const std::string& path) {
  constexpr int kRounds = 15;
  constexpr const char* kWorkloads[] = {"copy", "ours"};
  auto okTrial = [&trials](const FileFamily& family, const std::string& size, const char* workload) -> const Trial* {
    for (const Trial& t : trials)
      if (t.file->family == &family && t.file->sizeLabel == size && std::string(t.workload->name) == workload)
        return t.status == "ok" ? &t : nullptr;
    return nullptr;
  };
  auto msPerMiB = [](const Trial& trial, int runs, const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) trial.workload->run(trial.file->path, output);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return ms / runs / (static_cast<double>(trial.file->bytes) / (1 << 20));
  };
  auto list = [](const std::vector<double>& values) {
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i) text << (i ? ", " : "") << values[i];
    return text.str();
  };
  std::ofstream out(path);
  out << "[\n";
  bool first = true;
  for (const FileFamily& family : FileFamilies()) {
    if (family.fixedSize) continue;
    std::string big;
    for (const Trial& t : trials)
      if (t.file->family == &family) big = t.file->sizeLabel;  // the files come in growing sizes
    if (big.empty() || big == "1M") continue;
    struct Case {
      const char* workload;
      const Trial* small;
      const Trial* large;
      std::string output;
      std::vector<double> smallTimes, largeTimes;
    };
    std::vector<Case> cases;
    for (const char* name : kWorkloads) {
      const Trial* small = okTrial(family, "1M", name);
      const Trial* large = okTrial(family, big, name);
      if (small && large)
        cases.push_back({name, small, large, OutputPath(folder, name), {}, {}});
    }
    for (Case& c : cases) {  // untimed: warms the page cache and the heap
      msPerMiB(*c.small, 1, c.output);
      msPerMiB(*c.large, 1, c.output);
    }
    for (int round = 0; round < kRounds; ++round) {
      for (Case& c : cases) {
        c.smallTimes.push_back(msPerMiB(*c.small, static_cast<int>(c.large->file->bytes / c.small->file->bytes), c.output));
        c.largeTimes.push_back(msPerMiB(*c.large, 1, c.output));
      }
    }
    for (const Case& c : cases) {
      out << (first ? "" : ",\n") << "  {\"family\": " << JsonText(family.name) << ", \"workload\": "
          << JsonText(c.workload) << ", \"small\": \"1M\", \"large\": " << JsonText(big)
          << ", \"small_ms_per_mib\": [" << list(c.smallTimes) << "], \"large_ms_per_mib\": ["
          << list(c.largeTimes) << "]}";
      first = false;
    }
    std::cerr << family.name << " 1M and " << big << ": timed turn about\n";
  }
  out << "\n]\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--once") return RunOnce(argv[2], argv[3], argv[4]);

  std::string data;
  std::string trialsPath;
  std::string only;  // workload names, comma-separated
  std::string turnAboutPath;
  std::size_t maxSize = 64u << 20;
  double timeout = 60;
  // Longer single runs are reported from their trial alone, not timed again.
  double benchmarkLimit = 20;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data" && hasValue) data = argv[++i];
    else if (arg == "--trials" && hasValue) trialsPath = argv[++i];
    else if (arg == "--max-size" && hasValue) maxSize = std::stoull(argv[++i]);
    else if (arg == "--workloads" && hasValue) only = argv[++i];
    else if (arg == "--turn-about" && hasValue) turnAboutPath = argv[++i];
    else if (arg == "--timeout" && hasValue) timeout = std::stod(argv[++i]);
    else if (arg == "--benchmark-limit" && hasValue) benchmarkLimit = std::stod(argv[++i]);
    else rest.push_back(argv[i]);
  }
  if (data.empty()) {
    std::cerr << "usage: ini_bench --data <dir> [--max-size <bytes>] [--trials <file.json>] [--timeout <s>]\n";
    return 2;
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;
  ConfigurePeers();
  // Timed runs reuse memory that earlier runs touched, whatever its size: glibc would
  // hand blocks of 32 MiB and more straight back to the system, so that only the large
  // files paid page faults on every run (about 3 ms per MiB on the virtual machines
  // this was written on), hiding the parsing work the figures are about. The cost of a
  // run in a fresh process shows in the trials instead.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());

  const fs::path folder(data);
  static const std::vector<TestFile> files = GenerateFiles(folder / "files", maxSize);
  static std::vector<Trial> trials;
  for (const TestFile& file : files) {
    for (const Workload& workload : Workloads()) {
      if (!only.empty() && ("," + only + ",").find("," + std::string(workload.name) + ",") == std::string::npos)
        continue;
      // A run that would outlast the time-out, judged from the same family's smaller file,
      // is not started: a quadratic step would otherwise cost the whole time-out per size.
      const Trial* smaller = nullptr;
      for (const Trial& earlier : trials)
        if (earlier.workload == &workload && earlier.file->family == file.family) smaller = &earlier;
      if (smaller && smaller->status != "ok" && smaller->status != "rejected") {
        trials.push_back({&file, &workload, "not run", "after " + smaller->status + " at " + smaller->file->sizeLabel, 0, 0});
        continue;
      }
      if (smaller && smaller->seconds * static_cast<double>(file.bytes) / static_cast<double>(smaller->file->bytes) > timeout) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "took %.1f s at %s", smaller->seconds, smaller->file->sizeLabel.c_str());
        trials.push_back({&file, &workload, "not run", reason, 0, 0});
        continue;
      }
      const std::string output = OutputPath(folder, workload.name);
      trials.push_back(RunTrial(file, workload, output, timeout));
      const Trial& trial = trials.back();
      std::cerr << file.family->name << "/" << file.sizeLabel << "/" << workload.name << ": " << trial.status
                << " " << trial.seconds << " s, " << trial.maxRssKiB << " KiB" << (trial.message.empty() ? "" : " (")
                << trial.message << (trial.message.empty() ? "" : ")") << "\n";
    }
  }
  if (!trialsPath.empty()) WriteTrials(trialsPath, trials);
  if (!turnAboutPath.empty()) MeasureTurnAbout(trials, folder, turnAboutPath);

  for (const Trial& trial : trials) {
    if (trial.status != "ok" || trial.seconds > benchmarkLimit) continue;
    const std::string name = std::string(trial.file->family->name) + "/" + trial.file->sizeLabel + "/" + trial.workload->name;
    const std::string output = OutputPath(folder, trial.workload->name);
    const Trial* t = &trial;
    benchmark::RegisterBenchmark(name.c_str(), [t, output](benchmark::State& state) {
      t->workload->run(t->file->path, output);  // untimed: lets the timed runs reuse its memory
      for (auto _ : state) t->workload->run(t->file->path, output);
      state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(t->file->bytes));
    })->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
