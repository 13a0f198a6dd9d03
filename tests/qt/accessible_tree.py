"""Walks kxvaze's accessible tree and fails on what a screen-reader user
could not use: an interactive object without a name (or with the captions'
padding), a radio button told as another role, a slider whose value is not
what its label shows, a missing waveform picture or memory gauge."""
import re
import sys
import time

import pyatspi
from gi.repository import GLib

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
}
MENU_ROLES = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
              pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU}
RADIO_NAMES = {"16kHz", "8kHz", "No loop", "1 phase loop", "3 phases loop",
               "Switch. function", "Servo"}
CHECK_BOX_NAMES = {"Momentary function", "Lines"}
PERCENT = re.compile(r"^-?\d+%$")

failures = []


def fail(text):
    failures.append(text)


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def pause(seconds):
    """Sleeps while handling the bus's signals."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def find_window(seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        for app in desktop:
            if app is None or app.name != "KX+Vaze":
                continue
            for frame in app:
                if frame is not None and frame.getRole() == pyatspi.ROLE_FRAME:
                    return frame
        pause(0.2)
    return None


def objects(window):
    # Read afresh: the cache follows changes only through events, which
    # come to listeners alone.
    window.clearCache()
    return list(walk(window))


def centre(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width / 2, e.y + e.height / 2


def label_of(slider):
    """The percentage label beside the slider: under a vertical one, left of
    a horizontal one, among its siblings."""
    parent = slider.parent
    labels = [c for c in parent if c is not None and c.getRole() == pyatspi.ROLE_LABEL
              and PERCENT.match(c.name)]
    if not labels:
        return None
    e = slider.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    vertical = e.height > e.width
    sx, sy = centre(slider)
    axis = 0 if vertical else 1
    return min(labels, key=lambda l: abs(centre(l)[axis] - (sx, sy)[axis]))


def wait_until(test, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        pause(0.2)
    return False


def main():
    window = find_window()
    if window is None:
        print("no kxvaze window in the accessible tree")
        return 1

    def module_found():
        return any(o.getRole() == pyatspi.ROLE_PUSH_BUTTON and o.name == "Test"
                   and o.getState().contains(pyatspi.STATE_SENSITIVE) for o in objects(window))
    if not wait_until(module_found):
        fail("the Test buttons never became usable: no module found")

    nodes = objects(window)
    for o in nodes:
        role = o.getRole()
        if role not in INTERACTIVE:
            continue
        if not o.name.strip():
            fail(f"a {o.getRoleName()} without a name (under {o.parent.name!r})")
        elif o.name != o.name.strip():
            fail(f"{o.getRoleName()} {o.name!r} keeps the caption's padding")

    # The menus, closed, are in the tree too: the bar's and their items,
    # named as a reader should say them.
    menu_names = {o.name for o in nodes if o.getRole() in MENU_ROLES}
    for name in ("File", "Load Project", "Save Project", " Control", "Switch Control", "New scan"):
        if name.strip() not in menu_names:
            fail(f"no menu or menu item named {name.strip()!r}")

    radios = [o for o in nodes if o.getRole() == pyatspi.ROLE_RADIO_BUTTON]
    for o in nodes:
        if o.name in RADIO_NAMES and o.getRole() != pyatspi.ROLE_RADIO_BUTTON and o.getRole() != pyatspi.ROLE_LABEL:
            fail(f"{o.name!r} is a {o.getRoleName()}, not a radio button")
        if o.getRole() == pyatspi.ROLE_CHECK_BOX and o.name not in CHECK_BOX_NAMES:
            fail(f"check box {o.name!r} is not one of the window's check boxes")
    # Rate and function pairs, three modes for each of the five slots.
    if len(radios) != 21:
        fail(f"{len(radios)} radio buttons, not 21")

    sliders = {o.name: o for o in nodes if o.getRole() == pyatspi.ROLE_SLIDER}
    expected = [f"Servo point {n} of 19" for n in range(1, 20)] + [f"Switch position {n}" for n in range(1, 4)]
    for name in expected:
        if name not in sliders:
            fail(f"no slider named {name!r}")
    if len(sliders) != len(expected):
        fail(f"sliders: {sorted(sliders)}")
    # Values set as a screen reader sets them must show on the labels as
    # they were set, the sign included.
    wanted = {"Servo point 7 of 19": 25, "Servo point 3 of 19": -50, "Switch position 2": 75}
    for name, value in wanted.items():
        if name in sliders:
            sliders[name].queryValue().currentValue = value
    pause(0.5)
    nodes = objects(window)
    sliders = {o.name: o for o in nodes if o.getRole() == pyatspi.ROLE_SLIDER}
    for name, slider in sliders.items():
        value = slider.queryValue()
        label = label_of(slider)
        if label is None:
            fail(f"{name}: no percentage label beside it")
            continue
        shown = int(label.name.rstrip("%"))
        if int(round(value.currentValue)) != shown:
            fail(f"{name}: value {value.currentValue} but its label shows {label.name!r}")
        if name in wanted and shown != wanted[name]:
            fail(f"{name}: set to {wanted[name]}, its label shows {label.name!r}")
        if value.minimumValue >= value.maximumValue:
            fail(f"{name}: range {value.minimumValue}..{value.maximumValue}")

    pictures = [o for o in nodes if o.getRole() == pyatspi.ROLE_IMAGE and o.name.startswith("Sample")]
    if len(pictures) != 5:
        fail(f"{len(pictures)} waveform pictures, not 5: {[p.name for p in pictures]}")
    for p in pictures:
        if not p.description:
            fail(f"the picture of {p.name!r} has no description")
    if not any(re.match(r"^\d+ ms, .+, \d+ Hz$", p.description) for p in pictures):
        fail(f"no picture says what its slot holds: {[p.description for p in pictures]}")

    gauges = [o for o in nodes if o.getRole() == pyatspi.ROLE_PROGRESS_BAR]
    if len(gauges) != 1:
        fail(f"{len(gauges)} progress bars, not the memory gauge")
    for g in gauges:
        if not g.name.startswith("Memory usage:"):
            fail(f"the gauge is named {g.name!r}")
        v = g.queryValue()
        if not (v.minimumValue <= v.currentValue <= v.maximumValue) or v.maximumValue <= v.minimumValue:
            fail(f"the gauge's value {v.currentValue} lies outside {v.minimumValue}..{v.maximumValue}")

    for f in failures:
        print(f)
    print(f"{len(nodes)} accessible objects, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
