#!/usr/bin/env python3
"""Presses a button of a web page as a screen reader does: through AT-SPI, with no input event.

Usage: screen_reader_press.py PROGRAM_PID BUTTON_NAME [SECONDS]

Waits (SECONDS, 30 by default) for a push button named BUTTON_NAME in a web document of the program's
accessible tree, then does its default action. Prints what it pressed, or what it found, and exits with
0 once the action was done, 1 otherwise.
"""
import sys
import time

import pyatspi
from gi.repository import GLib


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


def find_application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def descendants(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        for i in range(node.childCount - 1, -1, -1):
            child = node.getChildAtIndex(i)
            if child is not None:
                stack.append(child)


def find_button(app, name):
    for node in descendants(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    deadline = time.monotonic() + seconds
    seen = []
    while time.monotonic() < deadline:
        try:
            app = find_application(pid)
            button = find_button(app, name) if app is not None else None
            if button is not None:
                action = button.queryAction()
                names = [action.getName(i) for i in range(action.nActions)]
                index = next((i for i, n in enumerate(names) if n in ("press", "click", "activate")), 0)
                if action.doAction(index):
                    print("pressed %r (%s)" % (name, names[index]))
                    return 0
            elif app is not None:
                seen = sorted({node.name for node in descendants(app)
                               if node.getRole() == pyatspi.ROLE_PUSH_BUTTON})
        except Exception as error:  # an object in the middle of changing: look again
            seen = ["(%s)" % error]
        pump(0.05)
    print("no button %r to press; buttons seen: %s" % (name, seen), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
