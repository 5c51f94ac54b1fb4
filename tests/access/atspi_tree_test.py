#!/usr/bin/python3
"""What a screen reader finds in the programs over AT-SPI, the accessibility bus of the desktop.

  xvfb-run -a dbus-run-session -- /usr/bin/python3 atspi_tree_test.py OSTREL RAHOST PLUGIN

Runs inside an X server and a private session bus; asking for the desktop starts the
accessibility bus on that session bus, and the programs, started with Qt's accessibility on
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON), register on it as they would for a screen reader.

  - ostrel (English pages): the surname field is found by its label among the page's fields,
    with its example as description, and every field shown is named; Continue on the empty form,
    reached and pressed as a screen reader user does (focus, Enter), brings the message box,
    which is answered through its button, and the given-name field is then described by the
    message.
  - rahost: no showing control of its window is without a name.

Prints "N passed, N failed" and exits non-zero when a check failed.
"""

import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A bound on a freeze, not on speed: the engine needs a few seconds to start under load.
WAIT_SECONDS = 90

# Roles of what the operator reads or works; each must have a name.
CONTROL_ROLES = {
    Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX,
    Atspi.Role.RADIO_BUTTON, Atspi.Role.COMBO_BOX, Atspi.Role.ENTRY, Atspi.Role.TEXT,
    Atspi.Role.PASSWORD_TEXT, Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TREE,
    Atspi.Role.TREE_TABLE, Atspi.Role.TABLE, Atspi.Role.PAGE_TAB, Atspi.Role.PROGRESS_BAR,
    Atspi.Role.SLIDER, Atspi.Role.SPIN_BUTTON, Atspi.Role.MENU_ITEM, Atspi.Role.MENU,
}

FIELD_ROLES = {Atspi.Role.ENTRY, Atspi.Role.TEXT, Atspi.Role.PASSWORD_TEXT}

RETURN_KEYSYM = 0xFF0D

results = {"passed": 0, "failed": 0}


def check(ok, what):
    results["passed" if ok else "failed"] += 1
    print(("PASS " if ok else "FAIL ") + what, flush=True)
    return ok


def wait_for(find, what):
    """The first true result of find() within the bound, else None."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        try:
            found = find()
        except gi.repository.GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.2)
    print(f"gave up waiting for {what}", flush=True)
    return None


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def nodes(root, showing_only=False):
    """Every node below root, depth first."""
    pending = [root]
    while pending:
        node = pending.pop()
        if node is None:
            continue
        if node is not root:
            if showing_only and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                continue
            yield node
        count = node.get_child_count()
        pending.extend(node.get_child_at_index(i) for i in reversed(range(count)))


def find(root, role_set, name=None, contains=None):
    for node in nodes(root):
        if node.get_role() not in role_set:
            continue
        if name is not None and node.get_name() != name:
            continue
        if contains is not None and contains not in (node.get_name() or ""):
            continue
        return node
    return None


def press(node):
    """Presses a button as a screen reader does: Qt's buttons by their action; a page's button,
    whose only action is to take the focus, by the Enter key once it has it."""
    action = node.get_action_iface()
    if action is None or action.get_n_actions() == 0:
        return False
    if action.get_action_name(0) != "SetFocus":
        return action.do_action(0)
    if not action.do_action(0) or not wait_for(
            lambda: node.get_state_set().contains(Atspi.StateType.FOCUSED), "the focus"):
        return False
    return Atspi.generate_keyboard_event(RETURN_KEYSYM, None, Atspi.KeySynthType.SYM)


def start(arguments, cwd):
    env = dict(os.environ)
    env.update({"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    return subprocess.Popen(arguments, cwd=cwd, env=env)


def check_form_program(ostrel, work):
    process = start([ostrel, "guilang=en", "reqfile=" + os.path.join(work, "out.xml")], work)
    try:
        app = wait_for(lambda: application(process.pid), "ostrel on the accessibility bus")
        if not check(app is not None, "ostrel registers on the accessibility bus"):
            return
        surname = wait_for(lambda: find(app, FIELD_ROLES, name="Surname"),
                           "the surname field of the data page")
        if not check(surname is not None, "the surname field is found by its label"):
            return
        check("Smith" in (surname.get_description() or ""),
              "the surname field is described by its example: " +
              repr(surname.get_description()))
        # 25 fields, of which the page hides the second and third organisational unit and the
        # job titles.
        fields = [n for n in nodes(app) if n.get_role() in FIELD_ROLES | {Atspi.Role.COMBO_BOX}]
        check(len(fields) == 20 and all(f.get_name() for f in fields),
              f"every field shown on the page is named ({len(fields)} fields: " +
              ", ".join(f.get_name() for f in fields) + ")")

        button = find(app, {Atspi.Role.PUSH_BUTTON}, name="Continue")
        if not check(button is not None and press(button), "Continue is pressed"):
            return
        message = "Field highlighted in red colour must be filled in!"
        box = wait_for(lambda: find(app, {Atspi.Role.ALERT, Atspi.Role.DIALOG, Atspi.Role.LABEL,
                                          Atspi.Role.STATIC},
                                    contains=message), "the message box")
        check(box is not None, "the message box says: " + message)
        ok = wait_for(lambda: find(app, {Atspi.Role.PUSH_BUTTON}, name="OK"), "its OK button")
        check(ok is not None and press(ok), "the message box is answered through its button")
        name = find(app, FIELD_ROLES, name="Name")
        described = wait_for(lambda: message in (name.get_description() or ""),
                             "the message on the given-name field")
        check(bool(described), "the given-name field is described by the message: " +
              repr(name.get_description() if name else None))
    finally:
        process.kill()
        process.wait()


def check_host(rahost, plugin, work):
    config = os.path.join(work, "rahost.cfg")
    with open(config, "w", encoding="utf-8") as file:
        file.write("[GENERAL]\nDEF_LANGDLL_CODE=EN\n")
    process = start([rahost, "--config", config, "--plugin", plugin, "--form-dir", work], work)
    try:
        app = wait_for(lambda: application(process.pid), "rahost on the accessibility bus")
        if not check(app is not None, "rahost registers on the accessibility bus"):
            return
        frame = wait_for(lambda: find(app, {Atspi.Role.FRAME}), "rahost's window")
        if not check(frame is not None, "rahost's window is found"):
            return
        generators = wait_for(lambda: find(frame, {Atspi.Role.TREE, Atspi.Role.TREE_TABLE,
                                                   Atspi.Role.TABLE}),
                              "the generator list")
        check(generators is not None, "the generator list is found")
        unnamed = [f"{n.get_role_name()} {n.get_attributes()}" for n in nodes(frame, True)
                   if n.get_role() in CONTROL_ROLES and not (n.get_name() or "").strip()]
        check(not unnamed, "no showing control of rahost's window lacks a name: " +
              ", ".join(unnamed))
    finally:
        process.kill()
        process.wait()


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    ostrel, rahost, plugin = argv[1:]
    # Asking for the desktop starts the accessibility bus on this session bus.
    check(Atspi.get_desktop(0) is not None, "the accessibility bus answers")
    with tempfile.TemporaryDirectory() as work:
        check_form_program(ostrel, work)
    with tempfile.TemporaryDirectory() as work:
        check_host(rahost, plugin, work)
    print(f"{results['passed']} passed, {results['failed']} failed", flush=True)
    return 0 if results["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
