// The PostgreSQL test server that scripts/pg-test-server.sh starts, as the tests learn it
// from the environment (GRIDPICK_PG_HOST, _PORT, _DATABASE, _USER, _PASSWORD).
#pragma once
#include <optional>
#include <string>

namespace gp::test {

struct PgServer {
  std::string host, port, database, user, password;
  // "ODBC;DRIVER={PostgreSQL Unicode};SERVER=...;PORT=...;DATABASE=...;UID=...;PWD=..."
  // with `extra` ("Key=value;...") appended. The driver's communication log, which the
  // Debian package turns on, is turned off so that the tests leave no logs behind.
  std::u16string connect(const std::string& extra = "") const;
};

// The server, or nullopt when the environment names none.
std::optional<PgServer> pgServer();

// Whether the test command asked for the server (GRIDPICK_PG_REQUIRED): then a test
// without it fails instead of skipping.
bool pgServerRequired();

}  // namespace gp::test

// Skips the test (or fails it under the test command) when there is no server; else
// declares `var` as the server.
#define GP_PG_SERVER_OR_SKIP(var)                                                                  \
  auto var##_opt = ::gp::test::pgServer();                                                        \
  if (!var##_opt) {                                                                               \
    if (::gp::test::pgServerRequired()) FAIL() << "GRIDPICK_PG_REQUIRED is set but GRIDPICK_PG_* are not"; \
    GTEST_SKIP() << "no PostgreSQL test server: run `eval \"$(scripts/pg-test-server.sh start)\"` first"; \
  }                                                                                               \
  const ::gp::test::PgServer& var = *var##_opt
