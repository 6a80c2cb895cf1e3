' The component from VBScript under the system's script host: created by ProgID, values
' and errors late-bound, a list over an ODBC SQLite file (its path comes as the argument).
Set g = CreateObject("KVGridPick.GridPick")
WScript.Echo "Text=[" & g.Text & "] BackColor=" & Hex(g.BackColor) & " TypeName=" & TypeName(g)
g.Connect = "ODBC;DRIVER={SQLite3 ODBC Driver};Database=" & WScript.Arguments(0)
g.BoundField = "id"
g.ListSearchField = "name"
g.ListRecordSource = "SELECT id, name, city FROM customers ORDER BY name"
g.BoundText = "2"
WScript.Echo "BoundText=" & g.BoundText & " Text=" & g.Text
g.BoundText = "1"
t = g.Text
' The name holds two letters outside ASCII: each one UTF-16 unit in a string of 12.
WScript.Echo "BoundText=" & g.BoundText & " Len(Text)=" & Len(t) & " Mid=" & Mid(t, 2, 6) & "|" & Mid(t, 9, 4)
Set rs = g.ListRecordset
WScript.Echo "RecordCount=" & rs.RecordCount & " city=" & rs.Fields("city").Value
WScript.Echo "Columns=" & g.Columns.Count & " first=" & g.Columns(0).DataField
For Each c In g.Columns
  names = names & c.DataField & ";"
Next
WScript.Echo "For Each: " & names
Set f = g.Font
f.Size = 12.5
f.Bold = True
WScript.Echo "Font=" & g.Font.Name & " " & g.Font.Size & " " & g.Font.Bold
g.About = "anything"
WScript.Echo "About=" & g.About
On Error Resume Next
x = g.NoSuchMember
WScript.Echo "Err " & Err.Number & " " & Err.Description
Err.Clear
g.hWnd = 5
WScript.Echo "Err " & Err.Number & " " & Err.Description & " (" & Err.Source & ")"
Err.Clear
g.ListHeight = "tall"
WScript.Echo "Err " & Err.Number & " " & Err.Description
Err.Clear
g.UnNull
WScript.Echo "Err " & Err.Number & " " & Err.Description
Err.Clear
Set g2 = CreateObject("KVGridPick.GridPick.180")
WScript.Echo "1.80 Text=[" & g2.Text & "] Err " & Err.Number
