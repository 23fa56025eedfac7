#include "sync/pg_connection.h"

#include <libpq-fe.h>

#include <array>
#include <cctype>
#include <memory>
#include <utility>

namespace tillbok {

namespace {

// A result freed on every way out.
struct Result {
  PGresult* result;
  // PQclear accepts null, which libpq returns when it could not make a result at all.
  ~Result() { PQclear(result); }
};

// libpq's messages end in a line end and may run over several lines.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Each run of blanks becomes one space: "ERROR:  no\n\tway\n" gives "ERROR: no way".
  std::string line;
  for (const char c : text) {
    const bool blank = c == '\n' || c == '\t' || c == ' ';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  return line;
}

// True when `connection` may hold a password in any form libpq reads: a
// "password" keyword or query parameter, %-escaped or not, or a URI's
// user:password@. Told only of a string libpq cannot read, whose parse
// message may repeat any part of it.
bool MayHoldPassword(std::string_view connection) {
  std::string plain;
  for (std::size_t i = 0; i < connection.size(); ++i) {
    const auto hex = [&](std::size_t at) {
      return at < connection.size() && std::isxdigit(static_cast<unsigned char>(connection[at]));
    };
    if (connection[i] == '%' && hex(i + 1) && hex(i + 2)) {
      plain += static_cast<char>(std::stoi(std::string(connection.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      plain += connection[i];
    }
  }
  for (char& c : plain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (plain.find("password") != std::string::npos) return true;
  const std::size_t scheme = plain.find("://");
  if (scheme == std::string::npos) return false;
  const std::string_view rest = std::string_view(plain).substr(scheme + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?"));
  const std::size_t at = authority.rfind('@');
  return at != std::string_view::npos &&
         authority.substr(0, at).find(':') != std::string_view::npos;
}

// The server's notices ("relation already exists, skipping") are of no use
// to the owner.
void IgnoreNotice(void*, const char*) {}

}  // namespace

std::string ConnectionStringProblem(const std::string& connection) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (options == nullptr) {
    std::string problem = error != nullptr ? OneLine(error) : "it cannot be read";
    PQfreemem(error);
    if (MayHoldPassword(connection)) {
      problem =
          "it cannot be read, and holds a password, so libpq's reason is not shown; put the "
          "password in ~/.pgpass (or the file PGPASSFILE names) instead";
    }
    return "the connection string cannot be used: " + problem;
  }
  bool password = false;
  bool key_passphrase = false;
  for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || option->val[0] == '\0') continue;
    const std::string_view keyword = option->keyword;
    password = password || keyword == "password";
    key_passphrase = key_passphrase || keyword == "sslpassword";
  }
  PQconninfoFree(options);
  if (password) {
    return "the connection string holds a password; put it in ~/.pgpass (or the file "
           "PGPASSFILE names) instead, where only you can read it";
  }
  // The string stands in a unit file, a script or the shell's history.
  if (key_passphrase) {
    return "the connection string holds the client key's passphrase (sslpassword); put it in "
           "~/.pg_service.conf (or the file PGSERVICEFILE names) with service=NAME instead, "
           "where only you can read it";
  }
  return "";
}

PgConnection::PgConnection(const std::string& connection, std::chrono::milliseconds lock_wait) {
  // Later entries win, and the connection string is expanded in its place.
  // Keepalives after 20 s of silence, then every 10 s, three unanswered
  // ending it, and sent data unacknowledged for 50 s ending it too: a
  // server gone silent is noticed within a minute. The rows' texts and the
  // till's name are sent in UTF-8, so the encoding comes last: the server
  // takes it over PGCLIENTENCODING, the string's and PGOPTIONS' too.
  const std::array<std::pair<const char*, const char*>, 9> settings{{
      {"connect_timeout", "10"},
      {"keepalives", "1"},
      {"keepalives_idle", "20"},
      {"keepalives_interval", "10"},
      {"keepalives_count", "3"},
      {"tcp_user_timeout", "50000"},
      {"fallback_application_name", "tillbok-sync"},
      {"dbname", connection.c_str()},
      {"client_encoding", "UTF8"},
  }};
  std::array<const char*, settings.size() + 1> keywords{};
  std::array<const char*, settings.size() + 1> values{};
  for (std::size_t i = 0; i < settings.size(); ++i) {
    keywords[i] = settings[i].first;
    values[i] = settings[i].second;
  }
  connection_ = PQconnectdbParams(keywords.data(), values.data(), 1);
  if (connection_ == nullptr) throw DatabaseError("no memory for a connection");
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string message = OneLine(PQerrorMessage(connection_));
    PQfinish(connection_);
    connection_ = nullptr;
    throw DatabaseError("cannot connect: " + message);
  }
  PQsetNoticeProcessor(connection_, IgnoreNotice, nullptr);
  Execute(
      "SELECT pg_catalog.set_config('search_path', '', false), "
      "pg_catalog.set_config('lock_timeout', $1, false), "
      "pg_catalog.set_config('statement_timeout', $2, false)",
      {std::to_string(lock_wait.count()), std::to_string(kStatementTime.count())});
}

PgConnection::~PgConnection() {
  if (connection_ != nullptr) PQfinish(connection_);
}

void PgConnection::InTransaction(const std::function<void()>& work) {
  // Outside the try: when BEGIN fails there is no transaction to roll back.
  ExecuteScript("BEGIN");
  try {
    work();
    // Inside the try, so a COMMIT that fails is followed by a ROLLBACK too.
    ExecuteScript("COMMIT");
  } catch (...) {
    if (!lost()) {
      try {
        ExecuteScript("ROLLBACK");
      } catch (const DatabaseError&) {
        // The work's own failure is the one to tell.
      }
    }
    throw;
  }
}

bool PgConnection::lost() const {
  return connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK;
}

std::optional<std::string> PgConnection::Unverified() const {
  const char* host = PQhost(connection_);
  if (host == nullptr || host[0] == '/' || host[0] == '@') return std::nullopt;
  std::string sslmode = "prefer";
  PQconninfoOption* options = PQconninfo(connection_);
  for (const PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr;
       ++option) {
    if (std::string_view(option->keyword) == "sslmode" && option->val != nullptr) {
      sslmode = option->val;
    }
  }
  PQconninfoFree(options);
  if (sslmode == "verify-full") return std::nullopt;
  return "the connection to " + std::string(host) + " is not verified (sslmode=" + sslmode +
         "): anyone between may read or change what is sent; add sslmode=verify-full to DATABASE";
}

void PgConnection::Fail(std::string_view what, const pg_result* result) {
  std::string message = result != nullptr ? PQresultErrorMessage(result) : "";
  if (message.empty()) message = PQerrorMessage(connection_);
  const char* sqlstate = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // A server gone is no refusal of what was sent.
  if (lost()) what = "the connection to the database was lost";
  throw DatabaseError(std::string(what) + ": " + OneLine(message),
                      sqlstate != nullptr ? sqlstate : "");
}

DatabaseRows PgConnection::Execute(const std::string& sql,
                                   const std::vector<std::string>& parameters) {
  std::vector<const char*> values;
  // The pointers lead into `parameters`, which outlives the call. They end at the first NUL byte,
  // and an SQL NULL cannot be passed this way.
  for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
  // The server infers the parameter types; the final 0 asks for the results as text.
  const Result result{PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()),
                                   nullptr, values.data(), nullptr, nullptr, 0)};
  const ExecStatusType status = PQresultStatus(result.result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    Fail("the database refused", result.result);
  }
  DatabaseRows rows;
  const int fields = PQnfields(result.result);
  for (int row = 0; row < PQntuples(result.result); ++row) {
    auto& out = rows.emplace_back();
    for (int field = 0; field < fields; ++field) {
      // PQgetvalue gives an empty string for NULL as well, so only this test tells the two apart.
      if (PQgetisnull(result.result, row, field)) {
        out.emplace_back();
      } else {
        out.emplace_back(
            std::string(PQgetvalue(result.result, row, field),
                        static_cast<std::size_t>(PQgetlength(result.result, row, field))));
      }
    }
  }
  return rows;
}

void PgConnection::ExecuteScript(const std::string& sql) {
  // PQexec takes several statements in one string and returns the last result, or that of the one
  // that failed. An empty script counts as a failure, as its status is neither of the two
  // accepted.
  const Result result{PQexec(connection_, sql.c_str())};
  if (PQresultStatus(result.result) != PGRES_COMMAND_OK &&
      PQresultStatus(result.result) != PGRES_TUPLES_OK) {
    Fail("the database refused", result.result);
  }
}

void PgConnection::CopyIn(const std::string& copy_statement, std::string_view data) {
  // In pieces, so that libpq's buffer stays small.
  constexpr std::size_t kPiece = 256 * 1024;
  std::size_t at = 0;
  CopyIn(copy_statement, [&](std::string& piece) {
    // 600,000 bytes go as 262,144, 262,144 and 75,712, and the third call returns false. Empty
    // data gives one empty piece, which is not sent, and the COPY still ends normally.
    piece.assign(data.substr(at, kPiece));
    at += piece.size();
    return at < data.size();
  });
}

void PgConnection::AbandonCopy(const char* why) {
  PQputCopyEnd(connection_, why);
  while (PGresult* end = PQgetResult(connection_)) PQclear(end);
}

void PgConnection::SendingFailed() {
  // libpq's reason, taken before ending the COPY can replace it.
  const std::string message = OneLine(PQerrorMessage(connection_));
  AbandonCopy("sending the sales failed");
  throw DatabaseError(
      (lost() ? "the connection to the database was lost: " : "sending the sales failed: ") +
      message);
}

void PgConnection::CopyIn(const std::string& copy_statement,
                          const std::function<bool(std::string&)>& next) {
  {
    const Result start{PQexec(connection_, copy_statement.c_str())};
    if (PQresultStatus(start.result) != PGRES_COPY_IN) Fail("the database refused", start.result);
  }
  std::string piece;
  for (bool more = true; more;) {
    piece.clear();
    try {
      more = next(piece);
    } catch (...) {
      AbandonCopy("the sync gave up");
      throw;
    }
    if (!piece.empty() &&
        PQputCopyData(connection_, piece.data(), static_cast<int>(piece.size())) != 1) {
      SendingFailed();
    }
  }
  if (PQputCopyEnd(connection_, nullptr) != 1) SendingFailed();
  bool failed = false;
  std::string message;
  std::string sqlstate;
  while (PGresult* end = PQgetResult(connection_)) {
    if (PQresultStatus(end) != PGRES_COMMAND_OK && !failed) {
      failed = true;
      message = OneLine(PQresultErrorMessage(end));
      if (const char* code = PQresultErrorField(end, PG_DIAG_SQLSTATE)) sqlstate = code;
    }
    PQclear(end);
  }
  if (failed) {
    if (message.empty()) message = OneLine(PQerrorMessage(connection_));
    throw DatabaseError((lost() ? "the connection to the database was lost: "
                                : "the database refused the sales: ") +
                            message,
                        sqlstate);
  }
}

}  // namespace tillbok
