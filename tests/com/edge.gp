# The open list near the container's right edge, for the container's pictures: the open
# control shifts left so that it ends where the closed one ends.
container width=9000 height=6000 scaleheight=5600
new left=5400 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "ProductID"
set ListSearchField = "Name"
set ColsField = "Name;Price;Added"
set ColsSize = "2200;900;1200"
set ListRecordSource = "SELECT ProductID, Name, Price, Added FROM Products ORDER BY Name"
draw
focus in
type "sl"
draw
