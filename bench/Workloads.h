#pragma once
// One unit of benchmark work per implementation: load `input`, set "PendingFlag" to 0
// and "PendingFN" to empty in section "UpdateState", save to `output` (or less, as each
// entry says). A workload throws WorkRejected when the implementation refuses the file.

#include <stdexcept>
#include <string>
#include <vector>

struct WorkRejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Workload {
  const char* name;
  void (*run)(const std::string& input, const std::string& output);
};

const std::vector<Workload>& Workloads();
const Workload* FindWorkload(const std::string& name);

// Settings of the peers that apply to the whole process (inih's line buffer).
void ConfigurePeers();
