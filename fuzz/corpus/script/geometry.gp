# The drop-down's geometry near the container's edges. Opening the list enlarges the
# control inside its container: downward when there is room, upward when the bottom is
# too close, moved left when the right edge is too close. `show` prints the control's
# place (Left, Top, Width, Height), its stacking place (ZOrder, 0 is the front) and each
# child's place on the control's surface.
# Run: gridpick play examples/geometry.gp
container width=9000 height=6000 scaleheight=5600
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "ProductID"
set ListSearchField = "Name"
set ColsField = "Name;Price;Added"
set ColsSize = "2200;900;1200"
set ListRecordSource = "SELECT ProductID, Name, Price, Added FROM Products ORDER BY Name"

echo -- room below: the list opens downward, as wide as its columns
call ListaApri
show
call ListaChiudi
show

echo -- near the bottom: the list opens upward, the text box stays where it was on the screen
move 600 4800
paint
call ListaApri
show
call ListaChiudi

echo -- near the right edge: the open control moves left to end where the closed one ends
move 6500 480
paint
call ListaApri
show
call ListaChiudi

echo -- columns wider than the container: the open width is the container's width less 300
set ColsSize = "6000;3000;3000"
move 600 480
paint
call ListaApri
show
call ListaChiudi
set ColsSize = "2200;900;1200"

echo -- no room below nor above: the list opens downward and passes the bottom
container width=9000 height=2400 scaleheight=2000
move 600 900
paint
call ListaApri
show
call ListaChiudi

echo -- ListHeight set while the list is open shows only at a layout after the next closing
container width=9000 height=6000 scaleheight=5600
move 600 480
paint
call ListaApri
set ListHeight = I4(1200)
show
call ListaChiudi
echo -- a paint finds nothing moved, so no layout runs: the list opens as tall as before
paint
call ListaApri
show
call ListaChiudi
echo -- the container sizes the control: the layout applies the new height
resize 3300 300
call ListaApri
show
call ListaChiudi

echo -- BringToFront: each opening brings the control in front of the others
new left=600 top=900 width=3300
use 1
call ListaApri
show
call ListaChiudi
use 2
set BringToFront = False
call ListaApri
show
call ListaChiudi

echo -- a container without ScaleHeight: build 1.96 uses its Height
container width=9000 height=6000 scaleheight=none
use 1
move 600 5000
paint
call ListaApri
show
call ListaChiudi
echo -- build 1.80 reads ScaleHeight alone: every layout reports the failure
build 1.80
new left=4000 top=480
resize 3000 300
