#include "bench/Workloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ini/IniText.h"

extern "C" {
#include <ini.h>
#include <iniparser.h>
}
// Bytes as they are, as our store takes them (no UTF-8 conversion); the methods of
// CSimpleIniA come from Debian's library.
#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {

[[noreturn]] void FailIo(const char* what, const std::string& path) {
  throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

// The same reading and writing for the copy floor and for our store, so that the
// difference between them is the INI work alone.
std::string ReadWholeFile(const std::string& path) {
  Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) FailIo("cannot open", path);
  struct stat info {};
  if (fstat(file.get(), &info) != 0) FailIo("cannot stat", path);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

class FileWriter {
public:
  explicit FileWriter(const std::string& path)
      : path_(path), file_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (file_.get() < 0) FailIo("cannot create", path);
  }
  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t put = write(file_.get(), data, size);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) FailIo("cannot write", path_);
      data += put;
      size -= static_cast<std::size_t>(put);
    }
  }

private:
  std::string path_;
  Fd file_;
};

void PlainCopy(const std::string& input, const std::string& output) {
  const std::string bytes = ReadWholeFile(input);
  FileWriter(output).Write(bytes.data(), bytes.size());
}

void OurStore(const std::string& input, const std::string& output) {
  IniDocument doc;
  doc.Load(ReadWholeFile(input));
  doc.WriteInteger("UpdateState", "PendingFlag", 0);
  doc.WriteString("UpdateState", "PendingFN", "");
  FileWriter writer(output);
  doc.Save([&writer](const char* data, std::size_t size) { writer.Write(data, size); });
}

void OurLoad(const std::string& input, const std::string&) {
  IniDocument doc;
  doc.Load(ReadWholeFile(input));
  if (!doc.SectionExists("UpdateState")) throw std::runtime_error("UpdateState not found");
}

void InihParse(const std::string& input, const std::string&) {
  unsigned long pairs = 0;
  const int result = ini_parse(
      input.c_str(),
      [](void* user, const char*, const char*, const char*) {
        ++*static_cast<unsigned long*>(user);
        return 1;
      },
      &pairs);
  if (result == -1) FailIo("cannot open", input);
  if (result != 0) throw WorkRejected("parse error at line " + std::to_string(result));
}

void SimpleIni(const std::string& input, const std::string& output) {
  CSimpleIniA ini(false, false, false);
  if (ini.LoadFile(input.c_str()) < 0) throw WorkRejected("LoadFile failed");
  ini.SetValue("UpdateState", "PendingFlag", "0");
  ini.SetValue("UpdateState", "PendingFN", "");
  if (ini.SaveFile(output.c_str(), false) < 0) FailIo("SaveFile failed", output);
}

std::string g_iniparserError;

// iniparser reports why it refused a file through this callback (to stderr otherwise).
int KeepIniparserError(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (g_iniparserError.empty() && length > 0) {
    g_iniparserError = message;
    while (!g_iniparserError.empty() && g_iniparserError.back() == '\n') g_iniparserError.pop_back();
  }
  return 0;
}

void IniParser(const std::string& input, const std::string& output) {
  g_iniparserError.clear();
  std::unique_ptr<dictionary, void (*)(dictionary*)> dict(iniparser_load(input.c_str()), iniparser_freedict);
  if (!dict) throw WorkRejected(g_iniparserError.empty() ? "iniparser_load failed" : g_iniparserError);
  iniparser_set(dict.get(), "UpdateState:PendingFlag", "0");
  iniparser_set(dict.get(), "UpdateState:PendingFN", "");
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(output.c_str(), "wb"), std::fclose);
  if (!file) FailIo("cannot create", output);
  iniparser_dump_ini(dict.get(), file.get());
}

void BoostPropertyTree(const std::string& input, const std::string& output) {
  boost::property_tree::ptree tree;
  try {
    boost::property_tree::ini_parser::read_ini(input, tree);
  } catch (const boost::property_tree::ini_parser_error& error) {
    throw WorkRejected(error.message());
  }
  tree.put("UpdateState.PendingFlag", 0);
  tree.put("UpdateState.PendingFN", "");
  boost::property_tree::ini_parser::write_ini(output, tree);
}

}  // namespace

void ConfigurePeers() {
  // inih's default line buffer is 200 bytes on the stack; a growing heap buffer lets it
  // read the long-line files instead of splitting their lines.
  ini_use_stack = false;
  ini_allow_realloc = true;
  ini_max_line = 1 << 24;
  iniparser_set_error_callback(KeepIniparserError);
}

const std::vector<Workload>& Workloads() {
  static const std::vector<Workload> workloads = {
      {"copy", PlainCopy},  // plain copy of the bytes (the floor)
      {"ours", OurStore},  // IniDocument: load, set, save
      {"ours-load", OurLoad},  // IniDocument: load only
      {"inih", InihParse},  // inih: parse only
      {"simpleini", SimpleIni},  // SimpleIni: load, set, save
      {"iniparser", IniParser},  // iniparser: load, set, save
      {"boost-ptree", BoostPropertyTree},  // Boost.PropertyTree INI: read, set, write
  };
  return workloads;
}

const Workload* FindWorkload(const std::string& name) {
  for (const Workload& workload : Workloads())
    if (name == workload.name) return &workload;
  return nullptr;
}
