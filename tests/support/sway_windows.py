#!/usr/bin/env python3
"""The windows a sway session shows, read from its tree (swaymsg -t get_tree on standard input):
  sway_windows.py find TITLE    prints "ID X Y WIDTH HEIGHT" of the first window titled TITLE: the
                                window's own area (its surface's geometry) in the output's pixels
  sway_windows.py place ID      the same for the window with sway's ID
  sway_windows.py count TITLE   prints how many windows are titled TITLE
  sway_windows.py titles        prints every window's title, one a line, the focused one after a "*"
Exit 1 from find and place when there is no such window."""
import json
import sys


def windows(node):
    # A window is a node with a client behind it; tiled ones are under "nodes", dialogs under
    # "floating_nodes".
    if node.get("pid") and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from windows(child)


def main():
    command = sys.argv[1]
    tree = json.load(sys.stdin)
    shown = list(windows(tree))
    if command == "titles":
        for window in shown:
            print(("*" if window.get("focused") else "") + (window.get("name") or ""))
        return 0
    if command == "place":
        matching = [window for window in shown if str(window["id"]) == sys.argv[2]]
    else:
        matching = [window for window in shown if window.get("name") == sys.argv[2]]
    if command == "count":
        print(len(matching))
        return 0
    if command in ("find", "place"):
        if not matching:
            return 1
        window = matching[0]
        # window_rect is the surface's place inside its container.
        box, inner = window["rect"], window["window_rect"]
        print(window["id"], box["x"] + inner["x"], box["y"] + inner["y"], inner["width"], inner["height"])
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
