#!/usr/bin/python3
# A drag source for the desktop tests, standing in for a file manager: a small
# window that drags the URIs given on its command line as text/uri-list, the way a
# file manager drags files. Prints the X window id once it is on screen.
#
#   drag-source.py file:///home/me/chat.log [more URIs ...]
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
gi.require_version('GdkX11', '3.0')
from gi.repository import Gdk, GdkX11, Gtk  # noqa: E402,F401

uris = sys.argv[1:]

window = Gtk.Window(title='drag source')
window.set_default_size(140, 140)
window.move(20, 20)
area = Gtk.EventBox()
area.add(Gtk.Label(label='chat.log'))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new('text/uri-list', 0, 0)],
                     Gdk.DragAction.COPY | Gdk.DragAction.MOVE)


def give(widget, context, data, info, time):
    data.set_uris(uris)


area.connect('drag-data-get', give)
window.connect('destroy', Gtk.main_quit)


def mapped(widget, event):
    print(widget.get_window().get_xid(), flush=True)
    return False


window.connect('map-event', mapped)
window.show_all()
Gtk.main()
