#!/usr/bin/python3
# Records what the screen shows in a rectangle, as often as it can, for the desktop
# tests that look at a window's first frames. Prints "recording" once it has taken
# the first frame; stops when its standard input closes (or after the seconds
# given), then writes every frame that differs from the one before to OUT, each
# scaled down by STEP (every STEP-th pixel of every STEP-th row):
#   per frame: milliseconds since the start (float64), width, height (uint32),
#   then width x height RGB bytes, rows top to bottom; all little-endian.
#
#   record-frames.py OUT X Y WIDTH HEIGHT [STEP] [SECONDS]
import select
import struct
import sys
import time

import gi

gi.require_version('Gdk', '3.0')
from gi.repository import Gdk  # noqa: E402

out = sys.argv[1]
x, y, w, h = (int(v) for v in sys.argv[2:6])
step = int(sys.argv[6]) if len(sys.argv) > 6 else 1
limit = float(sys.argv[7]) if len(sys.argv) > 7 else 60.0
root = Gdk.get_default_root_window()
start = time.monotonic()
frames = []
last = None
announced = False
while time.monotonic() - start < limit:
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, w, h)
    data = pixbuf.get_pixels()
    if data != last:
        frames.append(((time.monotonic() - start) * 1000, pixbuf))
        last = data
    if not announced:
        print('recording', flush=True)
        announced = True
    if select.select([sys.stdin], [], [], 0)[0] and not sys.stdin.buffer.read1(1):
        break

sw, sh = max(1, w // step), max(1, h // step)
with open(out, 'wb') as f:
    for ms, pixbuf in frames:
        if step > 1:
            pixbuf = pixbuf.scale_simple(sw, sh, 0)  # GDK_INTERP_NEAREST
        stride, channels = pixbuf.get_rowstride(), pixbuf.get_n_channels()
        pixels = pixbuf.get_pixels()
        f.write(struct.pack('<dII', ms, sw, sh))
        for row in range(sh):
            line = pixels[row * stride: row * stride + sw * channels]
            f.write(line if channels == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3))
print('frames', len(frames), flush=True)
