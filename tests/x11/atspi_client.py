#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's side of x11_screenreader.sh: over AT-SPI, it opens the
# About window with the main window's button, then tries "Next font" and
# typing into Sample Text on the main window. While the About window is shown
# both must be refused and the main window must say it is unavailable; once
# "Ok" closed it, both must work.
import sys
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
STATE_SENSITIVE = 24


def fail(message):
    print('FAIL: ' + message, file=sys.stderr)
    sys.exit(1)


session = dbus.SessionBus()
address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
bus = dbus.bus.BusConnection(address)


class Node:
    def __init__(self, name, path):
        self.object = bus.get_object(name, path)

    def call(self, interface, method, *args):
        return getattr(self.object, method)(*args, dbus_interface='org.a11y.atspi.' + interface)

    def name(self):
        return str(self.object.Get(ACCESSIBLE, 'Name', dbus_interface='org.freedesktop.DBus.Properties'))

    def interfaces(self):
        return [str(i) for i in self.call('Accessible', 'GetInterfaces')]

    def children(self):
        return [Node(n, p) for (n, p) in self.call('Accessible', 'GetChildren')]

    def sensitive(self):
        low, high = self.call('Accessible', 'GetState')[:2]
        return bool((int(high) << 32 | int(low)) & (1 << STATE_SENSITIVE))

    def press(self, index):
        self.call('Action', 'DoAction', dbus.Int32(index))

    def press_index(self):
        names = [str(a[0]) for a in self.call('Action', 'GetActions')]
        return names.index('Press')


def walk(node):
    yield node
    for child in node.children():
        yield from walk(child)


def find(name, interface=None, within=None, prefix=False):
    roots = [within] if within else Node('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root').children()
    for root in roots:
        for node in walk(root):
            found = node.name().startswith(name) if prefix else node.name() == name
            if found and (interface is None or 'org.a11y.atspi.' + interface in node.interfaces()):
                return node
    return None


def wait_for(what, test, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if test():
            return
        time.sleep(0.1)
    fail(what)


def wait_for_node(name, what, seconds=10):
    found = []
    wait_for(what, lambda: found.append(find(name)) or found[-1], seconds)
    return found[-1]


main = wait_for_node('Orvane Font Browser', 'the main window is not in the AT-SPI tree')
next_font = find('Next font', within=main)
sample = find('Sample Text', 'EditableText', main)
fonts = find('Fonts', within=main)
about_button = find('About Orvane Font Viewer', within=main)
if not (next_font and sample and fonts and about_button):
    fail('controls not found in the AT-SPI tree')
press = next_font.press_index()


# The status line names the shown font.
def shown():
    status = find('Selected Font : ', within=main, prefix=True)
    return status.name(), str(sample.call('Text', 'GetText', dbus.Int32(0), dbus.Int32(-1)))


def try_input(held):
    calls = (lambda: next_font.press(press),
             lambda: sample.call('EditableText', 'InsertText', dbus.Int32(0), 'typed ', dbus.Int32(6)))
    for call in calls:
        try:
            call()
        except dbus.exceptions.DBusException as error:
            # A control that offers no action answers a call for one with an error.
            if not held:
                fail(str(error))
    # A press is a click a moment later: time enough for one to come.
    time.sleep(1)


before = shown()
if not main.sensitive() or not next_font.sensitive():
    fail('the main window says it is unavailable before the About window is shown')

about_button.press(about_button.press_index())
# Only the About window has an "Ok".
ok = wait_for_node('Ok', 'the About window did not open')
wait_for('the main window still says it is available', lambda: not main.sensitive())
for control in (next_font, sample, fonts):
    if control.sensitive():
        fail(control.name() + ' says it is available while the About window is shown')
try_input(True)
if shown() != before:
    fail('input reached the main window behind the About window: %s -> %s' % (before, shown()))

ok.press(ok.press_index())
wait_for('the main window does not say it is available again', main.sensitive)
try_input(False)


def reached():
    after = shown()
    return after[0] != before[0] and after[1].startswith('typed ')


wait_for('input did not reach the main window once the About window closed', reached)
print('screen reader ok')
