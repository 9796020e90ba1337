#!/usr/bin/python3
# Prints the input shape of an X window as JSON rectangles [[x, y, width, height], ...]
# (the X Shape extension's ShapeInput kind): what part of the window takes the pointer.
import json
import sys

from Xlib import display
from Xlib.ext import shape

d = display.Display()
if not d.has_extension('SHAPE'):
    sys.exit('the X server has no Shape extension')
window = d.create_resource_object('window', int(sys.argv[1], 0))
reply = window.shape_get_rectangles(shape.SK.Input)
print(json.dumps([[r.x, r.y, r.width, r.height] for r in reply.rectangles]))
