# The bound value from outside: what the control does when the host's data binding (or
# its code) sets BoundText, when the container refuses the edit, and how OnListOnly,
# FastMode and ListRefresh change the picture.
# Run: gridpick play examples/boundvalue.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "CustomerID"
set ListSearchField = "Name"
set ListRecordSource = "SELECT CustomerID, Name, City FROM CustomersByName"

echo -- the host sets a value: edit request, then the lookup moves the list and shows the name
set BoundText = "42"
get Text
show
echo -- the same value again: no change of the bound text box, the lookup still runs
set BoundText = "42"
echo -- a value no row holds: the bound value stays, the shown text is emptied
set BoundText = "999999"
get BoundText
get Text
echo -- a value that is no number for a numeric bound field: no search at all
set BoundText = "abc"
get Text
echo -- the container refuses the edit: nothing happens but the request
editrequest deny
set BoundText = "7"
get BoundText
editrequest allow

echo -- FastMode: moves of the list leave the texts alone, a new bound value is not looked up
set BoundText = "7"
get Text
set FastMode = True
set BoundText = "42"
get Text
echo -- turning FastMode off looks the bound value up again, quietly
set FastMode = False
get Text

echo -- ListRefresh re-opens the list and keeps the bound value
call ListRefresh
get BoundText
get Text

echo -- OnListOnly False with the search field as the bound field: the typed text is the bound value
set OnListOnly = False
set ListSearchField = "CustomerID"
get BoundText
focus in
key End shift=Shift
type "1"
get BoundText
type "0"
get BoundText
show
