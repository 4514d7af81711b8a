# Reads an 8-bit RGB or RGBA PNG (no palette, no interlace) and checks a
# screenshot of the program: by default the title screen (640x480, the main
# menu's items drawn, the loading mark gone and the frame-rate corner left
# empty, as the title hides the frame rate); with "game", at either render
# scale, that the demo enemies, their bullets, the player and its shots are
# drawn at that scale on the playfield, the side panel (frame, icon rows,
# score) right of it, and the loading logo has gone; the other checks are
# named where they are made.
import sys

from pngread import read_png

width, height, bpp, rows = read_png(sys.argv[1])
pixel = lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
scale = width / 640
assert height * 4 == width * 3 and scale in (1, 1.5, 2), f"size {width}x{height}"
# Logical screen coordinates to the screenshot's.
at = lambda v: int(v * scale)
background = pixel(0, 0)
# The playfield's frame beside the panel, (32, 16) - (416, 464), and the
# stage background's fog colour (0xB4AABE) and ground colours (0x506448,
# 0x786446, each cell darkened a little).
field = lambda x, y: at(32) <= x < at(416) and at(16) <= y < at(464)
near = lambda p, q, d: all(abs(a - b) <= d for a, b in zip(p, q))
fog = (0xB4, 0xAA, 0xBE)
ground = lambda p: 0x30 <= p[0] <= 0x80 and 0x48 <= p[1] <= 0x68 and 0x30 <= p[2] <= 0x4C
# The laser enemy's lasers: line lasers yellow, infinite ones cyan, curve
# ones magenta. They are drawn additively over the ground, so a laser pixel
# is two channels near full and the third well below them.
def lasers_seen():
    def dominant(a, b, c):
        return lambda p: min(p[a], p[b]) >= 200 and p[c] <= min(p[a], p[b]) - 60
    lasers = {"line": dominant(0, 1, 2), "infinite": dominant(1, 2, 0), "curve": dominant(0, 2, 1)}
    return [name for name, seen in lasers.items()
            if sum(seen(pixel(x, y)) for y in range(at(16), at(464), 2)
                   for x in range(at(32), at(416), 2)) >= 10]
# The laser enemy at (224, 64) carries a ring spark of radius 32: its rings
# are added over whatever lies below, and all of them carry full or nearly
# full red, which saturates the red of most directions around it (bullets
# may cover some). Each of 24 sectors of the band 26 to 38 pixels out counts
# when it holds a lit pixel.
def report_ring_spark():
    import math
    sectors = set()
    for y in range(at(64 - 38), at(64 + 39)):
        for x in range(at(224 - 38), at(224 + 39)):
            dx, dy = x / scale - 224, y / scale - 64
            if 26 <= math.hypot(dx, dy) <= 38 and pixel(x, y)[0] >= 0xF0:
                sectors.add(int((math.atan2(dy, dx) + math.pi) / (2 * math.pi) * 24) % 24)
    lit = len(sectors)
    print(f"ring spark: {lit} of 24 directions lit")
    if lit >= 18:
        print("ring spark seen")
if len(sys.argv) > 2 and sys.argv[2] == "lasers":
    # The laser kinds on the playfield (and the laser enemy's ring spark);
    # with kinds named, each must be seen.
    seen = lasers_seen()
    print("lasers seen: " + " ".join(seen))
    report_ring_spark()
    missing = [kind for kind in sys.argv[3:] if kind not in seen]
    assert not missing, "no " + " ".join(missing) + " laser"
    sys.exit(0)
if len(sys.argv) > 3 and sys.argv[2] == "moved":
    # Compared with the earlier screenshot, ground pixels in the lower half
    # of the field, where no sprite covers them in either, have changed.
    earlier = __import__("subprocess").run([sys.executable, sys.argv[0], sys.argv[3], "dump"],
                                            capture_output=True, check=True).stdout
    before = [tuple(earlier[i:i + 3]) for i in range(0, len(earlier), 3)]
    same = changed = 0
    for y in range(at(240), at(464)):
        for x in range(at(32), at(416)):
            p, q = pixel(x, y), before[y * width + x]
            if not (ground(p) and ground(q)):
                continue
            same += p == q
            changed += p != q
    assert same + changed >= 2000 * scale * scale, f"little ground to compare ({same + changed})"
    assert changed >= (same + changed) // 5, f"the ground did not move ({changed} of {same + changed} changed)"
    print(f"later screenshot: {changed} of {same + changed} ground pixels changed")
    sys.exit(0)
if len(sys.argv) > 3 and sys.argv[2] == "scored":
    # The panel's score (right-aligned at (620, 64)) differs from the earlier screenshot's.
    earlier = __import__("subprocess").run([sys.executable, sys.argv[0], sys.argv[3], "dump"],
                                            capture_output=True, check=True).stdout
    changed = sum(pixel(x, y) != tuple(earlier[(y * width + x) * 3:(y * width + x) * 3 + 3])
                  for y in range(at(58), at(80)) for x in range(at(470), at(624)))
    print(f"panel score: {changed} pixels changed")
    assert changed >= 10 * scale * scale, "the score did not change"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "clear":
    # The result backdrop (0x28285A over the playfield) with the texts on it.
    backdrop = lambda p: p[2] >= p[0] + 30 and p[0] < 90 and p[1] < 90
    dark = sum(backdrop(pixel(x, y)) for y in range(at(190), at(330), 2) for x in range(at(100), at(348), 2))
    text = sum(min(pixel(x, y)) >= 200 for y in range(at(195), at(335)) for x in range(at(100), at(348)))
    print(f"clear screen: {dark} backdrop samples, {text} text pixels")
    assert dark >= 2000 * scale * scale, f"no result backdrop ({dark})"
    assert text >= 300 * scale * scale, f"no result texts ({text})"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "darkened":
    # The in-game menus' backdrop: the frozen playfield darkened with a
    # random amount per pixel, so neighbours differ everywhere in the frame
    # (shown at the backdrop's shade over its flat veil, some 4 to 18 a
    # pixel, the dark ground's least), where the live frame's fog and
    # ground are smooth (0 to 1). Every block of 32 x 32 logical units of
    # the field shows that grain, but for the stone gauge panel's, drawn
    # over it at the lower left, and the pause menu's panel's.
    flat = []
    for by in range(16, 464 - 31, 32):
        for bx in range(32, 416 - 31, 32):
            if by >= 430 and bx < 110:
                continue
            # Nor under the pause menu's panel, (74, 82) - (374, 342).
            if 64 <= bx < 374 and 64 <= by < 342:
                continue
            diffs = [sum(abs(a - b) for a, b in zip(pixel(x, y), pixel(x + 1, y)))
                     for y in range(at(by), at(by + 32), 2) for x in range(at(bx), at(bx + 32) - 1, 2)]
            if sum(diffs) / len(diffs) < 2.5:
                flat.append((bx, by))
    print(f"darkened playfield: {len(flat)} of 165 blocks without the grain")
    assert not flat, f"the playfield is not darkened at {flat[:6]}"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "ranking":
    # The in-game ranking's name entry on the lists' panel ((40, 56) -
    # (408, 462)), the menu's gone (no rim along its top at y 82): the place
    # being named yellow among the ten rows from (48, 94), 15 points apart,
    # and the character grid from (108, 320) with its first entry, 'A',
    # yellow (a name not typed yet).
    yellow = lambda p: p[0] >= 200 and p[1] >= 200 and p[2] <= 120
    gold = lambda p: p[0] >= 150 and p[1] >= 110 and p[0] >= p[2] + 80
    rim = sum(gold(pixel(x, y)) for y in range(at(79), at(88)) for x in range(at(90), at(358)))
    rows_lit = sum(yellow(pixel(x, y)) for y in range(at(94), at(244)) for x in range(at(48), at(400)))
    first = sum(yellow(pixel(x, y)) for y in range(at(318), at(336)) for x in range(at(106), at(120)))
    print(f"ranking: {rows_lit} yellow row points, {first} on the grid's first entry, {rim} menu rim points")
    assert rim < 130 * scale, "the menu's panel is up"
    assert rows_lit >= 150 * scale * scale and first >= 15 * scale * scale, "no ranking name entry"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] in ("paused", "gameover"):
    # The pause menu on its framed panel ((74, 82) - (374, 342)): the navy
    # ground down its left side inside the rim, the rim along its top.
    navy = lambda p: p[2] >= p[0] + 10 and max(p) <= 90
    gold = lambda p: p[0] >= 150 and p[1] >= 110 and p[0] >= p[2] + 80
    ground = sum(navy(pixel(x, y)) for y in range(at(100), at(320)) for x in range(at(90), at(102)))
    rim = sum(gold(pixel(x, y)) for y in range(at(79), at(88)) for x in range(at(90), at(358)))
    print(f"pause menu: {ground} panel ground, {rim} rim pixels")
    assert ground >= 220 * 12 * scale * scale * 6 // 10, "no panel behind the pause menu"
    assert rim >= 130 * scale, "no rim on the pause menu's panel"
    if sys.argv[2] == "gameover":
        # "gameover N": the game-over menu's six items, 25 points apart from
        # y 160, item N (0 Continue, 1 return to the title) the yellow one.
        yellow = lambda p: p[0] >= 200 and p[1] >= 200 and p[2] <= 120
        lit = [sum(yellow(pixel(x, y)) for y in range(at(160 + 25 * k), at(185 + 25 * k))
                   for x in range(at(80), at(370))) for k in range(6)]
        print(f"game-over items, yellow points: {lit}")
        want = int(sys.argv[3])
        assert lit[want] >= 400 * scale * scale, f"item {want} is not the current one"
        assert all(n < 40 * scale * scale for k, n in enumerate(lit) if k != want), "another item lit"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "dump":
    sys.stdout.buffer.write(b"".join(bytes(rows[y][x * bpp:x * bpp + 3]) for y in range(height) for x in range(width)))
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "balloon":
    # The speech balloon in the lower half of the playfield: its box is the
    # rows with a long run of its pale grey pixels (the portrait's head is
    # narrower and warmer) and, across them, the columns mostly pale. The
    # line's ink (near-black pixels: the ground and the portrait are
    # lighter) lies inside the box, none of it beside the box over the
    # portrait or the ground.
    pale = lambda p: min(p) >= 215 and max(p) - min(p) <= 14
    ink = lambda p: max(p) < 48
    xs = range(at(32), at(416))
    box_rows = [y for y in range(at(240), at(440)) if sum(pale(pixel(x, y)) for x in xs) >= at(100)]
    assert box_rows, "no speech balloon drawn"
    y0, y1 = box_rows[0], box_rows[-1] + 1
    box_cols = [x for x in xs if sum(pale(pixel(x, y)) for y in range(y0, y1)) * 10 >= (y1 - y0) * 6]
    x0, x1 = box_cols[0], box_cols[-1] + 1
    inside = sum(ink(pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1))
    beside = sum(ink(pixel(x, y)) for y in range(y0, y1) for x in xs if not x0 <= x < x1)
    print(f"balloon: box ({x0}, {y0}) - ({x1}, {y1}), line ink {inside} inside, {beside} beside it")
    assert y1 - y0 >= at(24) and x1 - x0 >= at(100), "the balloon's box is too small"
    assert inside >= 80 * scale * scale, "no line in the balloon"
    assert beside * 10 <= inside, "the line runs out of its balloon"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "clock":
    # The boss time's gold digits at the top middle of the playfield; none
    # left of it, where a digit without a place of its own would sit.
    gold = lambda p: p[0] >= 200 and 130 <= p[1] <= 235 and p[2] <= 110
    count = lambda x0, y0, x1, y1: sum(gold(pixel(x, y)) for y in range(at(y0), at(y1)) for x in range(at(x0), at(x1)))
    digits, astray = count(190, 20, 260, 52), count(0, 0, 32, 60)
    print(f"clock: {digits} gold pixels at the playfield's top, {astray} left of it")
    assert digits >= 40 * scale * scale and astray == 0, "no boss time at the playfield's top"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "card":
    # Near-white pixels: the card's name and bonus along the playfield's top.
    white = lambda p: min(p) >= 225
    x0, y0, x1, y1, need = 150, 30, 416, 72, 150
    count = sum(white(pixel(x, y)) for y in range(at(y0), at(y1)) for x in range(at(x0), at(x1)))
    print(f"{sys.argv[2]}: {count} near-white pixels")
    assert count >= need * scale * scale, f"no {sys.argv[2]} drawn ({count} near-white pixels)"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] in ("difficulty", "character", "stones"):
    # The start screens: each its pale gold header at the top middle; the
    # difficulty rows and the two pilots, the chosen one (Hard and the second
    # pilot unless named: easy, normal, hard, lunatic; first, second) under a
    # cursor bar of its colour; the stone pyramid.
    gold = lambda p: p[0] >= 200 and p[1] >= 190 and 120 <= p[2] <= 210
    header = sum(gold(pixel(x, y)) for y in range(at(14), at(36)) for x in range(at(200), at(440)))
    print(f"{sys.argv[2]}: {header} header pixels")
    assert header >= 150, f"no {sys.argv[2]} header"
    coloured = lambda p: max(p) >= 50 and max(p) - min(p) >= 30
    def colours(x0, y0, x1, y1):
        return sum(coloured(pixel(x, y)) for y in range(at(y0), at(y1)) for x in range(at(x0), at(x1)))
    if sys.argv[2] == "difficulty":
        ranks = ["easy", "normal", "hard", "lunatic"]
        want = ranks.index(sys.argv[3] if len(sys.argv) > 3 else "hard")
        rows = [colours(190, 158 + 56 * d, 450, 194 + 56 * d) for d in range(4)]
        print(f"difficulty rows: {rows} coloured pixels")
        others = max(n for d, n in enumerate(rows) if d != want)
        assert rows[want] >= 5000 and rows[want] >= 3 * others, f"the cursor bar is not on {ranks[want]}"
    if sys.argv[2] == "character":
        # The bar's edges beside each portrait.
        want = ["first", "second"].index(sys.argv[3] if len(sys.argv) > 3 else "second")
        edges = [colours(x - 74, 150, x - 62, 322) + colours(x + 62, 150, x + 74, 322) for x in (224, 416)]
        print(f"pilot columns: {edges} coloured pixels on the bar's edges")
        assert edges[want] >= 1000 and edges[want] >= 4 * edges[1 - want], \
            f"the cursor bar is not on the {['first', 'second'][want]} pilot"
    if sys.argv[2] == "stones":
        # The pyramid at (450, 240) in the main stone's colour.
        faces = colours(380, 170, 520, 310)
        print(f"stone pyramid: {faces} coloured pixels")
        assert faces >= 3000, "no stone pyramid"
    if sys.argv[2] == "stones" and len(sys.argv) > 3:
        # The main stone's name under the pyramid's top corner, in the
        # stone's text colour: "pink" (0xFF8080), "red" (0xFF4040) or "blue"
        # (0xC0C0FF); with
        # "gem" after it, the gem on that corner in the stone's colour too
        # (a corner's gem takes the stone it is given in the menu; on
        # opening, the pyramid colours them by the stones' levels).
        area = [pixel(x, y) for y in range(at(99), at(124)) for x in range(at(410), at(500))]
        red = sum(p[0] >= 2 * p[1] + 20 and abs(p[1] - p[2]) <= 4 for p in area)
        pink = sum(p[0] >= p[1] + 80 and abs(p[1] - p[2]) <= 8 for p in area)
        blue = sum(p[2] >= p[0] + 15 and abs(p[0] - p[1]) <= 4 for p in area)
        print(f"main stone name: {red} red, {pink} pink, {blue} blue pixels")
        want, other = {"red": (red, blue), "pink": (pink, blue), "blue": (blue, red)}[sys.argv[3]]
        assert want >= 20 and other == 0, f"the main stone's name is not {sys.argv[3]}"
        if len(sys.argv) < 5 or sys.argv[4] != "gem":
            sys.exit(0)
        gem = [pixel(x, y) for y in range(at(68), at(92)) for x in range(at(438), at(462))]
        tint = (lambda p: p[2] >= p[0] + 40) if sys.argv[3] == "blue" else (lambda p: p[0] >= p[2] + 40)
        print(f"main stone gem: {sum(map(tint, gem))} {sys.argv[3]} pixels")
        assert sum(map(tint, gem)) >= 60, f"no {sys.argv[3]} gem on the pyramid's top corner"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "stonecard":
    # The main position's description: its pale card at (32, 194) - (224,
    # 354), the name and two lines on it, none running past its right edge
    # (black lines there would lie, nearly unseen, on the dark backdrop:
    # darker pixels than the backdrop beside the card).
    pale = lambda p: min(p) >= 170 and max(p) - min(p) <= 40
    card = sum(pale(pixel(x, y)) for y in range(at(200), at(290)) for x in range(at(40), at(216)))
    ink = sum(max(pixel(x, y)) <= 6 for y in range(at(290), at(345)) for x in range(at(226), at(256)))
    print(f"stone card: {card} pale pixels, {ink} ink pixels right of it")
    assert card >= 12000 * scale * scale, "no description card"
    assert ink == 0, "the card's lines run past its right edge"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "stonesloading":
    # A game started from the stone screen: the loading mark's words, white,
    # at (404, 382) - (556, 402), a stone at its left, and nothing of the
    # pyramid (its red gems and faces, the gems' dark halos) there.
    mark = [pixel(x, y) for y in range(at(382), at(402)) for x in range(at(404), at(556))]
    words = sum(min(p) >= 150 for p in mark)
    reddish = sum(p[0] >= p[2] + 30 and p[0] >= 60 for p in mark)
    print(f"loading mark: {words} white pixels, {reddish} of the pyramid's")
    assert words >= 500 * scale * scale, "no loading mark, or a small one"
    assert reddish == 0, "the pyramid lies over the loading mark"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "stonelist":
    # The main stone's list open over the screen: its window centred on
    # (272, 256), its eight rows 24 pixels apart from y 66 with their names
    # lit from x 32, the gold bar on the second row (the stone the flow's
    # settings choose).
    bar = lambda p: p[0] >= 130 and p[1] >= 100 and p[0] - p[2] >= 60
    gold = sum(bar(pixel(x, y)) for y in range(at(84), at(102)) for x in range(at(60), at(400)))
    rows = [sum(max(pixel(x, y)) >= 150 for y in range(at(66 + 24 * k), at(82 + 24 * k))
                for x in range(at(32), at(150))) for k in range(8)]
    print(f"stone list: {gold} bar pixels on the second row; lit name pixels by row {rows}")
    assert gold >= 1500, "no cursor bar on the stone list's second row"
    assert all(n >= 20 for n in rows), "stone names missing from the list"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "replays":
    # The replay list, empty: 25 rows of dashes, 15 pixels apart from y 79,
    # the current first one yellow (0xFFFF00), the others grey (0x808080).
    text = lambda p, lo: abs(p[0] - p[1]) <= 8 and abs(p[1] - p[2]) <= 8 and p[0] >= lo
    yellow = lambda p: p[0] >= 120 and abs(p[0] - p[1]) <= 8 and p[2] <= p[0] // 3
    counts = []
    for k in range(25):
        band = [pixel(x, y) for y in range(79 + 15 * k, 93 + 15 * k) for x in range(30, 590)]
        counts.append(sum(yellow(p) for p in band) if k == 0 else sum(text(p, 60) for p in band))
    print(f"replay list rows: {counts}")
    assert all(n >= 150 for n in counts), f"replay rows missing: {counts}"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "second":
    # Play with the second character: its amber body (0xE8A020) low on the
    # playfield, and the stone gauge panel's bars at the playfield's lower
    # left in the main stone's text colour (blue, 0xC0C0FF), lit or shaded.
    amber = sum(near(pixel(x, y), (0xE8, 0xA0, 0x20), 12) for y in range(at(300), at(464)) for x in range(at(32), at(416)))
    bar = lambda p: p[2] >= 0x70 and abs(p[0] - p[1]) <= 8 and abs(p[0] * 0xFF - p[2] * 0xC0) <= 8 * p[2]
    gauge = sum(bar(pixel(x, y)) for y in range(at(430), at(464)) for x in range(at(32), at(110)))
    print(f"second character: {amber} amber pixels; gauge panel: {gauge} bar pixels")
    assert amber >= 40, "no second character on the playfield"
    assert gauge >= 300, "no gauge panel"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "game":
    # The demo enemies are red (0xE05070), their bullets green (0x00FF00
    # rims), the first character blue (0x2F7FEF). The playfield is drawn
    # in its frame: what it draws stays inside it. The player starts in the
    # middle of its bottom quarter.
    enemy = lambda p: p[0] > 160 and p[1] < 130 and 50 < p[2] < 160 and p[0] > p[2] + 60
    # Bullets by their rims: green, deep blue or red (the stage's waves
    # use more colours; these three come early and often).
    bullet = lambda p: ((p[1] > 180 and p[0] < 100 and p[2] < 100)
                        or (p[2] > 200 and p[0] < 60 and p[1] < 80)
                        or (p[0] > 200 and p[1] < 60 and p[2] < 50))
    player = lambda p: p[2] > 200 and p[0] < 90 and 90 < p[1] < 170
    # The player's shots are light blue streaks (0x60C0FF) with white cores.
    shot = lambda p: p[2] > 200 and 60 < p[0] < 200 and p[1] > 170
    # The loading logo at (192, 136) - (448, 264): a blue-green stone
    # (0x1FA89A, its facets lighter and darker) over gold lettering.
    stone = lambda p: p[1] > p[0] + 60 and p[2] > p[0] + 50 and abs(p[1] - p[2]) < 48
    gold = lambda p: p[0] > 150 and p[0] > p[1] + 10 and p[1] > p[2] + 40
    # Only its part over the playfield: the panel's frame right of x 416 has
    # the lettering's tone.
    logos = sum(stone(pixel(x, y)) or gold(pixel(x, y))
                for y in range(at(136), at(264)) for x in range(at(192), at(416)))
    # The side panel right of the playfield draws its own colours, a boss's
    # position marker rides the screen's bottom edge under the field and,
    # during a spell card, its two indicators sit on the frame above the
    # field's top corners.
    panel = lambda x, y: x >= at(420) or ((y >= at(464) or y < at(16)) and at(32) <= x < at(416))
    red, green, blue, stray, shots = 0, 0, [], [], 0
    for y in range(height):
        for x in range(width):
            p = pixel(x, y)
            kind = enemy(p) + 2 * bullet(p) + 4 * player(p)
            if (kind or near(p, fog, 24) or ground(p)) and not field(x, y) and not panel(x, y):
                stray.append((x, y))
            red += kind == 1
            green += kind == 2
            if kind == 4 and y > at(300):
                blue.append((x, y))
            if not kind and shot(p) and at(116) <= x <= at(524) and at(4) <= y < at(340):
                shots += 1
    area = scale * scale
    assert not stray, f"{len(stray)} pixels drawn off the playfield, the first at {stray[0]}"
    # The background fills the frame: ground near the camera (the lowest
    # rows, below the fog), fog far off (the top rows). The median colour of
    # the rows, so bullets and lasers crossing them do not count.
    def mean(y0, y1):
        ps = [pixel(x, y) for y in range(at(y0), at(y1)) for x in range(at(40), at(408), 2)]
        return tuple(sorted(p[i] for p in ps)[len(ps) // 2] for i in range(3))
    top, bottom = mean(18, 40), mean(440, 462)
    assert near(top, fog, 40), f"no fog at the top of the field (median colour {top})"
    assert not near(bottom, fog, 40), f"no ground near the camera (median colour {bottom})"
    grounds = sum(ground(pixel(x, y)) for y in range(at(400), at(464)) for x in range(at(32), at(416)))
    assert grounds >= 2000 * area, f"no ground at the bottom of the field ({grounds} pixels)"
    # Lasers and items crossing where the logo was share some of its
    # colours; the logo itself shows some 4600 such points.
    assert logos < 1500 * area, f"the loading logo still covers the playfield ({logos} pixels)"
    # The stage's start hides the loading mark (its white words) the title
    # showed; the panel's frame and the stone gauge lie there now.
    paper = (0xD9, 0xC4, 0x8D)  # the panel frame's tone
    mark = sum(near(pixel(x, y), (255, 255, 255), 16)
               for y in range(at(384), at(408)) for x in range(at(472), at(496)))
    assert mark == 0, f"the loading mark stays over play ({mark} pixels)"
    assert red >= 30 * area, f"no enemies on the playfield ({red} enemy pixels)"
    assert green >= 100 * area, f"no bullets on the playfield ({green} bullet pixels)"
    # The lasers come and go (and the player's deaths cut them): the kinds
    # seen are reported, and the caller asks for each in one of its
    # screenshots.
    print("lasers seen: " + " ".join(lasers_seen()))
    report_ring_spark()
    # Volleys aimed at the player may cover most of it.
    assert len(blue) >= 10 * area, f"no player on the playfield ({len(blue)} player pixels)"
    assert shots >= 40 * area, f"no shots above the player ({shots} shot pixels)"
    cx = sum(x for x, _ in blue) / len(blue) / scale
    cy = sum(y for _, y in blue) / len(blue) / scale
    assert cy > 352, f"the player is not low on the playfield (its centre at y {cy:.0f})"
    # "game anywhere": a player that weaves may be on either side.
    assert cx < 200 or "anywhere" in sys.argv[3:], f"the player did not move left (its centre at x {cx:.0f})"
    # The panel: its pale yellow frame, the pink life icons and the light
    # blue bomb icons in their rows (a spent one dark grey: a player who
    # died on the way has fewer full ones), the score's dark blue digits.
    frame = sum(near(pixel(x, y), paper, 24) for y in range(at(20), at(460), 2)
                for x in range(at(420), at(636), 2))
    spent = lambda p: max(p) < 110 and max(p) - min(p) < 24
    lives = sum((p[0] > 180 and 110 < p[1] < 180 and p[2] > 150) or spent(p)
                for p in (pixel(x, y) for y in range(at(90), at(110)) for x in range(at(420), at(636))))
    bombs = sum((p[0] < 160 and p[1] > 170 and p[2] > 190) or spent(p)
                for p in (pixel(x, y) for y in range(at(130), at(150)) for x in range(at(420), at(636))))
    digits = sum(p[2] > p[0] + 50 and p[0] < 80
                 for p in (pixel(x, y) for y in range(at(58), at(80)) for x in range(at(470), at(624))))
    print(f"panel: {frame} frame samples, {lives} life and {bombs} bomb icon pixels,"
          f" {digits} score pixels")
    assert frame >= 8000 * area, f"no panel frame right of the playfield ({frame})"
    assert lives >= 40 * area and bombs >= 40 * area, f"no icon rows ({lives}, {bombs})"
    assert digits >= 30 * area, f"no score on the panel ({digits})"
    print(f"game screenshot at scale {scale:g}: {red} enemy, {green} bullet,"
          f" {len(blue)} player, {shots} shot pixels; the player at ({cx:.0f}, {cy:.0f})")
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "backdrop":
    # The title's backdrop covers the whole picture at any scale: next to no
    # near-black pixel (the logo's and menu's outlines are a few), and each
    # corner lit (a band laid out for another place left a side black).
    black = sum(max(pixel(x, y)) < 12 for y in range(0, height, 2) for x in range(0, width, 2))
    share = black / ((height + 1) // 2 * ((width + 1) // 2))
    corner = lambda x0, y0: sum(pixel(at(x0) + dx, at(y0) + dy)[0]
                                for dx in range(8) for dy in range(8)) / 64
    corners = [corner(x, y) for x, y in ((4, 30), (628, 30), (4, 460), (628, 460))]
    print(f"title backdrop: {share:.1%} near black; corners' red " +
          ", ".join(f"{c:.0f}" for c in corners))
    assert share < 0.02, f"{share:.1%} of the title is black"
    assert min(corners) >= 20, "a corner of the title is black"
    sys.exit(0)
# The title's background: a dark gradient (red 0x48 at the top to 0x30 at
# the bottom) under the wave backdrop, which tints it to 0xD0 / 0xFF of
# itself where the wave is not. A band at the left edge shows nothing else.
band = lambda y: sum(pixel(x, y)[0] for x in range(0, 12)) / 12
tinted = lambda y: (0x48 + (0x30 - 0x48) * (y / 479)) * 0xD0 / 0xFF
if len(sys.argv) > 2 and sys.argv[2] == "wave":
    # The wave crosses the band: rows lit or shaded away from the tint.
    waved = sum(abs(band(y) - tinted(y)) > 6 for y in range(120, 470, 2))
    print(f"title wave: {waved} of 175 rows of the left band off the tint")
    assert waved >= 20, f"no wave on the title's background ({waved} rows)"
    sys.exit(0)
if len(sys.argv) > 2 and sys.argv[2] == "dimmed":
    # A sub-screen's dimming over the background: darker than the
    # background can be, but not black.
    mean = sum(band(y) for y in range(120, 470, 2)) / 175
    print(f"dimmed title: mean red {mean:.1f} in the left band")
    assert 4 <= mean <= 28, f"the title's background is not dimmed (mean red {mean:.1f})"
    sys.exit(0)
assert scale == 1, f"title at {width}x{height}"
# The menu's items are teal (the current one light), centred on x 186 from y 230.
teal = lambda p: p[1] >= p[0] + 24 and p[2] >= p[0] + 24
menu = sum(teal(pixel(x, y)) for y in range(226, 450) for x in range(110, 262))
assert menu >= 300, f"no main menu ({menu} menu pixels)"
# The loading mark and the frame rate would be bright over the dark background.
bright = lambda p: max(p) > 0x70
mark = sum(bright(pixel(x, y)) for y in range(384, 408) for x in range(472, 496))
assert mark == 0, f"the loading mark is still drawn ({mark} pixels)"
corner = sum(bright(pixel(x, y)) for y in range(466, 480) for x in range(584, 640))
assert corner == 0, f"{corner} pixels drawn where the frame rate would be"
print(f"title screenshot: {menu} menu pixels")
