#!/usr/bin/env python3
"""Reads the running program as a screen reader does, through AT-SPI, and checks its site lists.

Usage: list_accessibility_reader.py PROGRAM_PID BUILT_IN_LIST_FILE

1. The first tab's list (named as its tab, list role, inside that tab) has one list item per entry of the
   built-in list's first category, named by the entry's caption as the program shows it (GBK decoded), in
   the file's order; the second tab's list likewise holds the second category.
2. A real click (xdotool, at the entry's place as AT-SPI gives it) selects the first entry; a real Down
   key then moves the selection: the second entry is selected and focused, the first is not, and the
   reader heard of it (the entry selected, then the focus moving to it, and the list's selection
   changing); Up moves it back.
3. The second entry's default action opens it: the window's title names it.
4. The browser pane's web document is still in the tree.
Every wait is bounded; a failure prints what was found and exits with 1.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WINDOW_CAPTION = "Quorvel私服搜索工具"
TAB_CAPTIONS = ["Quorvel私服发布网", "Quorvel私服网站"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def pump(seconds):
    """Runs the main loop for up to `seconds`, so the bus's answers and events arrive."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_until(seconds, condition):
    deadline = time.monotonic() + seconds
    while True:
        try:
            if condition():
                return True
        except Exception:  # an object in the middle of changing: look again
            pass
        if time.monotonic() > deadline:
            return False
        pump(0.1)


def built_in_captions(path):
    """The captions of the built-in list's entries by category, as the program shows them."""
    lists = {"0": [], "1": []}
    with open(path, "rb") as data:
        for line in data.read().decode("gbk").split("\r\n"):
            if not line or line.startswith(";"):
                continue
            fields = line.split("=")
            lists[fields[2]].append(fields[0])
    return [lists["0"], lists["1"]]


def find_application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def descendants(root, stop_roles=()):
    """Every object under root, depth first, not looking inside objects of stop_roles."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        if node.getRole() in stop_roles:
            continue
        for i in range(node.childCount - 1, -1, -1):
            child = node.getChildAtIndex(i)
            if child is not None:
                stack.append(child)


def names(list_object):
    return [list_object.getChildAtIndex(i).name for i in range(list_object.childCount)]


def states(accessible):
    state_set = accessible.getState()
    return {name for name, state in (("selected", pyatspi.STATE_SELECTED), ("focused", pyatspi.STATE_FOCUSED))
            if state_set.contains(state)}


def main():
    pid = int(sys.argv[1])
    expected = built_in_captions(sys.argv[2])

    app = None
    if not wait_until(60, lambda: find_application(pid) is not None):
        fail("the program did not appear on the accessibility bus within 60 s")
    app = find_application(pid)
    frame = next((child for child in app if child.getRole() == pyatspi.ROLE_FRAME), None)
    if frame is None:
        fail("the program shows no frame")

    # 1. Both lists, named as their tabs, inside their tabs, with every entry by name in order.
    lists = []
    for caption, captions in zip(TAB_CAPTIONS, expected):
        tab = next((node for node in descendants(frame, (pyatspi.ROLE_DOCUMENT_WEB,))
                    if node.getRole() == pyatspi.ROLE_PAGE_TAB and node.name == caption), None)
        if tab is None:
            fail("no page tab named " + caption)
        found = [node for node in descendants(tab) if node.getRole() == pyatspi.ROLE_LIST]
        if len(found) != 1 or found[0].name != caption:
            fail("the tab %s holds lists %s" % (caption, [(node.name, node.childCount) for node in found]))
        got = names(found[0])
        if got != captions:
            fail("the list %s reads %s, the built-in list has %s" % (caption, got, captions))
        roles = {found[0].getChildAtIndex(i).getRole() for i in range(found[0].childCount)}
        if roles != {pyatspi.ROLE_LIST_ITEM}:
            fail("the entries of %s have the roles %s" % (caption, roles))
        lists.append(found[0])
    print("ok: both lists read by name in the built-in order (%d and %d entries)" %
          (lists[0].childCount, lists[1].childCount))
    first_list = lists[0]
    first, second = first_list.getChildAtIndex(0), first_list.getChildAtIndex(1)

    # 2. A real click on the first entry, where AT-SPI says it is, then the arrow keys.
    box = first.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.width <= 0 or box.height <= 0:
        fail("the first entry has no extents: %s" % (box,))
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True)
    if not wait_until(30, lambda: states(first) == {"selected", "focused"}):
        fail("a click at the first entry's place left it %s" % states(first))

    heard = []

    def listen(event):
        heard.append((event.type, event.source.name if event.source else None, event.detail1,
                      getattr(event.any_data, "name", None)))

    event_types = ["object:state-changed:focused", "object:state-changed:selected",
                   "object:active-descendant-changed", "object:selection-changed"]
    pyatspi.Registry.registerEventListener(listen, *event_types)
    pump(0.5)

    def heard_move_to(entry):
        """The reader heard the focus move to the entry, after the entry became selected (so it is
        announced as selected), and the list's selection change."""
        focus = [i for i, (kind, source, detail, data) in enumerate(heard)
                 if (kind == "object:state-changed:focused" and source == entry.name and detail == 1) or
                 (kind == "object:active-descendant-changed" and source == first_list.name and data == entry.name)]
        selected = [i for i, (kind, source, detail, _) in enumerate(heard)
                    if kind == "object:state-changed:selected" and source == entry.name and detail == 1]
        selection = any(kind == "object:selection-changed" and source == first_list.name
                        for kind, source, _, _ in heard)
        return focus and selected and selected[0] < focus[0] and selection

    for key, to, away in (("Down", second, first), ("Up", first, second)):
        del heard[:]
        subprocess.run(["xdotool", "key", key], check=True)
        if not wait_until(30, lambda: states(to) == {"selected", "focused"} and not states(away) and heard_move_to(to)):
            fail("after %s: %s is %s, %s is %s; heard %s" % (key, to.name, states(to), away.name, states(away), heard))
        selection = first_list.querySelection()
        if selection.nSelectedChildren != 1 or selection.getSelectedChild(0).name != to.name:
            fail("after %s the list's selection is not %s" % (key, to.name))
        print("ok: %s moves the selection to %s, and the reader hears it" % (key, to.name))
    pyatspi.Registry.deregisterEventListener(listen, *event_types)

    # 3. The second entry's default action opens it.
    action = second.queryAction()
    action_names = [action.getName(i) for i in range(action.nActions)]
    if "activate" not in action_names:
        fail("the entry's actions are %s" % action_names)
    if not action.doAction(action_names.index("activate")):
        fail("the entry refused its action")
    title = "%s（%s）" % (WINDOW_CAPTION, second.name)

    def frame_title():
        frame.clear_cache()
        return frame.name

    if not wait_until(30, lambda: frame_title() == title):
        fail("after the action the window is titled %r, not %r" % (frame_title(), title))
    if states(second) != {"selected", "focused"}:
        fail("the activated entry is %s" % states(second))
    print("ok: the second entry's action opens it: the window is titled %s" % title)

    # 4. The browser pane's document.
    def document_found():
        return any(node.getRole() == pyatspi.ROLE_DOCUMENT_WEB
                   for node in descendants(frame, (pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_LIST)))

    if not wait_until(60, document_found):
        fail("the browser pane's web document is not in the tree")
    print("ok: the browser pane's web document is in the tree")


if __name__ == "__main__":
    main()
