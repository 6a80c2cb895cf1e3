# Typing and choosing: the incremental search, moving in the list, and the ways to
# choose a row (Enter in the text box, Enter in the list, a click in the list).
# Run: gridpick play examples/typing.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "ProductID"
set ListSearchField = "Name"
set ColsField = "Name;Price"
set ColsCaption = "Product;Price"
set ColsSize = "2200;900"
# One leading semicolon is dropped, so the second column's format needs two.
set ColsFormat = ";;#,##0.00"
set ListRecordSource = "SELECT ProductID, Name, Price FROM Products ORDER BY Name"
get Columns 1

echo -- the focus enters: the list opens
focus in
echo -- each release searches; the list moves, the texts stay as typed
type "sl"
get Text
get BoundText
show
echo -- Down moves the focus into the list; the list's own Down moves its row and shows it
key Down
key Down
get Text
get BoundText
echo -- Enter in the list chooses the row and closes the list; the release reaches the text box
key Enter
get DropDown
show

echo -- select the text and type over it; no row reaches "zz": the list moves to its last row
key Home
key End shift=Shift
type "zz"
get Text
echo -- Enter in the text box chooses the row the search left current, and opens the list
key Enter
get Text
get DropDown
echo -- a text with * ? or # searches with Like, over the whole name: "*Vase" finds names ending in Vase
key Home
key End shift=Shift
type "*Vase"
key Enter
get Text
get BoundText

echo -- a click in the list: the row becomes current, the release queues an Enter that chooses it
click button
click grid row=2
get Text
get BoundText
echo -- any button's release in the list chooses, the right one too
click button
click grid row=5 button=right
get Text
echo -- Ctrl in the text box toggles the list without choosing; Escape is left to the host
key Ctrl
key Escape
get DropDown
key Ctrl
get DropDown
