/*
 * Runs PostgresServer against real clusters: each test makes its own server, reaches it through
 * the connection strings it gives, and lets the destructor clear up. The tests cover rows, NULLs
 * and errors, new databases, a stop and start around committed rows, and the end of the server
 * process. HasExited serves the last of these, where the process may outlive the destructor by a
 * moment.
 */
#include "tests/postgres_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tillbok {
namespace {

using Row = std::vector<std::optional<std::string>>;

// Gone, or a zombie its new parent has not yet reaped. pg_ctl stop returns
// once the server removes its pid file, a moment before it ends, so this
// waits a little for that moment to pass.
bool HasExited(pid_t pid) {
  const std::filesystem::path stat = "/proc/" + std::to_string(pid) + "/stat";
  // 500 tries, 10 ms apart, give up after about five seconds.
  for (int attempt = 0; attempt < 500; ++attempt) {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The process name stands in parentheses and may itself hold a closing one, so the state
    // letter is sought after the last: "12 (postgres) Z 1" matches at ") Z".
    const std::size_t name_end = text.rfind(')');
    if (!in || name_end == std::string::npos || text.compare(name_end, 3, ") Z") == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PostgresServerTest, QueryGivesTheLastStatementsRowsWithNullsAndTheServersErrors) {
  PostgresServer server;
  const std::string db = server.ConnectionString();
  EXPECT_EQ(server.Query(db,
                         "CREATE TABLE t (n int, s text);"
                         "INSERT INTO t VALUES (1, 'å b'), (2, NULL), (3, '');"
                         "SELECT n, s FROM t ORDER BY n"),
            (PostgresServer::Rows{Row{"1", "å b"}, Row{"2", std::nullopt}, Row{"3", ""}}));
  EXPECT_TRUE(server.Query(db, "DELETE FROM t").empty());

  try {
    server.Query(db, "SELECT * FROM no_such_table");
    FAIL() << "a query of a missing table passed";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
  }
}

TEST(PostgresServerTest, NewDatabaseIsEmptyAndNamedAsAsked) {
  PostgresServer server;
  server.Query(server.ConnectionString(), "CREATE TABLE left_in_postgres (n int)");
  // PostgreSQL copies template1 by default, so a table left there would turn up in a database made
  // from it.
  server.Query(server.ConnectionString("template1"), "CREATE TABLE left_in_template (n int)");

  // The quotes and the blank must survive both the SQL that creates the database and the
  // connection string that names it.
  const std::string db = server.NewDatabase("head \"office\"");
  EXPECT_EQ(server.Query(db, "SELECT current_database()"),
            (PostgresServer::Rows{Row{"head \"office\""}}));
  EXPECT_TRUE(server
                  .Query(db,
                         "SELECT table_name FROM information_schema.tables "
                         "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')")
                  .empty());
  EXPECT_THROW(server.NewDatabase("head \"office\""), std::runtime_error);
}

TEST(PostgresServerTest, StopCutsALiveConnectionAndStartKeepsWhatWasCommitted) {
  PostgresServer server;
  const std::string db = server.NewDatabase("till");
  std::unique_ptr<PGconn, void (*)(PGconn*)> link(PQconnectdb(db.c_str()), PQfinish);
  ASSERT_EQ(PQstatus(link.get()), CONNECTION_OK) << PQerrorMessage(link.get());
  // Both statements go as one simple query, which the server runs as a single transaction and
  // commits before PQexec returns.
  PQclear(PQexec(link.get(), "CREATE TABLE sales (n int); INSERT INTO sales VALUES (7)"));

  server.Stop();
  PGresult* cut = PQexec(link.get(), "SELECT n FROM sales");
  EXPECT_NE(PQresultStatus(cut), PGRES_TUPLES_OK);
  PQclear(cut);
  try {
    server.Query(db, "SELECT 1");
    FAIL() << "a query to a stopped server passed";
  } catch (const std::runtime_error& error) {
    // The server's log says how it went down.
    EXPECT_NE(std::string(error.what()).find("immediate shutdown"), std::string::npos)
        << error.what();
  }

  server.Start();
  EXPECT_EQ(server.Query(db, "SELECT n FROM sales"), (PostgresServer::Rows{Row{"7"}}));
}

TEST(PostgresServerTest, DestructionEndsTheServerAndRemovesItsFolder) {
  std::filesystem::path folder;
  pid_t postmaster = 0;
  {
    PostgresServer server;
    folder = server.folder();
    // The first line of postmaster.pid is the server's process id; it has to be read now, as the
    // folder goes with the object.
    std::ifstream(folder / "data" / "postmaster.pid") >> postmaster;
    ASSERT_GT(postmaster, 0);
    // Signal 0 delivers nothing and just tests that the process exists.
    ASSERT_EQ(::kill(postmaster, 0), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(HasExited(postmaster)) << "the server " << postmaster << " still runs";
}

}  // namespace
}  // namespace tillbok
