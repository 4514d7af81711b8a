# Reads pixels from the X server with libX11's XGetImage (plain ctypes, no
# packages beyond the tests' own) and writes them as an RGB PNG.
#   python3 xgrab.py OUT.png
#     what the screen shows, as the player sees it: the root window's pixels,
#     every mapped window on it included.
#   python3 xgrab.py WINDOW_ID OUT.png [LIKE.png]
#     a window the program does not draw itself (its log box), raised first.
#     The box is drawn after it is mapped, so it is read again (a fifth of a
#     second apart, a cap only against a hang) until its picture holds still
#     with something drawn on it, or, given LIKE, until it is LIKE's picture;
#     the last one read is written to OUT. Fails when that never comes.
import ctypes, ctypes.util, struct, sys, time, zlib


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def grab(window=None):
    """A window's pixels, or the whole screen's: (width, height, rows of RGB bytes)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit("xgrab: no X display")
    screen = window is None
    if screen:
        window = x11.XDefaultRootWindow(display)
    root = ctypes.c_ulong()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = (ctypes.c_uint() for _ in range(4))
    if not x11.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
        raise SystemExit("xgrab: no window %#x" % window)
    # Only what shows of a window can be read, and the game's own window
    # may have been raised over the box since it opened.
    if not screen:
        x11.XRaiseWindow(display, window)
        x11.XSync(display, 0)
    image = x11.XGetImage(display, window, 0, 0, w.value, h.value, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        raise SystemExit("xgrab: window %#x could not be read" % window)
    im = image.contents
    # Xvfb's 24-bit screens: 32 bits a pixel, blue in the lowest byte.
    if (im.bits_per_pixel, im.byte_order, im.red_mask, im.blue_mask) != (32, 0, 0xFF0000, 0xFF):
        raise SystemExit("xgrab: an unexpected pixel layout")
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rows = []
    for row in range(im.height):
        pixels = raw[row * im.bytes_per_line:row * im.bytes_per_line + 4 * im.width]
        line = bytearray(3 * im.width)
        line[0::3], line[1::3], line[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
        rows.append(bytes(line))
    width, height = im.width, im.height
    x11.XDestroyImage(image)
    x11.XCloseDisplay(display)
    return width, height, rows


def encode(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    body = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(body, 6)) + chunk(b"IEND", b""))


def write_png(path, width, height, rows):
    with open(path, "wb") as out:
        out.write(encode(width, height, rows))


def drawn(rows):
    """Whether anything light (text, the button) is drawn on the window."""
    return any(max(row) >= 0xC0 for row in rows)


if __name__ == "__main__":
    if len(sys.argv) == 2:
        write_png(sys.argv[1], *grab())
        raise SystemExit(0)
    if len(sys.argv) not in (3, 4):
        raise SystemExit("usage: xgrab.py OUT.png | xgrab.py WINDOW_ID OUT.png [LIKE.png]")
    window = int(sys.argv[1], 0)
    like = open(sys.argv[3], "rb").read() if len(sys.argv) == 4 else None
    last = None
    for _ in range(1500):
        width, height, rows = grab(window)
        picture = encode(width, height, rows)
        if (picture == like) if like is not None else (picture == last and drawn(rows)):
            break
        last = picture
        time.sleep(0.2)
    else:
        open(sys.argv[2], "wb").write(picture)
        raise SystemExit("xgrab: the window's picture " +
                         ("never matched " + sys.argv[3] if like is not None else "never held still"))
    open(sys.argv[2], "wb").write(picture)
