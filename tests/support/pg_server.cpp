/*
 * Reads the server's settings from the environment afresh at each call and joins them into an ODBC
 * connection string.
 */
#include "support/pg_server.h"

#include <cstdlib>

#include "platform/strings.h"

namespace gp::test {

std::u16string PgServer::connect(const std::string& extra) const {
  std::string s = "ODBC;DRIVER={PostgreSQL Unicode};SERVER=" + host + ";PORT=" + port + ";DATABASE=" + database +
                  ";UID=" + user + ";CommLog=0;Debug=0;PWD=" + password;
  if (!extra.empty()) s += ";" + extra;
  return u16(s);
}

std::optional<PgServer> pgServer() {
  auto get = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  // Filled by position: all five fields are strings, so a swapped pair would still compile.
  PgServer s{get("GRIDPICK_PG_HOST"), get("GRIDPICK_PG_PORT"), get("GRIDPICK_PG_DATABASE"), get("GRIDPICK_PG_USER"),
             get("GRIDPICK_PG_PASSWORD")};
  // Unset and empty count alike; only the password may be empty, giving a bare "PWD=".
  if (s.host.empty() || s.port.empty() || s.database.empty() || s.user.empty()) return std::nullopt;
  return s;
}

bool pgServerRequired() {
  const char* v = std::getenv("GRIDPICK_PG_REQUIRED");
  // "0" means no, but "false" means yes.
  return v && *v && std::string(v) != "0";
}

}  // namespace gp::test
