# Failures: what the control does with a list it cannot open, with a search the data
# engine refuses, and with calls the late-bound interface refuses. Errors that reach the
# host are printed as "error NUMBER TEXT"; errors a handler reports itself show as the
# message box it opens; the script goes on either way.
# Run: gridpick play examples/errors.gp
new left=600 top=480 width=3300

echo -- a database file that does not exist: no message, the list is unavailable
set ListDataBaseName = "no-such-file.db"
set ListRecordSource = "Products"
get ListRecordset
call ListaApri
get DropDown
echo -- the drop button then only puts the focus in the text box
click button
get DropDown
focus out

echo -- a record source the engine refuses: the setup reports it in a message box
set ListDataBaseName = "$SAMPLE"
set ListRecordSource = "SELECT NoSuchField FROM Products"
set ListRecordSource = "DELETE FROM Products"
echo -- a search field whose name needs brackets: the criterion is refused at each release
set ListRecordSource = "SELECT ProductID, Name AS [Product Name] FROM Products"
set ListSearchField = "Product Name"
focus in
type "a"
focus out

echo -- calls the interface refuses, before the member runs
invoke &H7FFF get
set BorderStyle = 1
call UnNull
call UnNull 1 2
set ListHeight = "tall"
set ListHeight = Null
set ListHeight = 3000000000
set ListRecordset = "a table"
echo -- (a property's get may be called as a method: that is no error)
invoke &H68030012 method
echo -- values a member refuses
set MousePointer = 50
set SelStart = -1
get Columns 9
echo -- nothing above changed the control
get ListHeight
get MousePointer
