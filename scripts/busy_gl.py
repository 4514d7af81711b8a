# A GL program for busy.sh: a window on $DISPLAY redrawn as fast as it goes
# with many large blended triangles (on the software renderer: GL threads
# and X server traffic, as a desktop's other GL programs make). Runs until
# it is ended. Plain ctypes over libX11 and libGL: no packages beyond the
# ones the tests use.
import ctypes
import math
import sys

x11 = ctypes.CDLL("libX11.so.6")
gl = ctypes.CDLL("libGL.so.1")


class XVisualInfo(ctypes.Structure):
    _fields_ = [("visual", ctypes.c_void_p), ("visualid", ctypes.c_ulong), ("screen", ctypes.c_int),
                ("depth", ctypes.c_int), ("c_class", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("colormap_size", ctypes.c_int), ("bits_per_rgb", ctypes.c_int)]


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XRootWindow.restype = ctypes.c_ulong
x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCreateColormap.restype = ctypes.c_ulong
x11.XCreateColormap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int]
x11.XCreateWindow.restype = ctypes.c_ulong
x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p,
                              ctypes.c_ulong, ctypes.POINTER(XSetWindowAttributes)]
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
gl.glXChooseVisual.restype = ctypes.POINTER(XVisualInfo)
gl.glXChooseVisual.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
gl.glXCreateContext.restype = ctypes.c_void_p
gl.glXCreateContext.argtypes = [ctypes.c_void_p, ctypes.POINTER(XVisualInfo), ctypes.c_void_p, ctypes.c_int]
gl.glXMakeCurrent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
gl.glXSwapBuffers.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
for name in ("glColor4f", "glVertex2f", "glClearColor"):
    getattr(gl, name).argtypes = [ctypes.c_float] * (4 if name != "glVertex2f" else 2)

width, height = 1024, 768
dpy = x11.XOpenDisplay(None)
if not dpy:
    sys.exit("busy_gl.py: no display")
screen = x11.XDefaultScreen(dpy)
# GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE 16.
attributes = (ctypes.c_int * 5)(4, 5, 12, 16, 0)
vi = gl.glXChooseVisual(dpy, screen, attributes)
if not vi:
    sys.exit("busy_gl.py: no GL visual")
root = x11.XRootWindow(dpy, screen)
swa = XSetWindowAttributes()
swa.colormap = x11.XCreateColormap(dpy, root, vi.contents.visual, 0)
# CWBorderPixel | CWColormap.
win = x11.XCreateWindow(dpy, root, 0, 0, width, height, 0, vi.contents.depth, 1, vi.contents.visual,
                        (1 << 3) | (1 << 13), ctypes.byref(swa))
x11.XMapWindow(dpy, win)
ctx = gl.glXCreateContext(dpy, vi, None, 1)
if not ctx or not gl.glXMakeCurrent(dpy, win, ctx):
    sys.exit("busy_gl.py: no GL context")
GL_BLEND, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA = 0x0BE2, 0x0302, 0x0303
GL_COLOR_BUFFER_BIT, GL_TRIANGLES = 0x4000, 0x0004
gl.glEnable(GL_BLEND)
gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)
frame = 0
while True:
    gl.glClearColor(0.1, 0.1, 0.2, 1.0)
    gl.glClear(GL_COLOR_BUFFER_BIT)
    gl.glBegin(GL_TRIANGLES)
    for i in range(300):
        a = frame * 0.02 + i * 0.37
        gl.glColor4f(0.5 + 0.5 * math.sin(a), 0.5 + 0.5 * math.cos(a * 1.3), 0.5, 0.3)
        gl.glVertex2f(math.sin(a), math.cos(a))
        gl.glVertex2f(math.sin(a + 2.1), math.cos(a * 0.7 + 2.1))
        gl.glVertex2f(math.sin(a * 1.1 + 4.2), math.cos(a + 4.2))
    gl.glEnd()
    gl.glXSwapBuffers(dpy, win)
    frame += 1
