/*
 * Tests reads of SALES.REC against a second process that keeps writing to it. ReadWhileRewriting
 * fills the file and takes a first reading, and only then forks the writer, so that reading comes
 * from unchanging `first` records. It then polls until enough changes are seen; on return the
 * writer's destructor kills and reaps the child.
 */
#include "tests/sales_rewriter.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "console/scripted_device.h"
#include "program/program.h"
#include "program/record_file.h"
#include "program/sales_record.h"
#include "tests/program_fixture.h"
#include "tests/temp_dir.h"

namespace tillbok {

namespace {

[[noreturn]] void RewriteForever(const std::filesystem::path& shop, const std::string& first,
                                 const std::string& second) {
  ScriptedDevice device(OneLateKey());
  Program program(device, shop);
  RecordFile file(program.console, kSalesFile);
  for (;;) {
    for (const std::string* record : {&second, &first}) {
      file.SetBuffer(*record);
      for (const int number : kRewrittenSales) {
        file.WriteRecord(number);
        // Room for the readers: a writer that locks again at once keeps
        // a waiting read out for long, as no clerk saves.
        ::usleep(100);
      }
    }
  }
}

}  // namespace

SalesRewriter::SalesRewriter(const std::filesystem::path& shop, std::string first,
                             std::string second)
    : child_(::fork()) {
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    // Nothing may leave this block: an exception passing out of it would carry the child on into
    // the caller's test code.
    try {
      RewriteForever(shop, first, second);
    } catch (...) {
    }
    ::_exit(1);
  }
}

SalesRewriter::~SalesRewriter() {
  ::kill(child_, SIGKILL);
  int status = 0;
  ::waitpid(child_, &status, 0);
}

bool SalesRewriter::Writing() const {
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
  return ::waitpid(child_, &status, WNOHANG) == 0;
}

int ReadWhileRewriting(const std::filesystem::path& shop, const std::string& first,
                       const std::string& second, int changes,
                       const std::function<std::string()>& read) {
  std::string sales;
  for (int number = 1; number <= 20; ++number) sales += first;
  WriteBytes(shop / kSalesFile.name, sales);
  std::string last = read();
  const SalesRewriter writer(shop, first, second);
  int reads = 0;
  for (int seen = 0; seen < changes;) {
    std::string now = read();
    ++reads;
    if (now != last) {
      last = std::move(now);
      ++seen;
    }
    // Without this check a dead writer would leave the loop waiting for changes forever.
    if (reads % 1000 == 0 && !writer.Writing()) return 0;
  }
  return writer.Writing() ? reads : 0;
}

}  // namespace tillbok
