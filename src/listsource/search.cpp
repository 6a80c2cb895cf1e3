// STUB: to be written. SearchCriterion, the Text2 key-up search and change handler.
#include "control/gridpick.h"
namespace gp {
std::optional<std::u16string> GridPick::SearchCriterion(const std::u16string&, const std::u16string&,
                                                        int16_t, const std::u16string&) {
  return std::nullopt;
}
std::u16string GridPick::SearchOperator(const std::u16string&) { return u" >= "; }
void GridPick::Text2_KeyUp(int16_t& k, int16_t& s) { raiseKey(event::KeyUp, k, s); }
void GridPick::Text2_Change() { raise(event::Change); }
void GridPick::letSearchDisable(int16_t v) { props_.SearchDisable = v; }
}  // namespace gp
