# Saving a form and loading it again. `save` writes every control of the form, each with
# its build, place and settings (the control's WriteProperties), into a JSON form file;
# `load` makes a control from each one (ReadProperties, then the container sizes it).
# $TEMP is a temporary folder that is removed when the script ends.
# Run: gridpick play examples/saveload.gp
new left=600 top=480 width=3300
set ListDataBaseName = "$SAMPLE"
set BoundField = "CustomerID"
set ListSearchField = "Name"
set ColsField = "Name;City"
set ColsCaption = "Customer;City"
set ColsSize = "2200;1500"
set ListHeight = I4(1500)
set DropDownAuto = False
set BackColor = &H80000018
set Font = <Font Name="Arial" Size=10 Bold=True>
set ListRecordSource = "SELECT CustomerID, Name, City FROM CustomersByName"
set BoundText = "42"
get Text

echo -- saving writes the settings and changes nothing
save "$TEMP/customers.json"

echo -- loading: the restore step applies every setting, then opens the list's data source
load "$TEMP/customers.json" top=1200
get BoundText
get Text
get ListHeight
get DropDownAuto
get BackColor
get Font
get ColsCaption
show
echo -- the restored control works like the first one
focus in
key End shift=Shift
type "Greta V"
key Enter
get BoundText
get Text

echo -- the file's build can be overridden: the same form in a build 1.80 control
load "$TEMP/customers.json" top=2000 build=1.80
get BoundText
echo -- build 1.80 has its own identifiers for Refresh and ListRefresh
invoke &H6003005D method
invoke &H6003005B method

echo -- damaged or missing form files make no control and leave the form as it was
load "$TEMP/no-such-form.json"
load "$TEMP"
load "$TEMP/customers.json" control=Nobody
use 1
get BoundText
