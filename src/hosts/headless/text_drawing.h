// The control drawn as text, for a script's `draw` (the command-line host and the
// component's test interface print the same lines): the text box with its drop button on
// one line (followed by "no row matches" while the typed text matches no row) and, while
// the list is open, the list's visible rows as a table under its headings, the current row marked with ">". Widths come from the children's and the
// columns' widths in twips, one character for every 120 twips (about one average
// character of the default font), so a wider column is a wider column of text. The
// rows shown are the ones a screen host shows: from the grid's scroll position, which
// follows the current row.
#pragma once
#include <string>
#include <vector>

#include "control/gridpick.h"

namespace gp::headless {

inline constexpr double kTwipsPerCharacter = 120;

// The drawing's lines, in UTF-8, without line ends.
std::vector<std::string> drawControl(GridPick& g);

}  // namespace gp::headless
