# Checks a screenshot of one of the title's screens (or of play, for the
# player's shots) by the colours the demo data draws them in. Usage:
# screens.py SHOT.png CHECK [ARGS...]; the checks are described where they
# are made. A screenshot is of the logical 640 x 480 screen at the render
# scale of the window mode, so positions are given at 640 x 480.
import sys

from pngread import read_png

width, height, bpp, rows = read_png(sys.argv[1])
check, args = sys.argv[2], sys.argv[3:]
scale = width / 640
assert height * 4 == width * 3, f"size {width}x{height}"


def pixel(x, y):
    """The colour at logical (x, y): the first screenshot pixel of that point."""
    px, py = int(x * scale), int(y * scale)
    return tuple(rows[py][px * bpp:px * bpp + 3])


def count(test, x0, y0, x1, y1):
    """Logical points in the box whose colour passes the test."""
    return sum(test(pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1))


near = lambda p, q, d: all(abs(a - b) <= d for a, b in zip(p, q))

if check == "inspect":
    # Not a check: prints the most common colours of a box, to learn a screen.
    from collections import Counter
    x0, y0, x1, y1 = map(int, args[:4])
    seen = Counter(pixel(x, y) for y in range(y0, y1) for x in range(x0, x1))
    print(f"size {width}x{height}")
    for colour, n in seen.most_common(12):
        print("#%02X%02X%02X" % colour, n)
    sys.exit(0)

lit = lambda p: max(p) >= 96
yellow = lambda p: p[0] >= 200 and p[1] >= 200 and p[2] <= 100
white = lambda p: min(p) >= 200
print(f"{check} {' '.join(args)}: screenshot {width}x{height}")

if check == "size":
    # Only the size: "size WxH".
    assert f"{width}x{height}" == args[0], f"the screenshot is {width}x{height}, not {args[0]}"
    sys.exit(0)

if check == "panel":
    # "panel LEFT TOP RIGHT BOTTOM": a framed panel there, its navy ground
    # (blue above red, no channel past 90) over half its inside at least
    # (the rows printed over it take the rest), and its gold rim (0xC8A050
    # shaded; a thin line once the panel is stretched) along its top edge.
    x0, y0, x1, y1 = map(int, args[:4])
    navy = lambda p: p[2] >= p[0] + 10 and max(p) <= 90
    gold = lambda p: p[0] >= 110 and p[1] >= 80 and p[0] >= p[2] + 60
    ground = count(navy, x0 + 16, y0 + 16, x1 - 16, y1 - 16)
    rim = count(gold, x0 + 12, y0 - 2, x1 - 12, y0 + 6)
    print(f"panel {x0},{y0}-{x1},{y1}: {ground} ground points inside, {rim} rim points")
    assert ground >= (x1 - x0 - 32) * (y1 - y0 - 32) // 2, "no panel ground"
    assert rim >= (x1 - x0 - 24) // 2, "no panel rim"
    sys.exit(0)

if check == "manual" and args[0] == "index":
    # Nine index bars at (256, 42 + 44k) - (512, 78 + 44k), each in its
    # page's dark colour with its label; the first label lit pale yellow
    # (0xFFFFA0), the others grey. Above them the heading (pale, 0xF0E0B0)
    # is centred over them, at x 384.
    heading = [x for y in range(14, 34) for x in range(0, 640) if near(pixel(x, y), (0xF0, 0xE0, 0xB0), 40)]
    centre = (min(heading) + max(heading)) / 2 if heading else -1
    print(f"heading: {len(heading)} points centred at x {centre:.0f}")
    assert len(heading) >= 60, "no heading"
    assert abs(centre - 384) <= 4, "the heading is not over the index"
    for k in range(9):
        y0 = 42 + 44 * k
        bar = count(lambda p: max(p) >= 16, 256, y0 + 2, 512, y0 + 34)
        label = count(lit, 256, y0, 512, y0 + 36)
        lamp = count(lambda p: near(p, (255, 255, 160), 24), 256, y0, 512, y0 + 36)
        print(f"bar {k + 1}: {bar} bar, {label} label, {lamp} yellow points")
        assert bar >= 256 * 32 * 9 // 10, f"no index bar {k + 1}"
        assert label >= 60, f"no label on bar {k + 1}"
        assert (lamp >= 60) == (k == 0), f"bar {k + 1} is {'not ' if k == 0 else ''}lit"
    sys.exit(0)

if check == "manual":
    # Page N (1-9) over (192, 16) - (576, 464): the page's own colour (seen
    # between its text and the row of page marks), its heading in pale
    # yellow (0xFFFF80) and, along its bottom, one white square at the N-th
    # of nine places, 38 points apart.
    page = int(args[0])
    colour = [0x203060, 0x602020, 0x205020, 0x605010, 0x402060, 0x105050, 0x603010, 0x303030, 0x501040][page - 1]
    rgb = (colour >> 16, (colour >> 8) & 255, colour & 255)
    ground = count(lambda p: near(p, rgb, 12), 196, 350, 572, 392)
    heading = count(lambda p: p[0] >= 200 and p[1] >= 200 and 80 <= p[2] <= 180, 200, 28, 480, 72)
    squares = [count(white, 208 + 38 * n + 4, 400, 208 + 38 * n + 26, 422) for n in range(9)]
    print(f"page {page}: {ground} page-colour points, {heading} heading points, marks {squares}")
    assert ground >= 376 * 42 * 9 // 10, f"not page {page}'s colour"
    assert heading >= 300, "no heading"
    assert [n for n, c in enumerate(squares) if c >= 22 * 22 * 9 // 10] == [page - 1], "not the page's mark"
    sys.exit(0)


if check == "options":
    # "options WxH ITEM VOLUME": the screenshot's size; the six items in rows
    # 28 points apart from y 121, item ITEM (0-5) lit cyan (0x80FFFF), the
    # others grey-green (0x608080); the music volume (from x 380 on the
    # second row, 9 points a character) as wide as VOLUME's digits ("100%"
    # reaches past x 408, "95%" does not); and under the menu, dimmed, the
    # title's backdrop in each corner of the screen, not black (after a mode
    # change its capture once showed black with a purple block at the lower
    # right).
    assert f"{width}x{height}" == args[0], f"the screenshot is {width}x{height}, not {args[0]}"
    corners = [count(lambda p: max(p) >= 16, x, y, x + 36, y + 36)
               for x, y in ((4, 4), (600, 4), (4, 440), (600, 440))]
    print(f"backdrop points in the corners: {corners}")
    assert all(c >= 36 * 36 * 9 // 10 for c in corners), "no title backdrop in a corner"
    current = int(args[1])
    items = [(count(lambda p: near(p, (0x80, 0xFF, 0xFF), 16), 140, 119 + 28 * i, 330, 145 + 28 * i),
              count(lambda p: near(p, (0x60, 0x80, 0x80), 16), 140, 119 + 28 * i, 330, 145 + 28 * i))
             for i in range(6)]
    wide = count(lit, 409, 147, 440, 173)
    print(f"items (cyan, grey): {items}; {wide} volume points past x 408")
    assert [i for i, (c, _) in enumerate(items) if c >= 30] == [current], "not the current item lit"
    assert all(g >= 30 for i, (_, g) in enumerate(items) if i != current), "items missing"
    assert (wide > 0) == (len(args[2]) == 3), f"the music volume is not shown as {args[2]}%"
    sys.exit(0)

if check == "devices":
    # The key configuration's device page, centred on x 308: its heading in
    # white, the keyboard's setting line lit cyan, "KeyConfig ALL Reset" and
    # "Quit" below in grey-green.
    heading = count(white, 220, 78, 400, 96)
    device = count(lambda p: near(p, (0x80, 0xFF, 0xFF), 16), 140, 132, 480, 150)
    rest = count(lambda p: near(p, (0x60, 0x80, 0x80), 16), 140, 188, 480, 236)
    print(f"heading {heading}, device line {device}, other lines {rest} points")
    assert heading >= 60 and device >= 60 and rest >= 80, "no device page"
    sys.exit(0)


if check == "shots":
    # "shots none|some", in play at scale 1 with no move key held: the first
    # character (blue, 0x2F7FEF) where it starts, low in the middle of the
    # playfield, and in the column above it the light blue streaks (0x60C0FF,
    # white cores) of its shots, or none. A player lost for the moment
    # fires nothing either: it must be there.
    player = lambda p: p[2] > 200 and p[0] < 90 and 90 < p[1] < 170
    shot = lambda p: p[2] > 200 and 60 < p[0] < 200 and p[1] > 170
    body = count(player, 200, 360, 248, 464)
    streaks = count(shot, 212, 100, 236, 360)
    print(f"{body} player points; {streaks} shot points above it")
    assert body >= 20, "no player at its start"
    if args[0] == "none":
        assert streaks < 10, "shots above the player"
    else:
        assert streaks >= 60, "no shots above the player"
    sys.exit(0)


def music_rows():
    """The music room's seven rows (x 64 - 340, 20 points apart from y 99):
    each row's lit and yellow (the current row) points."""
    rows = []
    for r in range(7):
        y0 = 99 + 20 * r
        rows.append((count(lit, 64, y0, 340, y0 + 16), count(yellow, 64, y0, 340, y0 + 16)))
    print(f"rows (lit, yellow): {rows}")
    assert all(n >= 100 for n, _ in rows), "music rows missing"
    return rows


if check == "music":
    # The list with the current row yellow: "list" on the first, the first
    # track's comment below (eight lines from y 322, each of them lit);
    # "warning" on the second, not yet heard, the warning over the comment's
    # place (its first, third and sixth lines blank, the others reaching
    # past x 300); "playing" on the second, heard now: the row shows the
    # track's title instead of its number (it differs from the earlier
    # screenshot given), and its comment is back. Nothing lies right of the
    # comment's panel, which ends at x 604.
    table = music_rows()
    current = [n for n, (_, y) in enumerate(table) if y >= 60]
    wide = count(lit, 300, 320, 580, 464)
    outside = count(lit, 606, 312, 640, 472)
    # From x 106: the panel's left rim runs down to x 104.
    lines = [count(lit, 106, 322 + 18 * k, 598, 338 + 18 * k) for k in range(8)]
    print(f"current row {current}; comment lines {lines}; {wide} lit points right of x 300,"
          f" {outside} right of the panel")
    assert current == [0 if args[0] == "list" else 1], "wrong current row"
    assert outside == 0, "text right of the comment's panel"
    if args[0] == "warning":
        assert wide >= 500 and lines[0] == lines[2] == lines[5] == 0, "no warning"
        sys.exit(0)
    assert all(n >= 100 for n in lines), "no comment"
    if args[0] == "playing":
        _, _, _, before = read_png(args[1])
        changed = sum(tuple(rows[int(y * scale)][int(x * scale) * bpp:int(x * scale) * bpp + 3])
                      != tuple(before[int(y * scale)][int(x * scale) * bpp:int(x * scale) * bpp + 3])
                      for y in range(119, 135) for x in range(64, 340))
        print(f"second row: {changed} points changed")
        assert changed >= 100, "the second row still shows the track unheard"
    sys.exit(0)

if check == "records":
    # The character's name over the table; ten ranking rows 18 points apart
    # from y 179, each with its score (x 200 - 265).
    name = count(white, 280, 82, 360, 113)
    table = [(count(lit, 40, 177 + 18 * r, 580, 189 + 18 * r), count(lit, 200, 177 + 18 * r, 266, 189 + 18 * r))
             for r in range(10)]
    # Under it the three figures (x 340 - 420, 18 points apart from y 378),
    # each labelled on its left.
    foot = [(count(lit, 200, 377 + 18 * k, 332, 392 + 18 * k), count(white, 340, 377 + 18 * k, 420, 392 + 18 * k))
            for k in range(3)]
    print(f"name: {name} points; rows (lit, score): {table}; foot (label, figure): {foot}")
    assert name >= 60, "no character name"
    assert all(n >= 100 and score >= 20 for n, score in table), "ranking rows missing"
    assert all(label >= 20 and figure >= 5 for label, figure in foot), "a figure under the table or its label missing"
    sys.exit(0)

if check == "achievements":
    # A grid of ten columns (38 points apart from x 130) and rows 34 apart
    # from y 120: 24 cells drawn ("--" while not earned), the current first
    # one white on the gold cursor bar (0xE0B050 shaded; 34 x 24 round the
    # cell), the others grey (0x707070) on the panel, the rest of the last
    # row empty; below, the first achievement's title (hidden while not
    # earned) and its three hint lines.
    cells = [count(lambda p: max(p) >= 80, 130 + 38 * (n % 10), 120 + 34 * (n // 10), 158 + 38 * (n % 10),
                   150 + 34 * (n // 10)) for n in range(30)]
    whites = [count(white, 130 + 38 * (n % 10), 120 + 34 * (n // 10), 158 + 38 * (n % 10),
                    150 + 34 * (n // 10)) for n in range(24)]
    lines = [count(lit, 100, 340 + 30 * k, 540, 362 + 30 * k) for k in range(4)]
    bar = lambda p: p[0] >= 90 and p[0] >= p[2] + 40
    bars = [count(bar, 123 + 38 * (n % 10), 118 + 34 * (n // 10), 155 + 38 * (n % 10),
                  140 + 34 * (n // 10)) for n in range(24)]
    print(f"cells {cells}; white in {[n for n, c in enumerate(whites) if c]}; lines {lines};"
          f" cursor bar points by cell {bars}")
    assert all(c >= 5 for c in cells[:24]) and not any(cells[24:]), "not a grid of 24"
    assert [n for n, c in enumerate(whites) if c] == [0], "the first cell is not the current one"
    assert bars[0] >= 32 * 22 // 2 and not any(bars[1:]), "no cursor bar under the current cell alone"
    assert all(n >= 100 for n in lines), "no title and hint lines"
    sys.exit(0)

raise SystemExit(f"unknown check {check}")
