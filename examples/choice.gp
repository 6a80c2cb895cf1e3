# The user's choice sticks: the bound value changes only where the user sees it change.
# Run: gridpick play examples/choice.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "CustomerID"
set ListSearchField = "Name"
set ColsField = "Name;CustomerID"
set ColsCaption = "Customer;No."
set ColsSize = "2200;700"
set ListRecordSource = "SELECT CustomerID, Name FROM Customers ORDER BY Name COLLATE NOCASE, CustomerID"

echo -- two customers of one name; the second is the bound value
set BoundText = "1094"
get Text
set BoundText = "2310"
get Text
focus in
draw
echo -- End changes no text; its release finds the first of the two, which looks the same: the list stays
key End
draw
focus out
get BoundText

echo -- a loaded form: its list stands on the bound value's row, so tabbing in and out keeps the value
save "$TEMP/choice.json"
load "$TEMP/choice.json" top=1200
focus in
draw
focus out
get BoundText
get Text

echo -- Down with the list closed opens it before the focus goes into it; the next Down moves in view
set DropDownAuto = False
focus in
key Down
show
key Down
draw
key Enter
get BoundText
set DropDownAuto = True

echo -- a first click on the button of a control without the focus opens its list and leaves it open
use 1
focus in
use 2
click button
get DropDown
focus out

echo -- a typed text that matches no row is marked; the list stands on its last row as before
focus in
key Home
key End shift=Shift
type "karxn"
draw
echo -- back to a text that rows begin with: no mark
key Backspace
key Backspace
key Backspace
draw
focus out

echo -- a list that failed to open says "no recordset" once, not at every key
new top=2400
set ListDataBaseName = "$SAMPLE"
set ListRecordSource = "NoSuchTable"
focus in
type "ab"
key Enter
get BoundText
