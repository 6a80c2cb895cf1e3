#!/usr/bin/env python3
"""What a screen reader hears of the picker over AT-SPI, as a client does.

Runs atspi_picker (a form with a line edit and a picker that types a search, moves into
the list and chooses a row) and listens to the accessibility bus:
  - while typing, the focus stays on the text box, no cell of the list claims it, and the
    current row's whole text (its columns, in order) arrives as the box's description;
  - in the list each Down focuses one cell, named by its whole row;
  - the picker reads as expanded while open, and as collapsed, not expanded, once closed;
    its list reads as showing only while open (a showing change as it opens and closes),
    and one cell at most has the focus.

Run under a D-Bus session bus and an X server:
  xvfb-run -a dbus-run-session -- python3 atspi_test.py ATSPI_PICKER
Exits 0 on success, 1 with the reasons on failure, 77 when AT-SPI is not there.
"""
import os
import sqlite3
import subprocess
import sys
import tempfile
import threading

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as e:  # python3-pyatspi is missing
    print(f"skipped: {e}")
    sys.exit(77)


CUSTOMERS = """
CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT, city TEXT);
INSERT INTO customers VALUES (1, 'Anna', 'Bari'), (2, 'Bruno', 'Como'), (3, 'Carla', 'Roma'),
  (4, 'Carlo', 'Pisa'), (5, 'Dora', 'Asti'), (6, 'Dora', 'Lodi');
"""


def main():
    app = sys.argv[1]
    folder = tempfile.TemporaryDirectory()
    database = os.path.join(folder.name, "customers.sqlite")
    with sqlite3.connect(database) as db:
        db.executescript(CUSTOMERS)
    heard = []  # (phase, kind, role, name, detail)
    phase = ["start"]

    def listen(event):
        # What the event itself carries, and the source's cached name and role.
        try:
            role = event.source.getRoleName()
            name = event.source_name or ""
        except Exception as e:  # gone by the time the event is read
            print("unread event:", event.type, e, file=sys.stderr)
            return
        if event.type.startswith("object:property-change:accessible-description"):
            try:
                description = event.source.description or ""
            except Exception:
                description = ""
            heard.append((phase[0], "description", role, description, 0))
        else:
            heard.append((phase[0], event.type, role, name, event.detail1))

    # Qt's bridge sends what a whole class of events has listeners for: the class, and
    # the kinds wanted picked out here.
    kinds = ("object:state-changed:focused", "object:property-change:accessible-description",
             "object:state-changed:expanded", "object:state-changed:collapsed",
             "object:state-changed:showing")

    def listen_some(event):
        if event.type.startswith(kinds):
            listen(event)

    pyatspi.Registry.registerEventListener(listen_some, "object:")

    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([app, database], stdout=subprocess.PIPE, text=True, env=env)
    states = {}  # the picker's states read from the tree at each mark

    def read_marks():
        for line in proc.stdout:
            mark = line.strip().replace("mark ", "")
            GLib.idle_add(at_mark, mark)
            if mark == "done":
                return
        GLib.idle_add(pyatspi.Registry.stop)

    def at_mark(mark):
        states[mark] = inspect()
        phase[0] = mark
        if mark == "done":
            pyatspi.Registry.stop()
        return False

    def inspect():
        # The picker's states once closed, read from the tree.
        out = {}
        desktop = pyatspi.Registry.getDesktop(0)
        for appl in desktop:
            if appl is None:
                continue
            for obj in walk(appl):
                if obj.getRoleName() == "combo box" and obj.name == "Customer":
                    # Read afresh: this Qt's bridge forwards no expanded or collapsed
                    # change (only checked, active and enabled), so a cached state
                    # would be the one first read.
                    obj.clearCache()
                    states = obj.getState()
                    out["expanded"] = states.contains(pyatspi.STATE_EXPANDED)
                    out["collapsed"] = states.contains(pyatspi.STATE_COLLAPSED)
                if obj.getRoleName() == "table" and obj.name == "List":
                    obj.clearCache()
                    out["list showing"] = obj.getState().contains(pyatspi.STATE_SHOWING)
                    focused = 0
                    for i in range(obj.childCount):
                        cell = obj.getChildAtIndex(i)
                        if cell is not None and cell.getState().contains(pyatspi.STATE_FOCUSED):
                            focused += 1
                    out["focused cells"] = focused
        return out

    def walk(obj, depth=0):
        yield obj
        if depth > 12:
            return
        for i in range(obj.childCount):
            child = obj.getChildAtIndex(i)
            if child is not None:
                yield from walk(child, depth + 1)

    threading.Thread(target=read_marks, daemon=True).start()
    GLib.timeout_add_seconds(60, pyatspi.Registry.stop)
    pyatspi.Registry.start()
    proc.terminate()
    proc.wait(timeout=30)

    faults = []
    typing = [h for h in heard if h[0] == "typing"]
    listing = [h for h in heard if h[0] == "list"]
    if not heard:
        print("skipped: nothing heard over AT-SPI")
        return 77
    cells_focused = [h for h in typing if h[1] == "object:state-changed:focused" and h[2] in ("table cell", "cell") and h[4] == 1]
    if cells_focused:
        faults.append(f"a cell claimed the focus while typing: {cells_focused}")
    descriptions = [h[3] for h in typing if h[1] == "description" and h[2] == "text"]
    if "Carla, Roma" not in descriptions or "Carlo, Pisa" not in descriptions:
        faults.append(f"the current row was not described on the text box: {descriptions}")
    off_box = [h for h in typing if h[1] == "object:state-changed:focused" and h[4] == 1 and h[2] != "text"]
    if off_box:
        faults.append(f"the focus left the text box while typing: {off_box}")
    focused = [h[3] for h in listing if h[1] == "object:state-changed:focused" and h[4] == 1 and h[2] in ("table cell", "cell")]
    if focused[:3] != ["Carlo, Pisa", "Dora, Asti", "Dora, Lodi"]:
        faults.append(f"the list's Downs were heard as {focused}")
    # The list's showing state follows the opening and the closing.
    shows = [(h[0], h[4]) for h in heard if h[1] == "object:state-changed:showing" and h[2] == "table"]
    if ("typing", 1) not in shows or not any(p in ("choose", "closed") and d == 0 for p, d in shows):
        faults.append(f"the list's showing state did not follow it: {shows}")
    # Open while in the list, collapsed once chosen (Enter closes it).
    if states.get("list", {}).get("expanded") is not True:
        faults.append(f"the open picker does not read as expanded: {states.get('list')}")
    done = states.get("done", {})
    if done.get("expanded") is not False or done.get("collapsed") is not True:
        faults.append(f"the closed picker does not read as collapsed: {done}")
    # The list is seen only while open; one cell at most has the focus, none in the box.
    if states.get("list", {}).get("list showing") is not True:
        faults.append(f"the open list does not read as showing: {states.get('list')}")
    if done.get("list showing") is not False:
        faults.append(f"the closed list reads as showing: {done}")
    if states.get("choose", {}).get("focused cells") != 1 or done.get("focused cells") != 0:
        faults.append(f"focused cells: in the list {states.get('choose')}, in the box {done}")
    if faults:
        print("\n".join(faults))
        print("heard:", *heard, sep="\n  ")
        return 1
    print("ok:", len(heard), "events")
    return 0


if __name__ == "__main__":
    sys.exit(main())
