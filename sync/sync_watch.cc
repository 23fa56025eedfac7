#include "sync/sync_watch.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/file_watch.h"
#include "program/sales_record.h"
#include "store/file_access.h"
#include "sync/folder_identity.h"
#include "sync/pg_connection.h"
#include "sync/restore_check.h"
#include "sync/retry_pause.h"
#include "sync/schema.h"
#include "sync/sync_pass.h"
#include "sync/till_sync.h"

namespace tillbok {

namespace {

using std::chrono::seconds;

constexpr std::array kStopSignals{SIGTERM, SIGINT, SIGHUP};
constexpr Duration kUnwatchedLook = seconds(2);
// The stop signals wait for a sync to end, so a sync waits no longer than
// this for a lock (the till's row another session holds): then it fails and
// is tried again as after any failure, and a stop is never held longer.
constexpr std::chrono::milliseconds kLockWait = seconds(2);

volatile std::sig_atomic_t stop_signal = 0;
void OnStop(int signal) { stop_signal = signal; }

// The stop signals held back but while the watch waits, so that one never
// cuts a sync in two; put back as they were when it ends.
class StopSignals {
 public:
  StopSignals() {
    stop_signal = 0;
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kStopSignals) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &before_);
    waiting_ = before_;
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      sigdelset(&waiting_, kStopSignals[i]);
      sigaction(kStopSignals[i], &action, &old_[i]);
    }
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
      sigaction(kStopSignals[i], &old_[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The mask to wait with: the stop signals let through.
  const sigset_t* waiting() const { return &waiting_; }

 private:
  sigset_t before_;
  sigset_t waiting_;
  std::array<struct sigaction, kStopSignals.size()> old_{};
};

// Waits for the watch's descriptor, a stop signal, or `until` (none: no end).
void WaitUntil(const FileWatch& watch, std::optional<Duration> until, const StopSignals& signals) {
  pollfd wake{watch.descriptor(), POLLIN, 0};
  timespec timeout{};
  if (until) {
    const auto left = std::max(Duration(0), *until - FileWatch::Now());
    timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
    timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000) * 1000;
  }
  ::ppoll(&wake, watch.descriptor() >= 0 ? 1 : 0, until ? &timeout : nullptr, signals.waiting());
}

}  // namespace

int WatchSales(const std::string& connection, const std::filesystem::path& shop, int folder,
               std::ostream& out, std::ostream& err) {
  const StopSignals signals;
  FileWatch watch;
  watch.Watch(shop / std::string(kSalesFile.name));
  (void)watch.TakeChanges();
  std::unique_ptr<PgConnection> database;
  // The identity the database has granted this connection.
  std::optional<TillIdentity> claimed;
  bool pending = true;  // a sync is owed
  bool told = false;    // the first sync's counts are told, later ones when they send
  bool warned = false;  // an unverified connection told
  Duration next_try = FileWatch::Now();
  RetryPause pause;
  while (stop_signal == 0) {
    if (pending && FileWatch::Now() >= next_try) {
      try {
        // A restore at work, or one cut off, leaves files of two times:
        // nothing is sent until it is finished or undone.
        if (const auto in_the_way = RestoreInTheWay(shop)) throw ToolError(*in_the_way);
        // Read afresh each time: a restore may have made the folder
        // another till.
        const std::optional<TillIdentity> till = ReadFolderIdentity(folder);
        if (!till) {
          throw ToolError("this folder no longer has its " + std::string(kTillFile.name) +
                          "; put it back from a backup of this folder");
        }
        if (!database || database->lost()) {
          database.reset();
          claimed.reset();
          database = std::make_unique<PgConnection>(connection, kLockWait);
          // Once a run: each connection goes the same way.
          if (!warned) TellUnverified(err, *database);
          warned = true;
          EnsureSchema(*database);
        }
        if (claimed != till) {
          ClaimTill(*database, *till);
          claimed = till;
          told = false;
        }
        const SyncCounts counts = SyncOnce(*database, *till, shop, folder, err);
        if (!told || counts.added + counts.changed + counts.missing > 0) {
          TellCounts(out, *till, counts);
          out.flush();
          told = true;
        }
        pending = false;
        pause.Succeeded();
      } catch (const TillClaimRefused&) {
        throw;
      } catch (const std::exception& failure) {
        // DatabaseError, or a ToolError while SALES.REC cannot be read (a
        // restore putting it in place).
        if (database && database->lost()) database.reset();
        const Duration wait = pause.Failed();
        err << "tillbok sync: " << failure.what() << "; trying again in "
            << std::chrono::duration_cast<seconds>(wait).count() << " s\n";
        err.flush();
        next_try = FileWatch::Now() + wait;
      }
    }
    std::optional<Duration> until = watch.WriteSettles();
    if (pending) until = until ? std::min(*until, next_try) : next_try;
    // Without inotify, a look now and then.
    if (!watch.sure())
      until = std::min(until.value_or(kUnwatchedLook), FileWatch::Now() + kUnwatchedLook);
    WaitUntil(watch, until, signals);
    if (watch.TakeChanges()) pending = true;
  }
  out << "tillbok sync: stopped\n";
  return 0;
}

}  // namespace tillbok
