"""Reads a program's accessibility tree over AT-SPI, as a screen reader does, for the end-to-end
test. Run by the interpreter that has Debian's GObject bindings (python3-gi, gir1.2-atspi-2.0),
which need not be the one that runs the test; it answers one JSON line on standard output for
each JSON line on standard input:

    {"pid": 1234}  ->  {"found": true, "tree": NODE}  or  {"found": false, "apps": [...]}

where NODE is {"role", "name", "description", "states", "keys", "children"}: the role's name,
the accessible name and description, the names of the states the object has, the key binding
of each of its actions, and the nodes below it."""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A deeper tree than the window's is a loop or a fault: it is cut off there.
MAX_DEPTH = 12
# The states a check may ask about.
STATES = {
    "focused": Atspi.StateType.FOCUSED,
    "focusable": Atspi.StateType.FOCUSABLE,
    "showing": Atspi.StateType.SHOWING,
    "enabled": Atspi.StateType.ENABLED,
    "active": Atspi.StateType.ACTIVE,
}


def text_or_empty(read):
    try:
        return read() or ""
    except Exception:  # an object that went meanwhile answers nothing
        return ""


def node(accessible, depth):
    states = []
    with_keys = []
    try:
        state_set = accessible.get_state_set()
        states = [name for name, state in STATES.items() if state_set.contains(state)]
    except Exception:
        pass
    try:
        action = accessible.get_action_iface()
        if action is not None:
            with_keys = [text_or_empty(lambda i=i: action.get_key_binding(i))
                         for i in range(action.get_n_actions())]
    except Exception:
        pass
    children = []
    if depth < MAX_DEPTH:
        count = 0
        try:
            count = accessible.get_child_count()
        except Exception:
            pass
        for i in range(count):
            try:
                child = accessible.get_child_at_index(i)
            except Exception:
                continue
            if child is not None:
                children.append(node(child, depth + 1))
    return {
        "role": text_or_empty(accessible.get_role_name),
        "name": text_or_empty(accessible.get_name),
        "description": text_or_empty(accessible.get_description),
        "states": states,
        "keys": [k for k in with_keys if k],
        "children": children,
    }


def answer(question):
    desktop = Atspi.get_desktop(0)
    # Nothing is kept between questions: every answer shows the program as it is now.
    desktop.set_cache_mask(Atspi.Cache.NONE)
    desktop.clear_cache()
    apps = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None:
            continue
        try:
            pid = app.get_process_id()
        except Exception:
            continue
        if pid == question["pid"]:
            return {"found": True, "tree": node(app, 0)}
        apps.append(f"{text_or_empty(app.get_name)} (process {pid})")
    return {"found": False, "apps": apps}


def main():
    Atspi.init()
    Atspi.set_timeout(5000, 20000)
    print(json.dumps({"ready": True}), flush=True)
    for line in sys.stdin:
        try:
            reply = answer(json.loads(line))
        except Exception as error:
            reply = {"error": f"{type(error).__name__}: {error}"}
        print(json.dumps(reply), flush=True)


if __name__ == "__main__":
    main()
