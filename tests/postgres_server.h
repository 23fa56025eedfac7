#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillbok {

// A throwaway PostgreSQL server for one test: a new cluster (Debian's
// initdb and pg_ctl) in a fresh temporary folder, listening on a Unix
// socket in that folder (and on 127.0.0.1 only when asked), trusting every local connection, run as
// an unprivileged user (the postgres user, or nobody, when the tests run as root). Stopped and
// removed when the object goes. Throws std::runtime_error, naming what failed, when the server
// cannot be made or started (PostgreSQL not installed: the message says to install Debian's
// postgresql package).
class PostgresServer {
 public:
  // kLocalTcp: on 127.0.0.1 too, at a port free when it starts, for what
  // only a network connection shows.
  enum class Listen { kSocket, kLocalTcp };
  explicit PostgresServer(Listen listen = Listen::kSocket);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A libpq connection string for `database` as the cluster's superuser
  // ("host=SOCKETDIR port=N dbname=DATABASE user=tillbok_test").
  std::string ConnectionString(std::string_view database = "postgres") const;
  // The same over TCP to 127.0.0.1 (a server made with kLocalTcp).
  std::string TcpConnectionString(std::string_view database = "postgres") const;
  // Creates a new, empty database and gives its connection string.
  std::string NewDatabase(std::string_view name);

  // Stops the server at once (pg_ctl stop -m immediate), cutting every
  // connection; Start brings it up again on the same folder and socket.
  void Stop();
  void Start();

  // Runs `sql` (one or more statements) on `connection` and gives the last
  // statement's rows, each field as text or empty for NULL. Throws
  // std::runtime_error with the server's message when it fails.
  using Rows = std::vector<std::vector<std::optional<std::string>>>;
  Rows Query(const std::string& connection, const std::string& sql) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace tillbok
