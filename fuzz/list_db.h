// A small list database made once for the run, in the scratch folder.
#pragma once
#include <string>

#include "data/sqlscript.h"
#include "fuzz_input.h"

namespace gp::fuzz {

// The path is a function-local static, so the first call creates the database and later calls only
// return the same path. If creation throws, the static stays uninitialised and the next call tries
// again.
inline const std::string& listDatabase() {
  static const std::string path = [] {
    std::string p = scratchFolder() + "/list.sqlite";
    // The rows cover awkward cases: all NULL but the id, ids out of order, names differing only in
    // case, a quote inside a name, an empty name.
    createDatabaseFromSql(p, R"sql(
CREATE TABLE people(id INTEGER, name TEXT, born DATE, score REAL, price CURRENCY, ok BOOLEAN);
INSERT INTO people VALUES
  (7, NULL, NULL, NULL, NULL, NULL), (1, 'Anna', '1990-05-01', 1.5, 2.5, 1), (2, 'Bruno', NULL, 2.25, 0, 0),
  (3, 'Carla', '1985-12-24', 3, 10.1234, 1), (4, 'Cesare', '2000-01-01 10:30:00', -1, -3, 0),
  (5, 'Da"rio', '1970-07-07', 12.5, 1e6, 1), (6, 'carla', '1999-09-09', 1000, 7, NULL),
  (8, 'Émile', '1850-01-01', 1e300, 0.0001, 1), (9, '', '9999-12-31', -0.5, 1, 0);
)sql");
    return p;
  }();
  return path;
}

}  // namespace gp::fuzz
