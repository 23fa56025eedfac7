#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tillbok {

// The database failed or refused: its own message, one line, and the
// SQLSTATE it gave (empty when none, as for a connection lost).
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& what, std::string sqlstate = {})
      : std::runtime_error(what), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const { return sqlstate_; }

 private:
  std::string sqlstate_;
};

// The SQLSTATE of a lock not granted within the connection's lock wait.
inline constexpr std::string_view kLockNotAvailable = "55P03";

// Why a connection string cannot be used, or empty when it can: one that
// libpq cannot read, or one that holds a password, which would then stand in
// the shell's history and in every process listing. The text names neither.
std::string ConnectionStringProblem(const std::string& connection);

// One statement's rows, each field as text (empty for NULL).
using DatabaseRows = std::vector<std::vector<std::optional<std::string>>>;

// A connection to PostgreSQL through libpq. Every failure throws
// DatabaseError; after one, lost() tells whether the connection itself is
// gone (the server stopped, the network cut), so a watch knows to connect
// again.
class PgConnection {
 public:
  // How long a statement may wait for a lock, and run in all, before the
  // server ends it: bounds that a sync cut off by them leaves as if it had
  // never begun.
  static constexpr std::chrono::milliseconds kLockWait = std::chrono::minutes(1);
  static constexpr std::chrono::milliseconds kStatementTime = std::chrono::minutes(10);

  // `connection` as libpq takes it (a string of key=value, a URI, or empty
  // for the PG* environment variables and the service file). The sync's own
  // defaults (a connect timeout, keepalives and a TCP timeout that notice a
  // server gone silent within a minute, its name) come first, so the
  // connection string can change them; the client encoding is UTF-8
  // whatever the string, PGCLIENTENCODING or PGOPTIONS ask for. Once connected
  // the search path is empty, so that no schema the database's users may
  // write to can stand in for a table or function the sync names, and a
  // statement waits at most `lock_wait` for a lock.
  explicit PgConnection(const std::string& connection,
                        std::chrono::milliseconds lock_wait = kLockWait);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement with text parameters ($1, $2, ...).
  DatabaseRows Execute(const std::string& sql, const std::vector<std::string>& parameters = {});
  // Runs statements without parameters, one after another.
  void ExecuteScript(const std::string& sql);
  // COPY ... FROM STDIN with `data` in COPY's text format.
  void CopyIn(const std::string& copy_statement, std::string_view data);
  // The same with the data made a piece at a time while the server takes
  // the pieces before: `next` fills its (empty) string with the next piece
  // and says whether more follow.
  void CopyIn(const std::string& copy_statement, const std::function<bool(std::string&)>& next);

  // Runs `work` in a transaction: committed when it returns, rolled back
  // (as far as the connection still can) when it throws, which it passes on.
  void InTransaction(const std::function<void()>& work);

  bool lost() const;

  // Why the connection may be read or changed by anyone between: over a
  // network (not a Unix socket) without sslmode=verify-full, which alone
  // checks both the certificate and the server's name. Empty when it is
  // verified or local.
  std::optional<std::string> Unverified() const;

 private:
  [[noreturn]] void Fail(std::string_view what, const pg_result* result = nullptr);
  // Ends a COPY still open with a failure, so the server rolls it back, and
  // takes its results, so the connection can run the next statement.
  void AbandonCopy(const char* why);
  // A COPY's data not taken: abandoned, then thrown as DatabaseError.
  [[noreturn]] void SendingFailed();

  pg_conn* connection_ = nullptr;
};

}  // namespace tillbok
