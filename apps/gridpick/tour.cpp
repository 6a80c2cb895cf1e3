// The tour's script. It uses only the script language, so `gridpick tour --script`
// prints a script that users can copy and change.
#include "tour.h"

namespace gp::cli {

// Hands out the tour as plain text; nothing is run here. The text is meant for parseScript, which
// checks the script as a whole, so a single bad line keeps the entire tour from running. $SAMPLE
// and $TEMP stay in the text as written, and the parser puts the real names in their place when it
// is given them. The sections form one session and lean on each other: the rows reached, the bound
// value and the open or closed list carry over from one to the next, so moving or removing a
// command changes the trace that later echo lines describe.
std::string_view tourScript() {
  static constexpr std::string_view kTour = R"(# The gridpick tour: one control over the sample database's customers.
# Lines that start with "echo" explain the trace lines that follow them.
echo == GridPick tour ==
echo A form 9000 x 6000 twips holds one GridPick. Every line below is something the
echo control did: an event it raised (with its arguments), a property-change notice, an
echo edit request, a message box or a queued keystroke; "NAME = VALUE" lines are values
echo read through the control's late-bound interface.
echo
echo -- 1. Placing the control and giving it a list
echo The host sets the list's database, the bound field (its value becomes BoundText),
echo the search field (shown and searched as the user types), the columns, and last the
echo record source, which opens the list. Each setter sends its change notice.
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "CustomerID"
set ListSearchField = "Name"
set ColsField = "Name;City;CustomerID"
set ColsCaption = "Customer;City;No."
set ColsSize = "2000;1500;600"
set ColsAlignment = "0;0;1"
set ListRecordSource = "SELECT CustomerID, Name, City FROM CustomersByName"
get ListRecordset
echo
echo -- 2. The focus enters the control
echo The user tabs into the control. With DropDownAuto (the default) the list opens: the
echo control grows inside its container to show the grid (Drop).
focus in
get DropDown
echo
echo -- 3. Typing searches the list
echo Each key goes down, is pressed and comes up. The change of the text raises Change;
echo the release searches (a find, which the data control validates as Action 8) and
echo raises KeyUp. Only the list moves: the text stays as typed, the bound value empty.
type "kar"
show
echo The same as a picture: "draw" prints the text box and the rows in view, the current
echo row marked with ">". The row the search found comes first, the rows after it below.
draw
echo
echo -- 4. Moving in the list
echo Down moves the focus into the list (no event for it). The next Down is the list's
echo own: its row moves, and the row's values come into the text boxes: the bound value
echo changes (Change and the BoundText notice), then the shown text (Change again).
key Down
key Down
get BoundText
get Text
draw
echo
echo -- 5. Choosing with Enter
echo Enter chooses the row: BeenChosen, and the list closes (Drop). The release of Enter
echo reaches the text box, which now has the focus, and makes no search.
key Enter
get DropDown
echo
echo -- 6. The drop button and a click in the list
echo The button opens the list. A click on the third row makes it current, and the
echo release queues an Enter keystroke; the message loop delivers it to the list, which
echo chooses the row.
click button
click grid row=3
get BoundText
get Text
echo
echo -- 7. The host sets the bound value
echo The host's binding (or code) sets BoundText: the control asks leave (the edit
echo request), looks the value up in the bound field and shows the row's name.
set BoundText = "42"
get Text
echo A value that no row holds keeps the bound value and empties the shown text.
set BoundText = "999999"
get BoundText
get Text
echo When the container refuses the edit, nothing changes.
editrequest deny
set BoundText = "42"
get BoundText
editrequest allow
echo
echo -- 8. The focus leaves
echo The host sets the bound value back to 42 and the user opens the list with the drop
echo button. Then the focus leaves: the list's current row is copied into the text boxes
echo once more (nothing changes, so no event) and, with DropDownAuto, the list closes.
set BoundText = "42"
click button
focus out
get DropDown
get Text
echo
echo -- 9. Saving the form and loading it again
echo The host saves the form (each control writes its settings into the property store),
echo then loads it as a second control: the restore step applies every setting and opens
echo the list's data source again. The bound value and the shown text come back as saved;
echo the list itself stands on its first row until something moves it. Lines about the
echo second control start with [2].
save "$TEMP/form.json"
load "$TEMP/form.json" top=1200
get BoundText
get Text
get ColsCaption
show
echo
echo == End of the tour. Run "gridpick tour --script" to see its script, and
echo "gridpick play --help" to write your own (docs/gridpick-cli.md tells the language).
)";
  // The view points into the literal, which lives as long as the program, so callers may keep it
  // without copying. Its length stops before the terminating zero, and the text ends with a line
  // break.
  return kTour;
}

}  // namespace gp::cli
