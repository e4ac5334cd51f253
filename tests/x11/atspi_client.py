#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A screen reader's side of x11_screenreader.sh: over AT-SPI, it opens the
# About window with the main window's button, then tries "Next font" and
# typing into Sample Text on the main window. While the About window is shown
# both must be refused and the main window must say it is unavailable; once
# "Ok" closed it, both must work. On the way it checks that what is out of
# sight is not reported showing (the entries of the character list on a page
# not shown, the author panel of the collapsed About window), that the glyph
# is named by its character, and that a font chosen with a button from the
# keyboard (real keys, through xdotool) moves no focus to the font list.
import os
import subprocess
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ACCESSIBLE = 'org.a11y.atspi.Accessible'
STATE_FOCUSED = 12
STATE_SENSITIVE = 24
STATE_SHOWING = 25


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

    def has_state(self, state):
        low, high = self.call('Accessible', 'GetState')[:2]
        return bool((int(high) << 32 | int(low)) & (1 << state))

    def sensitive(self):
        return self.has_state(STATE_SENSITIVE)

    def showing(self):
        return self.has_state(STATE_SHOWING)

    def role(self):
        return str(self.call('Accessible', 'GetRoleName'))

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


# The "Settings" page is showing, not "Charactors": neither the character
# list nor any of its 90 entries is.
characters = find('Characters', within=main)
if not characters:
    fail('the character list is not in the AT-SPI tree')
cells = characters.children()
if len(cells) != 90:
    fail('the character list has %d entries' % len(cells))
seen = [cell.name() for cell in cells if cell.showing()]
if characters.showing() or seen:
    fail('entries of the character list on the hidden page are reported showing: %s' % ' '.join(seen))
if not find('Enlarged character !', within=main):
    fail('the enlarged glyph is not named by the character it shows')

before = shown()
if not main.sensitive() or not next_font.sensitive():
    fail('the main window says it is unavailable before the About window is shown')

about_button.press(about_button.press_index())
# Only the About window has an "Ok".
ok = wait_for_node('Ok', 'the About window did not open')
# Collapsed, the window shows no author panel; "Author" slides it into view.
author = find('About the authors')
if author and author.showing():
    fail('the author panel of the collapsed About window is reported showing')
author_button = find('Author', 'Action')
author_button.press(author_button.press_index())
wait_for('the author panel is not reported showing once the About window is expanded',
         lambda: find('About the authors') and find('About the authors').showing())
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

# ">" pressed from the keyboard chooses the next font; the keyboard stays on
# the button, and so must what a screen reader is told of the focus.
events = []
listener = dbus.bus.BusConnection(address, mainloop=DBusGMainLoop())


def heard(detail, value, *args, **where):
    if str(detail) in ('focused', '') and (int(value) == 1 or where['member'] == 'Focus'):
        events.append((where['sender'], where['path']))


for interface in ('org.a11y.atspi.Event.Object', 'org.a11y.atspi.Event.Focus'):
    listener.add_signal_receiver(heard, dbus_interface=interface, member_keyword='member', sender_keyword='sender',
                                 path_keyword='path')
registry = listener.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/registry')
for event in ('object:state-changed:focused', 'focus:'):
    registry.RegisterEvent(event, dbus.Array([], signature='s'), '', dbus_interface='org.a11y.atspi.Registry')


def listen(seconds):
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


def xdotool(*args):
    subprocess.run(('xdotool',) + args, check=True)


listen(1)
window = os.environ['ORVANE_MAIN_WINDOW']
# Pressed on and left before the release, the button takes the focus unclicked.
xdotool('mousemove', '--window', window, '64', '420', 'mousedown', '1')
time.sleep(0.2)
xdotool('mousemove', '--window', window, '4', '4')
time.sleep(0.2)
xdotool('mouseup', '1')
listen(1)
if not next_font.has_state(STATE_FOCUSED):
    fail('"Next font" did not take the focus')
before = shown()
del events[:]
xdotool('key', 'space')
listen(1.5)
if shown()[0] == before[0]:
    fail('space on "Next font" did not choose the next font')
moved = [Node(sender, path).role() for sender, path in events]
if any(role != 'push button' for role in moved) or not next_font.has_state(STATE_FOCUSED):
    fail('choosing a font from the keyboard moved the focus a screen reader is told of: %s' % moved)
print('screen reader ok')
