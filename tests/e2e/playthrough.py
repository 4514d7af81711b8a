# Checks a screenshot of the playthrough by the colours the demo data draws
# its screens in. Usage: playthrough.py SHOT.png CHECK [ARGS...]; the checks
# are described where they are made. Positions are logical (640 x 480).
import sys

from pngread import read_png

width, height, bpp, rows = read_png(sys.argv[1])
check, args = sys.argv[2], sys.argv[3:]
scale = width / 640
assert height * 4 == width * 3, f"size {width}x{height}"


def pixel(x, y):
    px, py = int(x * scale), int(y * scale)
    return tuple(rows[py][px * bpp:px * bpp + 3])


def count(test, x0, y0, x1, y1, step=1):
    return sum(test(pixel(x, y)) for y in range(y0, y1, step) for x in range(x0, x1, step))


def median(x0, y0, x1, y1):
    ps = [pixel(x, y) for y in range(y0, y1) for x in range(x0, x1, 2)]
    return tuple(sorted(p[i] for p in ps)[len(ps) // 2] for i in range(3))


near = lambda p, q, d: all(abs(a - b) <= d for a, b in zip(p, q))
rgb = lambda c: (c >> 16, (c >> 8) & 255, c & 255)
white = lambda p: min(p) >= 200
lit = lambda p: max(p) >= 96
yellow = lambda p: p[0] >= 150 and abs(p[0] - p[1]) <= 24 and p[2] <= p[0] // 3
print(f"{check} {' '.join(args)}: screenshot {width}x{height}")

if check == "field":
    # Play in stage N (2 or 3): the playfield filled by that stage's
    # background, its fogged far end (the top rows) in the stage's hue
    # (stage 2 blue-grey, 0x8C96A0; stage 3 grey-violet, 0x786E82), not
    # stage 1's bright fog, and the ground near the camera darker; the
    # first character (blue, 0x2F7FEF) low on it; the side panel's pale
    # frame right of it.
    top, bottom = median(40, 18, 408, 40), median(40, 440, 408, 462)
    hue = {"2": lambda p: p[1] > p[0] and p[2] > p[0], "3": lambda p: p[0] > p[1] and p[2] > p[1]}[args[0]]
    player = count(lambda p: p[2] > 200 and p[0] < 90 and 90 < p[1] < 170, 32, 300, 416, 464)
    frame = count(lambda p: near(p, (0xD9, 0xC4, 0x8D), 24), 420, 20, 636, 460, 2)
    print(f"far end {top}, near ground {bottom}, {player} player points, {frame} panel frame samples")
    assert hue(top) and not near(top, (0xB4, 0xAA, 0xBE), 30), f"not stage {args[0]}'s background"
    assert sum(top) - sum(bottom) >= 30, "no darker ground near the camera"
    assert player >= 10, "no player on the playfield"
    assert frame >= 8000, "no panel frame"
    sys.exit(0)

if check == "banner":
    # An achievement's banner on the playfield's lower part: a dark blue bar
    # (0x203050 to 0x506090) over (48, 368) - (400, 432) with its title and
    # caption in pale yellow (0xC0C080) on it, over whatever a screen prints
    # there.
    bar = count(lambda p: p[2] >= 24 and p[2] * 10 >= p[0] * 14 + 50, 60, 372, 390, 428, 2)
    text = count(lambda p: p[0] >= 120 and abs(p[0] - p[1]) <= 12 and p[2] <= p[0] - 30,
                 48, 368, 400, 432)
    # The bar is opaque: beside its two lines of text (each with its outline,
    # six points round the pale letters) every point is the bar's own colour
    # for its row, whatever lies under it (on the title, the menu's large
    # words).
    pale = lambda p: p[0] >= 120 and abs(p[0] - p[1]) <= 12 and p[2] <= p[0] - 30
    through = 0
    for band in ((372, 400), (400, 428)):
        xs = [x for y in range(*band) for x in range(48, 400) if pale(pixel(x, y))]
        left, right = (min(xs) - 6, max(xs) + 6) if xs else (400, 400)
        for y in range(*band):
            row = [pixel(x, y) for x in list(range(60, left)) + list(range(right, 388))]
            if not row:
                continue
            own = tuple(sorted(p[i] for p in row)[len(row) // 2] for i in range(3))
            through += sum(not near(p, own, 12) for p in row)
    print(f"banner: {bar} of {165 * 28} bar samples, {text} text points, {through} points beside"
          " the text not the bar's own colour")
    assert bar >= 165 * 28 // 2, "no achievement banner"
    assert text >= 100, "no text on the banner"
    assert through == 0, "the banner shows what lies under it"
    sys.exit(0)

if check == "ranking":
    # The ranking entry: ten rows 18 apart from y 160 (x 56 on), one row
    # white (the new place, its name being typed) and the others dim gold;
    # below, the name grid of seven rows 16 apart from y 360 (thirteen
    # columns 18 apart from x 212), one entry yellow, the others grey: each
    # of its 91 entries shows its character in that ink, nothing over it
    # (the smallest, '.', takes four points).
    table = [(count(lit, 56, 160 + 18 * r, 600, 174 + 18 * r), count(white, 56, 160 + 18 * r, 600, 174 + 18 * r))
             for r in range(10)]
    grey = lambda p: max(p) - min(p) <= 12 and 90 <= p[0] <= 200
    ink = [[count(lambda p: grey(p) or yellow(p), 208 + 18 * c, 358 + 16 * r, 224 + 18 * c, 374 + 16 * r)
            for c in range(13)] for r in range(7)]
    marked = count(yellow, 210, 360, 450, 472)
    print(f"rows (lit, white): {table}; grid ink by entry {ink}; {marked} yellow grid points")
    assert all(n >= 60 for n, _ in table), "ranking rows missing"
    assert sum(w >= 40 for _, w in table) == 1, "no one row for the new place"
    hidden = [13 * r + c for r in range(7) for c in range(13) if ink[r][c] < 3]
    assert not hidden, f"name grid entries {hidden} do not show"
    assert marked >= 10, "no current entry in the name grid"
    sys.exit(0)


def slot_rows(x0):
    """The 25 rows of a replay slot list (15 apart from y 79): for each, its
    yellow and grey points and the number of pixel rows its name field
    (characters 6 to 13) is drawn on: dashes take one or two, letters more."""
    out = []
    for k in range(25):
        y0 = 79 + 15 * k
        ink = lambda p: yellow(p) or (abs(p[0] - p[1]) <= 8 and abs(p[1] - p[2]) <= 8 and p[0] >= 60)
        tall = sum(any(ink(pixel(x, y)) for x in range(x0 + 54, x0 + 126)) for y in range(y0, y0 + 14))
        out.append((count(yellow, x0, y0, x0 + 560, y0 + 14), count(ink, x0, y0, x0 + 560, y0 + 14), tall))
    print(f"slot rows (yellow, ink, name height): {out}")
    assert all(n >= 150 for _, n, _ in out), "slot rows missing"
    assert out[0][0] >= 150 and all(y < 20 for y, _, _ in out[1:]), "the first row is not the current one"
    return out


def panel_sides():
    """The replay rows' panel: the outermost points of its gold rim (0xC8A050)
    left of the rows and right of them, along the screen's middle rows. The
    list's and the saving's panel stand alike, at x 14 and 611."""
    gold = lambda p: p[0] >= 110 and p[1] >= 80 and p[0] >= p[2] + 60
    left = [x for y in range(200, 280) for x in range(0, 28) if gold(pixel(x, y))]
    right = [x for y in range(200, 280) for x in range(604, 640) if gold(pixel(x, y))]
    sides = (min(left) if left else -1, max(right) if right else -1)
    print(f"panel rims at x {sides[0]} and {sides[1]}")
    assert abs(sides[0] - 14) <= 3 and abs(sides[1] - 611) <= 3, "the panel is not where the list's is"


if check == "slots":
    # The replay saving's slot list (x 32 on, as the list's), every slot
    # empty, on a panel where the list's stands.
    table = slot_rows(32)
    assert all(t <= 3 for _, _, t in table), "a slot is not empty"
    panel_sides()
    sys.exit(0)

if check == "replays":
    # The title's replay list (x 32 on): slot 1 holds the saved replay (its
    # name in letters), the others are empty.
    table = slot_rows(32)
    assert table[0][2] >= 6, "slot 1 shows no replay"
    assert all(t <= 3 for _, _, t in table[1:]), "another slot is not empty"
    panel_sides()
    sys.exit(0)

if check == "notice":
    # A notice page: a dark blue panel (0x102040) over (120, 40) - (520,
    # 160), above the menu, under a gold line (0xFFD080) along its top, its
    # title and text in light gold on lines of their own. The panel is
    # opaque over the title's logo (64 to 160 high): between and under the
    # lines it is its own colour alone.
    line = count(lambda p: near(p, (0xFF, 0xD0, 0x80), 40), 120, 36, 520, 40)
    panel = count(lambda p: p[2] >= p[0] + 20 and max(p) < 110, 124, 44, 516, 156, 2)
    gold = lambda p: p[0] >= 200 and p[1] >= 150 and p[2] <= p[0] - 40
    title, text = count(gold, 120, 56, 520, 96), count(gold, 120, 106, 520, 146)
    own = lambda p: near(p, (0x10, 0x20, 0x40), 6)
    through = count(lambda p: not own(p), 124, 90, 516, 104) + count(lambda p: not own(p), 124, 142, 516, 156)
    print(f"notice: {line} line points, {panel} of {196 * 56} panel samples,"
          f" {title} title and {text} text points, {through} other points between and under the lines")
    assert line >= 400 * 4 * 8 // 10, "no notice frame"
    assert panel >= 196 * 56 // 2, "no notice panel"
    assert title >= 200 and text >= 200, "no notice title or text"
    assert through == 0, "the panel shows what lies under it"
    sys.exit(0)

# The second character: its amber body (0xE8A020) where it starts, low in
# the middle of the playfield.
amber_body = lambda: count(lambda p: near(p, (0xE8, 0xA0, 0x20), 24), 196, 360, 252, 464)
# Its shots: amber streaks (0xFFD040, white cores) or, from the options and
# at higher power, cream bars (0xF5EED4) with dark rims.
shot = lambda p: ((p[0] >= 220 and 170 <= p[1] <= 240 and p[2] <= 150)
                  or (p[0] >= 235 and p[1] >= 225 and 195 <= p[2] <= 225))

if check == "shots2":
    # With the shot held and no move key, its shots in the column above it.
    body, streaks = amber_body(), count(shot, 208, 100, 240, 360)
    print(f"second character: {body} body points, {streaks} shot points above it")
    assert body >= 20, "no second character at its start"
    assert streaks >= 60, "no shots above the second character"
    sys.exit(0)

if check == "beam":
    # Its bomb: a broad beam of amber light from the player up the field,
    # far wider than its shots.
    beam = count(lambda p: shot(p) or white(p), 176, 40, 272, 360)
    print(f"bomb beam: {beam} bright points above the player")
    assert beam >= 8000, "no bomb beam"
    sys.exit(0)

raise SystemExit(f"unknown check {check}")
