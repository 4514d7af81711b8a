# Checks what the X screen shows in a full-screen mode against the program's
# own screenshot of the moment: the whole picture, its shape kept, fitted
# into the screen (or shown at K times its size: the borderless dot-by-dot
# mode) and centred, with black beside it. The screen is read as the check
# starts (the screenshot is taken just before), and kept as SCREEN.png when
# named.
#   screenfit.py SHOT.png [SCREEN.png] [--scale K]
import sys

from pngread import read_png
from xgrab import grab, write_png

args = sys.argv[1:]
shown_scale = None
if "--scale" in args:
    i = args.index("--scale")
    shown_scale = float(args[i + 1])
    del args[i:i + 2]
width, height, bpp, shot = read_png(args[0])
screen_w, screen_h, screen = grab()
if len(args) > 1:
    write_png(args[1], screen_w, screen_h, screen)

# The largest rectangle of the picture's shape, centred, as the device
# presents it, or the picture at the given scale.
scale = shown_scale or min(screen_w / width, screen_h / height)
fit_w = min(max(int(width * scale + 0.5), 1), screen_w)
fit_h = min(max(int(height * scale + 0.5), 1), screen_h)
left, top = (screen_w - fit_w) // 2, (screen_h - fit_h) // 2
print(f"screen {screen_w}x{screen_h}, picture {width}x{height} fitted to {fit_w}x{fit_h} at {left},{top}")

shown = lambda x, y: tuple(screen[y][x * 3:x * 3 + 3])
drawn = lambda x, y: tuple(shot[y][x * bpp:x * bpp + 3])

# Beside the picture: black.
lit = sum(max(shown(x, y)) > 8 for y in range(0, screen_h, 4) for x in range(0, screen_w, 4)
          if not (left <= x < left + fit_w and top <= y < top + fit_h))
assert lit == 0, f"{lit} lit points beside the picture"


def cell(sample, x0, y0, x1, y1, step):
    """Mean colour and detail (mean distance of a point's brightness from
    the cell's) of a cell."""
    points = [sample(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step)]
    colour = [sum(p[c] for p in points) / len(points) for c in range(3)]
    bright = sum(colour) / 3
    detail = sum(abs(sum(p) / 3 - bright) for p in points) / len(points)
    return colour, detail


# On it: the screenshot, cell by cell of a 32 x 24 grid (an edge pixel in
# from each cell's border, where the scaling blends neighbours). The screen
# is read a few frames after the screenshot and the menus' backdrop drifts
# meanwhile, so a cell is judged by its detail (text and edges where the
# screenshot has them) and its colour only roughly: a cell is wrong when its
# detail differs, when it is black where the screenshot is not, or when its
# colour is plainly another. A few cells may differ.
cells = wrong = 0
worst = ""
for cy in range(24):
    for cx in range(32):
        x0, x1 = cx * width // 32, (cx + 1) * width // 32
        y0, y1 = cy * height // 24, (cy + 1) * height // 24
        want, want_detail = cell(drawn, x0, y0, x1, y1, 1)
        sx0, sx1 = left + int(x0 * scale) + 1, left + int(x1 * scale) - 1
        sy0, sy1 = top + int(y0 * scale) + 1, top + int(y1 * scale) - 1
        got, got_detail = cell(shown, sx0, sy0, sx1, sy1, 2)
        cells += 1
        if (abs(want_detail - got_detail) > 6 or (max(want) > 24 and max(got) < 8) or
                max(abs(a - b) for a, b in zip(want, got)) > 64):
            wrong += 1
            worst = worst or (f"cell {cx},{cy}: screen #%02X%02X%02X detail %.1f, "
                              "screenshot #%02X%02X%02X detail %.1f" %
                              (*map(int, got), got_detail, *map(int, want), want_detail))
print(f"{cells - wrong} of {cells} cells as in the screenshot" + (f" (first other: {worst})" if wrong else ""))
assert wrong <= cells // 50, "the screen does not show the screenshot's picture"
