#include "tests/postgres_server.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace tillbok {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSuperuser = "tillbok_test";
constexpr const char* kServerRoot = "/usr/lib/postgresql";
constexpr std::array<const char*, 3> kPrograms = {"initdb", "pg_ctl", "postgres"};

// Who runs initdb and the server: they refuse root, so a root test process
// hands them to an unprivileged user; otherwise the current user runs them.
struct ServerUser {
  bool switch_user = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

ServerUser ChooseServerUser() {
  ServerUser user;
  if (::geteuid() != 0) return user;
  for (const char* name : {"postgres", "nobody"}) {
    if (const passwd* entry = ::getpwnam(name)) {
      user.switch_user = true;
      user.uid = entry->pw_uid;
      user.gid = entry->pw_gid;
      return user;
    }
  }
  throw std::runtime_error(
      "PostgreSQL's server refuses root, and there is neither a postgres "
      "nor a nobody user to run it");
}

// The bin folder of the highest installed major version that has all three
// programs.
fs::path FindServerBin() {
  int best_version = -1;
  fs::path best;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(kServerRoot, error)) {
    const std::string name = entry.path().filename().string();
    int version = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), version);
    if (parsed != std::errc() || end != name.data() + name.size()) continue;
    const fs::path bin = entry.path() / "bin";
    const bool complete = std::all_of(kPrograms.begin(), kPrograms.end(), [&](const char* program) {
      return ::access((bin / program).c_str(), X_OK) == 0;
    });
    if (complete && version > best_version) {
      best_version = version;
      best = bin;
    }
  }
  if (best.empty()) {
    throw std::runtime_error(
        "PostgreSQL's server is not installed: bash tools/install-packages tests installs it");
  }
  return best;
}

std::string LogTail(const fs::path& log) {
  constexpr std::streamoff kTail = 2000;
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  if (!in) return "(no server log)";
  const std::streamoff size = in.tellg();
  in.seekg(std::max<std::streamoff>(0, size - kTail));
  std::string tail(std::istreambuf_iterator<char>(in), {});
  if (size > kTail) tail = "..." + tail.substr(std::min(tail.find('\n') + 1, tail.size()));
  return tail;
}

// Which programs run the servers, and as whom.
struct Cluster {
  fs::path bin;
  ServerUser user;
};

Cluster& TheCluster() {
  // Found once a process: every server of one test runs the same programs.
  static Cluster cluster{FindServerBin(), ChooseServerUser()};
  return cluster;
}

// What a child of Run ends with when it never reached the program.
constexpr int kCannotSetUp = 126;  // the user switch or the log failed
constexpr int kCannotExec = 127;

// Runs `argv` to its end with its output appended to `log`, as `user`. The
// child keeps no descriptor of ours beyond the three standard ones, so a
// server it leaves running holds no pipe or socket of the test's open.
int Run(const std::vector<std::string>& argv, const fs::path& log, const ServerUser& user) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const std::string log_name = log.string();
  const pid_t child = ::fork();
  if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child == 0) {
    if (user.switch_user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
      ::_exit(kCannotSetUp);
    }
    // Opened after the switch, so the log belongs to the server's user.
    const int out = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
      ::_exit(kCannotSetUp);
    }
    ::close_range(3, ~0U, 0);
    ::execv(args[0], args.data());
    ::_exit(kCannotExec);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The message for a program of the server's that failed, with what its log
// says.
std::string RunFailure(const std::string& what, int status, const fs::path& folder) {
  std::string text =
      "PostgreSQL test server: " + what + " failed (status " + std::to_string(status) + ")";
  if (status == kCannotSetUp) {
    const ServerUser& user = TheCluster().user;
    text += ": its user (uid " + std::to_string(user.switch_user ? user.uid : ::geteuid()) +
            ") cannot write in " + folder.string() +
            "; TMPDIR must be a folder that user can reach";
  } else if (status == kCannotExec) {
    text += ": it could not be run";
  }
  return text + ":\n" + LogTail(folder / "log");
}

// A quoted value for postgresql.conf.
std::string ConfText(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += c;
    quoted += c;
  }
  return quoted + "'";
}

// A quoted value for a libpq connection string.
std::string ConnectionValue(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

struct ConnectionCloser {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
struct ResultClearer {
  void operator()(PGresult* result) const { PQclear(result); }
};

// A port of 127.0.0.1 that nothing listens on now.
int FreeLocalPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(probe);
    throw std::system_error(error, std::generic_category(), "PostgreSQL test server: a free port");
  }
  ::close(probe);
  return ntohs(address.sin_port);
}

}  // namespace

PostgresServer::PostgresServer(Listen listen) {
  const Cluster& cluster = TheCluster();
  std::string pattern = (fs::temp_directory_path() / "tillbok-pg-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(),
                            "PostgreSQL test server: mkdtemp " + pattern);
  }
  folder_ = pattern;
  // The folder holds the socket; its pid makes the port differ between the
  // tests' processes, though each socket is in a folder of its own anyway.
  port_ =
      listen == Listen::kLocalTcp ? FreeLocalPort() : 20000 + static_cast<int>(::getpid() % 40000);
  try {
    const std::string socket = (folder_ / (".s.PGSQL." + std::to_string(port_))).string();
    if (socket.size() >= sizeof(sockaddr_un{}.sun_path)) {
      throw std::runtime_error(
          "PostgreSQL test server: the temporary folder's path is too long "
          "for a Unix socket (set TMPDIR shorter): " +
          folder_.string());
    }
    if (cluster.user.switch_user &&
        ::chown(folder_.c_str(), cluster.user.uid, cluster.user.gid) != 0) {
      throw std::system_error(errno, std::generic_category(),
                              "PostgreSQL test server: chown " + folder_.string());
    }
    const fs::path data = folder_ / "data";
    const int initdb =
        Run({(cluster.bin / "initdb").string(), "-D", data.string(), "-U", kSuperuser, "-A",
             "trust", "--no-sync", "--no-instructions", "-E", "UTF8", "--locale=C"},
            folder_ / "log", cluster.user);
    if (initdb != 0) {
      throw std::runtime_error(RunFailure("initdb", initdb, folder_));
    }
    // Later lines win over initdb's: TCP only when asked, the socket here, no waiting on
    // the disk, and little memory for a server that holds a few rows. Commits
    // stay synchronous: a commit's WAL is then written before it returns, so
    // it survives Stop's immediate shutdown even with fsync off.
    std::ofstream conf(data / "postgresql.conf", std::ios::app);
    conf << "\nlisten_addresses = '" << (listen == Listen::kLocalTcp ? "127.0.0.1" : "") << "'\n"
         << "unix_socket_directories = " << ConfText(folder_.string()) << "\n"
         << "port = " << port_ << "\n"
         << "fsync = off\nfull_page_writes = off\n"
         << "max_connections = 30\nshared_buffers = 8MB\n"
         << "autovacuum = off\n";
    conf.close();
    if (!conf) throw std::runtime_error("PostgreSQL test server: cannot write postgresql.conf");
    Start();
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw;
  }
}

PostgresServer::~PostgresServer() {
  try {
    if (running_) Stop();
  } catch (...) {
    // A server that will not stop cannot be helped here; its folder goes
    // anyway, and without its lock file the server shuts itself down.
  }
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string PostgresServer::ConnectionString(std::string_view database) const {
  return "host=" + ConnectionValue(folder_.string()) + " port=" + std::to_string(port_) +
         " dbname=" + ConnectionValue(database) + " user=" + kSuperuser;
}

std::string PostgresServer::TcpConnectionString(std::string_view database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + ConnectionValue(database) +
         " user=" + kSuperuser;
}

std::string PostgresServer::NewDatabase(std::string_view name) {
  // template0, which no test can have changed, so the database is empty.
  Query(ConnectionString(), "CREATE DATABASE " + QuotedIdentifier(name) + " TEMPLATE template0");
  return ConnectionString(name);
}

void PostgresServer::Stop() {
  if (!running_) throw std::logic_error("PostgresServer::Stop: the server is not running");
  const Cluster& cluster = TheCluster();
  const int status = Run({(cluster.bin / "pg_ctl").string(), "-D", (folder_ / "data").string(),
                          "-m", "immediate", "-w", "stop"},
                         folder_ / "log", cluster.user);
  if (status != 0) {
    throw std::runtime_error(RunFailure("pg_ctl stop", status, folder_));
  }
  running_ = false;
}

void PostgresServer::Start() {
  if (running_) throw std::logic_error("PostgresServer::Start: the server is already running");
  const Cluster& cluster = TheCluster();
  const fs::path log = folder_ / "log";
  const int status = Run({(cluster.bin / "pg_ctl").string(), "-D", (folder_ / "data").string(),
                          "-l", log.string(), "-w", "-t", "60", "start"},
                         log, cluster.user);
  if (status != 0) {
    // A server still starting when pg_ctl gave up is stopped, so that none
    // outlives the test.
    Run({(cluster.bin / "pg_ctl").string(), "-D", (folder_ / "data").string(), "-m", "immediate",
         "-w", "stop"},
        log, cluster.user);
    throw std::runtime_error(RunFailure("pg_ctl start", status, folder_));
  }
  running_ = true;
}

PostgresServer::Rows PostgresServer::Query(const std::string& connection,
                                           const std::string& sql) const {
  const std::unique_ptr<PGconn, ConnectionCloser> link(PQconnectdb(connection.c_str()));
  if (PQstatus(link.get()) != CONNECTION_OK) {
    throw std::runtime_error("PostgreSQL test server: cannot connect with \"" + connection +
                             "\": " + PQerrorMessage(link.get()) + "server log:\n" +
                             LogTail(folder_ / "log"));
  }
  const std::unique_ptr<PGresult, ResultClearer> result(PQexec(link.get(), sql.c_str()));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error("PostgreSQL test server: " + sql + ": " +
                             PQresultErrorMessage(result.get()));
  }
  Rows rows(PQntuples(result.get()));
  for (int row = 0; row < PQntuples(result.get()); ++row) {
    for (int field = 0; field < PQnfields(result.get()); ++field) {
      if (PQgetisnull(result.get(), row, field)) {
        rows[row].emplace_back();
      } else {
        rows[row].emplace_back(PQgetvalue(result.get(), row, field));
      }
    }
  }
  return rows;
}

}  // namespace tillbok
