// Path-string steps of the installation paths. Input: base path, NUL, sub path (Win32
// paths hold no NUL). Each step is checked against the rules it implements, written out
// here with plain index arithmetic.
//
// Report: path-string steps: trailing backslash, folder part, joining, the override
// file's place, the program-data folder, each against the rules written out again

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/PathText.h"

namespace {

void Check(bool ok, const char* what, const std::string& a, const std::string& b = "") {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s (\"%s\", \"%s\")\n", what, a.c_str(), b.c_str());
    std::abort();
  }
}

bool EndsInBackslash(const std::string& s) { return !s.empty() && s[s.size() - 1] == '\\'; }

std::string DropOneBackslash(const std::string& s) { return EndsInBackslash(s) ? s.substr(0, s.size() - 1) : s; }

// Up to and including the last '\', '/' or ':'.
std::string FolderPart(const std::string& s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (s[i - 1] == '\\' || s[i - 1] == '/' || s[i - 1] == ':') return s.substr(0, i);
  return "";
}

std::string ExpectedJoin(const std::string& base, const std::string& sub) {
  if (base.empty()) return "";
  std::string joined;
  if (sub.empty()) joined = base;
  else if (sub[0] == '\\') joined = DropOneBackslash(base) + sub;
  else joined = (EndsInBackslash(base) ? base : base + "\\") + sub;
  return DropOneBackslash(joined);
}

std::string ExpectedOverrideFile(const std::string& tool) {
  if (tool.empty()) return "";
  std::string folder = FolderPart(DropOneBackslash(FolderPart(tool)) + ".tmp");
  if (!EndsInBackslash(folder)) folder += '\\';
  return folder + "DefaultPaths.ini";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string base = input.substr(0, nul);
  const std::string sub = nul == std::string::npos ? "" : input.substr(nul + 1);

  Check(ExcludeTrailingBackslash(base) == DropOneBackslash(base), "ExcludeTrailingBackslash", base);
  const std::string with = IncludeTrailingBackslash(base);
  Check(EndsInBackslash(with) && with.compare(0, base.size(), base) == 0 &&
            with.size() == base.size() + (EndsInBackslash(base) ? 0 : 1),
        "IncludeTrailingBackslash", base);
  const std::string folder = ExtractFilePath(base);
  Check(folder == FolderPart(base), "ExtractFilePath", base);
  Check(base.find_first_of("\\/:", folder.size()) == std::string::npos, "ExtractFilePath leaves a name", base);

  const std::string joined = JoinFolderPath(base, sub);
  Check(joined == ExpectedJoin(base, sub), "JoinFolderPath", base, sub);
  // Exactly one backslash where base and sub meet.
  if (!base.empty() && !sub.empty() && base != "\\" && sub != "\\") {
    const std::string left = DropOneBackslash(base);
    const std::string right = sub[0] == '\\' ? sub.substr(1) : sub;
    Check(DropOneBackslash(left + "\\" + right) == joined, "JoinFolderPath joins with one backslash", base, sub);
  }

  const std::string overrideFile = OverrideFileNameFor(base);
  Check(overrideFile == ExpectedOverrideFile(base), "OverrideFileNameFor", base);
  if (!base.empty()) {
    const std::string name = "DefaultPaths.ini";
    Check(overrideFile.size() >= name.size() + 1 &&
              overrideFile.compare(overrideFile.size() - name.size(), name.size(), name) == 0 &&
              overrideFile.compare(0, overrideFile.size() - name.size() - 1, base, 0,
                                   overrideFile.size() - name.size() - 1) == 0,
          "override file lies in a folder of the tool's path", base);
  }

  const std::string programData = ProgramDataFolderFor(base);
  Check(programData == (base.empty() ? std::string() : base.substr(0, 1) + ":\\ProgramData"),
        "ProgramDataFolderFor", base);
  return 0;
}
