# The host's side of the events: handlers that write the by-reference arguments back,
# the mouse events of the children and of the surface, the queued Enter of a click in
# the list, and the KeyUp that entering the control raises in FastMode.
# Run: gridpick play examples/events.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "ProductID"
set ListSearchField = "Name"
set ListRecordSource = "SELECT ProductID, Name FROM Products ORDER BY Name"

echo -- a KeyPress handler that sets KeyAscii to 0 eats the character; the release still searches
on KeyPress set KeyAscii = 0
focus in
type "ab"
get Text
on KeyPress clear
echo -- a KeyDown handler that sets KeyCode to 0 stops the text box's own edit (Delete here)
type "abc"
key Home
on KeyDown set KeyCode = 0
key Delete
get Text
on KeyDown clear
key Delete
get Text

echo -- mouse events pass on as the child reports them, X and Y relative to that child
click text x=120 y=45
click surface x=2500 y=100 button=right
dblclick text

echo -- with the message loop held, the Enter that a release in the list queues waits
autopump off
click grid row=4
get DropDown
pump
get DropDown
autopump on
focus out

echo -- FastMode with the typed text as the bound value: entering runs the search once (KeyUp 0 0)
set OnListOnly = False
set ListSearchField = "ProductID"
set FastMode = True
focus in
focus out
echo -- build 1.80 searches on entry whenever FastMode is set and OnListOnly is False, bound text or not
build 1.80
new top=1200
set ListDataBaseName = "$SAMPLE"
set ListRecordSource = "SELECT ProductID, Name FROM Products ORDER BY Name"
set ListSearchField = "Name"
set FastMode = True
set OnListOnly = False
focus in
