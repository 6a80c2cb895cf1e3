# The control drawn as text. `draw` prints the text box and its drop button ("v") and,
# while the list is open, the rows in view under the headings, the current row marked
# with ">", each column as wide as its width (one character for 120 twips).
# Run: gridpick play examples/drawing.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "CustomerID"
set ListSearchField = "Name"
set ColsField = "Name;City;CustomerID"
set ColsCaption = "Customer;City;No."
set ColsSize = "2000;1500;600"
set ColsAlignment = "0;0;1"
set ListRecordSource = "SELECT CustomerID, Name, City FROM CustomersByName"
echo -- closed: the text box and the button
draw
echo -- the focus enters and the list opens on its first rows
focus in
draw
echo -- a find jumps: the row found comes first, the rows after it in view
type "marta b"
draw
echo -- the list's own moves scroll only as far as they must
key Down
key Up
key Up
draw
key PageDown
draw
echo -- Right scrolls the columns: the first one goes out of view
key Right
draw
key Left
echo -- a lookup of the bound value jumps as a find does
set BoundText = "2900"
draw
echo -- Escape leaves the list open; choosing closes it
key Escape
draw
key Enter
draw
