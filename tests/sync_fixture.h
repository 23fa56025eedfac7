#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "program/sales_record.h"
#include "store/till_identity.h"

namespace tillbok {

// A program (the sync program, or the register with "sync" first) running
// in a process of its own in the shop folder, its standard output and error
// in the files `output`.out and `output`.err (beside the folder when no
// `output` is given). Killed, if still running, when it goes.
class SyncProcess {
 public:
  SyncProcess(const std::string& program, const std::vector<std::string>& words,
              const std::filesystem::path& shop, const std::filesystem::path& output = {});
  ~SyncProcess();
  SyncProcess(const SyncProcess&) = delete;
  SyncProcess& operator=(const SyncProcess&) = delete;

  void Signal(int signal);
  // The exit status, or 128 + the signal that ended it.
  int Wait();
  // The same once it has ended; nothing while it runs.
  std::optional<int> Ended();
  std::string out() const;
  std::string err() const;

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits up to 20 s for `done`: for what another process does in its time.
bool Eventually(const std::function<bool()>& done);

// The identity the folder's TILL.REC holds.
TillIdentity IdentityIn(const std::filesystem::path& shop);

// `count` card sales of one item, on days spread over December 2026, as
// SALES.REC stores them.
std::string ManySales(int count);

// Rewrites sale `number` of the folder through the register's own record
// file, as a save or an alteration does.
void StoreSale(const std::filesystem::path& shop, int number, const SalesRecord& sale);

}  // namespace tillbok
