/*
 * Runs a program as a child process with its output sent to files, and prepares and reads the shop
 * folders such programs work on. A child can be reaped only once, so `Wait` and `Ended` both keep
 * the result in `status_`, and the destructor kills only a child that has none. The output files
 * can be read while the child still runs, which lets a test poll them or the child's other effects
 * through `Eventually`.
 */
#include "tests/sync_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "console/scripted_device.h"
#include "program/program.h"
#include "program/record_file.h"
#include "tests/program_fixture.h"
#include "tests/sale_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {

namespace fs = std::filesystem;
using namespace std::chrono;

SyncProcess::SyncProcess(const std::string& program, const std::vector<std::string>& words,
                         const fs::path& shop, const fs::path& output)
    : out_((output.empty() ? shop : output).string() + ".out"),
      err_((output.empty() ? shop : output).string() + ".err") {
  std::vector<std::string> texts{program};
  texts.insert(texts.end(), words.begin(), words.end());
  // Holds pointers into `texts`, which must not grow from here on. Built before the fork so that
  // the child allocates nothing: another thread may have held the allocator's lock at that moment.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The output files are opened before `chdir`, so a relative `output` is resolved in the
    // parent's folder. Any failure up to and including `execv` ends the child with 127.
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(shop.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

SyncProcess::~SyncProcess() {
  // Once reaped, the process number may belong to another process, so nothing is killed when
  // `status_` is set.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
}

void SyncProcess::Signal(int signal) { ::kill(pid_, signal); }

int SyncProcess::Wait() {
  if (!status_) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return *status_;
}

std::optional<int> SyncProcess::Ended() {
  if (!status_) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return status_;
}

std::string SyncProcess::out() const { return ReadBytes(out_); }
std::string SyncProcess::err() const { return ReadBytes(err_); }

// `done` is tried at least once, and the deadline is looked at only after a failed try.
bool Eventually(const std::function<bool()>& done) {
  const auto give_up = steady_clock::now() + seconds(20);
  while (!done()) {
    if (steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

TillIdentity IdentityIn(const fs::path& shop) {
  // `value()` throws when the file is missing or does not decode.
  return DecodeTillIdentity(ReadBytes(shop / kTillFile.name)).value();
}

std::string ManySales(int count) {
  std::string sales;
  for (int number = 1; number <= count; ++number) {
    // Days run from 1 to 28, zero-padded below 10: sale 8 gets 12-09, sale 9 gets 12-10 and sale
    // 28 is back at 12-01.
    const std::string date =
        "12-" + std::string(number % 28 < 9 ? "0" : "") + std::to_string(number % 28 + 1) + "-2026";
    sales += EncodeSale(
        StoredSale("Customer " + std::to_string(number), number * 0.995, date, number % 7 == 0));
  }
  return sales;
}

void StoreSale(const fs::path& shop, int number, const SalesRecord& sale) {
  ScriptedDevice device(OneLateKey());
  Program program(device, shop);
  RecordFile file(program.console, kSalesFile);
  // The buffer has to be filled first, as `WriteRecord` is given only the record's number.
  file.SetBuffer(EncodeSale(sale));
  file.WriteRecord(number);
}

}  // namespace tillbok
