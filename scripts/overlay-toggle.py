#!/usr/bin/env python3
"""Reads `host-control windows` on stdin and prints the centre of the leftmost overlay label's edit toggle as
"x y" (screen pixels, origin top-left of the first display). Exits with 1 when no label shows one."""

import json
import sys


def main():
    try:
        reply = json.load(sys.stdin)
    except ValueError:
        return 1
    toggles = []
    for window in reply.get("windows", []) if isinstance(reply, dict) else []:
        if window.get("host"):
            continue
        for widget in window.get("widgets", []):
            geometry = widget.get("geometry")
            if widget.get("objectName") == "overlay-rename" and isinstance(geometry, list) and len(geometry) == 4:
                x, y, width, height = geometry
                toggles.append((x + width / 2, y + height / 2))
    if not toggles:
        return 1
    x, y = min(toggles)
    print(f"{round(x)} {round(y)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
