// Jet's SELECT dialect translated into SQLite's, for running a record source over the
// rows of a Jet file loaded into a private in-memory database.
//
// A pure function: Jet text in, SQLite text out, nothing executed. The statement is
// tokenized and parsed (precedence as Jet has it) and written back with its operators
// parenthesised, so no part of it is pasted through unread. What is translated:
// [bracketed] and plain names (always written quoted), "text" and 'text' literals,
// #date# literals (the day count the loaded dates hold), True/False/Yes/No/On/Off (-1,
// 0), & (Null only when both sides are), / (always a real division), Mod, Like (run by
// the like() that the loader registers with Jet's wildcards), DISTINCTROW over a single
// table, TOP n, DESC/DESCENDING, IIf, Nz and the aggregates Count, Sum, Avg, Min, Max.
// Anything else — other functions, \, ^, Xor/Eqv/Imp, "!" references and parameters
// written as [Forms]!..., UNION, TOP n PERCENT, IN 'other file', DISTINCTROW over a
// join — is refused, naming the construct. Statements other than one SELECT are
// refused.
//
// Grammar (keywords without regard to case; [x] optional, {x} any number of times):
//   statement := select [";"]
//   select    := SELECT [DISTINCT | DISTINCTROW | ALL] [TOP n] item {"," item}
//                FROM joined {"," joined} [WHERE expr] [GROUP BY expr {"," expr}]
//                [HAVING expr] [ORDER BY key {"," key}]
//   item      := "*" | name "." "*" | expr [AS name]
//   key       := expr [ASC | DESC | DESCENDING]
//   joined    := source {(INNER | LEFT [OUTER] | RIGHT [OUTER]) JOIN source ON expr}
//   source    := name [[AS] name] | "(" joined ")" | "(" select ")" [AS] name
//   expr      := and {OR and}
//   and       := not {AND not}
//   not       := {NOT} compare
//   compare   := concat [(= | <> | < | > | <= | >=) concat | IS [NOT] NULL
//                | [NOT] LIKE concat | [NOT] BETWEEN concat AND concat
//                | [NOT] IN "(" (select | expr {"," expr}) ")"]
//   concat    := sum {"&" sum}
//   sum       := mod {("+" | "-") mod}
//   mod       := product {MOD product}
//   product   := signed {("*" | "/") signed}
//   signed    := {"-" | "+"} primary
//   primary   := number | "text" | 'text' | #date# | True | False | Yes | No | On | Off
//                | Null | "(" (expr | select) ")" | EXISTS "(" select ")"
//                | function "(" [expr {"," expr}] ")" | name {"." name}
//   function  := IIf (3 arguments) | Nz (1 or 2) | Count | Sum | Avg | Min | Max (1;
//                Count also takes "*")
//   name      := [any text without "]"] | a word that is not a keyword
// So the precedence, loosest first: OR, AND, NOT, the comparisons (which do not chain:
// a = b = c is an error), &, + and -, Mod, * and /, the signs. Every binary operator
// groups to the left. The output puts each chain of one level's operators in one pair of
// parentheses, (a OR b OR c), which SQLite groups to the left too, so its own
// precedence (which differs: its % sits with * and /) never decides.
//
// Errors: 3075 for a syntax error (quoting the statement) and for a statement nested
// deeper than kMaxJetNesting, 3219 for a construct that is not translated, 3078 (from
// the resolver) for a table the file does not have; the budget's own errors.
//
// Time and memory are linear in the statement's length; the recursion is bounded by the
// nesting limit, so no statement can run the stack out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/engines/engine.h"
#include "platform/error.h"

namespace gp {

struct TranslatedSelect {
  std::string sql;                     // SQLite text, UTF-8
  std::vector<std::u16string> tables;  // the tables it reads, as the resolver named them
  // TOP n over an ORDER BY: Jet keeps the rows tied with the n-th, so the statement has
  // the order's keys as `tieKeys` extra trailing columns, and the reader keeps the first
  // `top` rows and then those whose keys equal the last kept row's. -1 when there is
  // no such limit (TOP without an order becomes a LIMIT).
  int64_t top = -1;
  int tieKeys = 0;
};

// Maps a table name as written to the file's name for it; throws (3078) when there is
// none.
using TableResolver = std::function<std::u16string(const std::u16string&)>;

// How deep parentheses, NOT, signs, functions' arguments and subqueries may nest. The
// query engine's own parser gives up far sooner on some of them (about 15 nested IIf),
// so no statement that could run is refused by it.
inline constexpr int kMaxJetNesting = 100;

// `budget`, when given, is asked every few thousand tokens, so that the opening's time
// limit and the host's cancel hold during the translation too.
TranslatedSelect translateJetSelect(std::u16string_view jet, const TableResolver& resolveTable,
                                    ReadBudget* budget = nullptr);

// The error for a translated statement that the query engine would not prepare, from
// the engine's message: 3061 naming the name for a field that none of the tables has
// (names are never taken for texts), 3075 otherwise.
Error jetStatementError(std::string_view sqliteMessage);

}  // namespace gp
