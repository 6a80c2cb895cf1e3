// A placed control over a small people list in a temporary database, and trace helpers
// for the list source tests.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/fixtures.h"

namespace gp::test {

// Sorted by name so that " >= " searches land on the alphabetically next row. Row 0 has
// a Null name; one name holds a double quote.
inline const char* kPeopleSql = R"sql(
CREATE TABLE people(id INTEGER, name TEXT, born DATE, score REAL, "first name" TEXT);
INSERT INTO people VALUES
  (7, NULL, NULL, NULL, 'x'),
  (1, 'Anna', '1990-05-01', 1.5, 'a'),
  (2, 'Bruno', NULL, 2.25, 'b'),
  (3, 'Carla', '1985-12-24', 3, 'c'),
  (4, 'Cesare', '2000-01-01 10:30:00', -1, 'd'),
  (5, 'Da"rio', '1970-07-07', 12.5, 'e'),
  (6, 'Carla', '1999-09-09', 1000, 'f');
)sql";
inline const char16_t* kPeopleSource = u"SELECT id, name, born, score FROM people ORDER BY name, id";

// Rows of kPeopleSource, in order: 7 (Null), 1 Anna, 2 Bruno, 3 Carla, 6 Carla,
// 4 Cesare, 5 Da"rio.
struct PeopleList {
  TempDatabase db{kPeopleSql};
  headless::Form form;
  headless::Instance* inst = nullptr;
  GridPick* g = nullptr;

  explicit PeopleList(Build build = Build::V196, const Locale& loc = Locale::enUS(),
                      const char16_t* bound = u"id", const char16_t* search = u"name",
                      const char16_t* source = kPeopleSource) {
    form.locale = loc;
    inst = &form.add(build);
    g = &inst->control();
    open(bound, search, source);
  }

  void open(const char16_t* bound, const char16_t* search, const char16_t* source) {
    g->letBoundField(Variant(bound));
    g->letListSearchField(Variant(search));
    g->letListRecordSource(source);
    g->letListDataBaseName(db.path16());
    form.clearTrace();
  }

  int32_t row() { return g->DBGrid1.currentRow(); }
};

// Trace lines that start with one of `prefixes` (all of them when none is given).
inline std::vector<std::string> traceOf(const headless::Form& form,
                                        std::initializer_list<const char*> prefixes = {}) {
  std::vector<std::string> out;
  for (const auto& line : form.traceLines()) {
    bool keep = prefixes.size() == 0;
    for (const char* p : prefixes)
      if (line.rfind(p, 0) == 0) keep = true;
    if (keep) out.push_back(line);
  }
  return out;
}

inline int messageBoxes(const headless::Form& form) {
  int n = 0;
  for (const auto& e : form.trace)
    if (e.kind == headless::TraceEntry::Kind::MessageBox) ++n;
  return n;
}

}  // namespace gp::test
