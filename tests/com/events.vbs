' Event subs run by gridpick-script-host: a KeyPress handler that changes KeyAscii and a
' KeyDown handler that sets KeyCode to 0 while `eat` is set; both changes must reach the
' control through the by-reference arguments.
Dim eat
Sub g_KeyPress(KeyAscii)
  host.Echo "KeyPress", KeyAscii
  KeyAscii = Asc(UCase(Chr(KeyAscii)))
End Sub
Sub g_KeyDown(KeyCode, Shift)
  If eat And KeyCode = 46 Then KeyCode = 0
End Sub
Sub g_Change()
  host.Echo "Change", g.Text
End Sub
user.Focus True
user.Type "ab"
host.Echo "Text", g.Text
user.Key 36
eat = True
user.Key 46
host.Echo "Delete eaten", g.Text
eat = False
user.Key 46
host.Echo "Delete", g.Text
