# The flows' one long-lived reader of the frame trace, and their keyboard.
# Started once per flow (lib.sh's e2e_init) as a coprocess: it follows the
# trace file, answers the flow's commands on standard input one reply line
# each, and sends keys itself through the X server's test extension, so a key
# that only has to be read once is let go as soon as a frame has read it,
# whatever the machine is doing, and no process is started per poll.
#
# Usage: tracer.py TRACE_FILE. Commands (words split on blanks; a REGEX is
# the rest of the line, Python syntax):
#   reset                 the file was emptied for a new run of the program
#   pid PID               the program, watched for its end
#   patience SECONDS      the stall cap for the commands that follow (0: the
#                         default)
#   window ID             the window keys go to (given the input focus)
#   display NAME          keys go to the X server NAME from now on ("-":
#                         none, so that a flow may end that server)
#   now                   the latest line
#   frames N              until N more frames have run
#   wait N REGEX          until a line (the latest or a later one) matches,
#                         within N frames
#   atleast N FIELD V     until a line's FIELD is V or more, within N frames
#   since_press N REGEX   as wait, from the line that read the last press
#   press KEY [FIELD]     one press: down until a frame reads it, up at once,
#                         until a frame reads it up, then one frame more; the
#                         reply tells how often FIELD changed meanwhile and
#                         its values before and after
#   hold KEY... / release KEY...   down (up) until a frame reads them so
#   up KEY...             sent up, no frame awaited
#   snap                  the snapshot key pressed; answers the first line
#                         written after the picture was taken (the state
#                         the picture shows)
#   snap_when N DELAY REGEX  waits as wait does, then DELAY frames more
#                         (while the state settles), then snap at once
#   weave on|off, fire on|off, talk on|off   the playthrough's player (below)
# Each reply is one line: STATUS, details and the latest (or the matching)
# frame line, separated by the unit separator (0x1f: empty details stay a
# field of their own in the shell's read). STATUS is ok; timeout (the frames ran out); ended
# (the program is gone); stalled (no new frame for E2E_STALL seconds,
# default 900: a cap against a hung program, far above any real run).
import ctypes
import os
import re
import sys
import threading
import time

STALL = float(os.environ.get("E2E_STALL", "900"))
POLL = 0.004

VK = {"Return": 13, "Shift_L": 16, "Escape": 27, "Home": 36,
      "Left": 37, "Up": 38, "Right": 39, "Down": 40}


def vk(key):
    if key in VK:
        return VK[key]
    if len(key) == 1 and key.isalpha():
        return ord(key.upper())
    raise ValueError(f"no key code for {key}")


def fields(line):
    """The line's values by name (names and values alternate)."""
    words = line.split()
    return {words[i]: words[i + 1] for i in range(0, len(words) - 1, 2)}


def keys_down(line):
    k = fields(line).get("keys", "-")
    return set() if k == "-" else {int(c) for c in k.split(",") if c}


class Keyboard:
    """XTEST key events on the flow's X server, one connection, one lock."""

    def __init__(self):
        self.lock = threading.Lock()
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11 = self.x11
        x11.XInitThreads()
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        # A window gone (made again in a new screen mode) is no fault here.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x11.XSetErrorHandler(self.handler)
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            raise SystemExit("tracer.py: cannot open the display")
        self.window = 0
        self.codes = {}

    def open(self, name):
        """Keys go to the X server `name` from now on; "-": to none, and
        the connection is closed (a server that ends would take this reader
        with it)."""
        with self.lock:
            if self.dpy:
                self.x11.XCloseDisplay(self.dpy)
            self.dpy = None
            self.window = 0
            self.codes = {}
            if name != "-":
                self.dpy = self.x11.XOpenDisplay(name.encode())
                if not self.dpy:
                    raise ValueError(f"cannot open the display {name}")

    def connected(self):
        if not self.dpy:
            raise ValueError("no display to send keys to")

    def code(self, key):
        if key not in self.codes:
            sym = self.x11.XStringToKeysym(key.encode())
            self.codes[key] = self.x11.XKeysymToKeycode(self.dpy, sym) if sym else 0
            if not self.codes[key]:
                raise ValueError(f"no key {key} on this keyboard")
        return self.codes[key]

    def down(self, *keys):
        with self.lock:
            self.connected()
            if self.window:
                # 2: RevertToParent; 0: CurrentTime.
                self.x11.XSetInputFocus(self.dpy, self.window, 2, 0)
            for key in keys:
                self.xtst.XTestFakeKeyEvent(self.dpy, self.code(key), 1, 0)
            self.x11.XSync(self.dpy, 0)

    def up(self, *keys):
        with self.lock:
            self.connected()
            for key in keys:
                self.xtst.XTestFakeKeyEvent(self.dpy, self.code(key), 0, 0)
            self.x11.XSync(self.dpy, 0)


class Trace:
    """The lines of the trace file as they come, read by a thread of its own."""

    def __init__(self, path, keyboard):
        self.path = path
        self.keyboard = keyboard
        self.cond = threading.Condition()
        self.lines = []
        self.file = None
        self.partial = b""
        self.last_new = time.monotonic()
        self.pid = 0
        self.patience = STALL
        self.weaver = Weaver(self, keyboard)
        threading.Thread(target=self.follow, daemon=True).start()

    def reset(self):
        with self.cond:
            if self.file:
                self.file.close()
            self.file = None
            self.partial = b""
            self.lines = []
            self.last_new = time.monotonic()

    def follow(self):
        while True:
            got = []
            with self.cond:
                if self.file is None and os.path.exists(self.path):
                    self.file = open(self.path, "rb")
                if self.file is not None:
                    data = self.file.read()
                    if data:
                        data = self.partial + data
                        *whole, self.partial = data.split(b"\n")
                        got = [w.decode("latin-1") for w in whole]
                        if got:
                            self.lines.extend(got)
                            self.last_new = time.monotonic()
                            self.cond.notify_all()
            for line in got:
                self.weaver.step(line)
            if not got:
                time.sleep(POLL)

    def latest(self):
        return self.lines[-1] if self.lines else ""

    def frame(self, line=None):
        f = fields(self.latest() if line is None else line).get("frame")
        return int(f) if f and f.isdigit() else 0

    def alive(self):
        if self.pid <= 0:
            return True
        try:
            with open(f"/proc/{self.pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False

    def until(self, test, start=None):
        """Calls test(line) on each line from index start (default: the
        latest) as it comes, until it answers a status; answers (status,
        line, its index)."""
        begun = time.monotonic()
        with self.cond:
            i = max(len(self.lines) - 1, 0) if start is None else start
            while True:
                while i < len(self.lines):
                    status = test(self.lines[i])
                    if status:
                        return status, self.lines[i], i
                    i += 1
                if not self.alive():
                    return "ended", self.latest(), -1
                if time.monotonic() - max(self.last_new, begun) > self.patience:
                    return "stalled", self.latest(), -1
                self.cond.wait(0.5)

    def mark(self):
        with self.cond:
            return len(self.lines)


class Weaver:
    """The playthrough's player: the shot held (let go while fire is off),
    sweeping left and right 66 frames each way. A held shot would move a
    dialogue on: with talk off the shot is let go while a dialogue runs;
    with talk on it is let go and pressed again after each sweep (a new
    press moves its line on), but not over a clear screen."""

    def __init__(self, trace, keyboard):
        self.trace = trace
        self.keyboard = keyboard
        self.on = False
        self.fire = True
        self.talk = False
        self.firing = False
        self.dir = None
        self.since = 0
        self.retap = None  # None, "up" (waiting for z read up), "down"

    def start(self):
        self.on, self.dir, self.retap = True, None, None

    def stop(self):
        self.on = False
        keys = [k for k in ("z", self.dir) if k]
        self.keyboard.up("z", "Left", "Right")
        self.firing, self.dir = False, None
        return keys

    def step(self, line):
        if not self.on:
            return
        f = fields(line)
        if "frame" not in f:
            return
        frame = int(f["frame"])
        down = keys_down(line)
        if self.retap == "up":
            if vk("z") not in down:
                self.keyboard.down("z")
                self.retap = "down"
            return
        if self.retap == "down":
            if vk("z") in down:
                self.retap = None
            return
        fire = self.fire and (self.talk or f.get("dialogue") != "1")
        if not fire and self.firing:
            self.keyboard.up("z")
            self.firing = False
        elif fire and not self.firing:
            self.keyboard.down("z")
            self.firing = True
        if self.dir is None or frame >= self.since + 66:
            if self.dir is not None:
                self.keyboard.up(self.dir)
            self.dir = "Right" if self.dir == "Left" else "Left"
            self.keyboard.down(self.dir)
            self.since = frame
            if self.firing and self.talk and f.get("dialogue") == "1" and f.get("clear") == "-1":
                self.keyboard.up("z")
                self.retap = "up"


def main():
    keyboard = Keyboard()
    trace = Trace(sys.argv[1], keyboard)
    out = sys.stdout

    def reply(status, detail="", line=None):
        text = trace.latest() if line is None else line
        out.write(f"{status}\x1f{detail}\x1f{text}\n")
        out.flush()

    def within(frames, regex):
        pattern = re.compile(regex)
        limit = trace.frame() + frames
        return lambda line: "ok" if pattern.search(line) else (
            "timeout" if trace.frame(line) > limit else None)

    def press(keys, want_down):
        """Sends the keys down (up) until a frame reads them so; answers
        (status, line, index of that line). A window that lost the focus has
        lost the key too: sent again every 20 seconds."""
        codes = [vk(k) for k in keys]
        sent = time.monotonic()
        (keyboard.down if want_down else keyboard.up)(*keys)
        start = trace.mark()

        def read(line):
            nonlocal sent
            held = keys_down(line)
            if all((c in held) == want_down for c in codes):
                return "ok"
            if time.monotonic() - sent > 20:
                sent = time.monotonic()
                (keyboard.down if want_down else keyboard.up)(*keys)
            return None
        return trace.until(read, start)

    def one_press(key, field=None):
        """Down until read, up at once, up until read, a frame more. Answers
        (status, detail, line, the index of the line that read it down)."""
        status, down_line, at = press([key], True)
        if status != "ok":
            return status, "", down_line, -1
        keyboard.up(key)
        last_press[0] = at
        status, up_line, up_at = press([key], False)
        if status != "ok":
            return status, "", up_line, -1
        up_frame = trace.frame(up_line)
        status, last, end = trace.until(lambda line: "ok" if trace.frame(line) > up_frame else None,
                                        up_at)
        if status != "ok":
            return status, "", last, -1
        value = lambda line: fields(line).get(field, "-") if field else "-"
        # From the last line before the key was read to the frame after it
        # was read up: each change of the field is one step.
        seen = [value(line) for line in trace.lines[max(at - 1, 0):end + 1]]
        steps = sum(a != b for a, b in zip(seen, seen[1:]))
        return "ok", f"{trace.frame(down_line)} {up_frame} {steps} {seen[0]} {seen[-1]}", last, at

    last_press = [0]

    def snap():
        """The snapshot key pressed until a picture is counted (a frame that
        read it but was not drawn, as in a fast playback, takes none)."""
        count = int(fields(trace.latest()).get("snap", "0"))
        for _ in range(10):
            status, detail, line, at = one_press("Home")
            if status != "ok":
                return status, detail, line
            # The picture was taken as that frame was shown: the next line
            # counts it.
            limit = trace.frame(trace.lines[at]) + 30

            def taken(l):
                if int(fields(l).get("snap", "0")) > count:
                    return "ok"
                return "timeout" if trace.frame(l) > limit else None
            status, line, _ = trace.until(taken, at)
            if status != "timeout":
                return status, detail, line
        return "timeout", detail, line

    for command in sys.stdin:
        words = command.split()
        if not words:
            continue
        name, args = words[0], words[1:]
        rest = command.strip().split(None, 2)
        try:
            if name == "reset":
                trace.reset()
                last_press[0] = 0
                reply("ok")
            elif name == "pid":
                trace.pid = int(args[0])
                reply("ok")
            elif name == "patience":
                trace.patience = float(args[0]) or STALL
                reply("ok")
            elif name == "window":
                keyboard.window = int(args[0], 0) if args else 0
                reply("ok")
            elif name == "display":
                keyboard.open(args[0])
                reply("ok")
            elif name == "now":
                reply("ok")
            elif name == "frames":
                target = trace.frame() + int(args[0])
                status, line, _ = trace.until(lambda l: "ok" if trace.frame(l) >= target else None)
                reply(status, "", line)
            elif name == "wait":
                status, line, _ = trace.until(within(int(args[0]), rest[2]))
                reply(status, "", line)
            elif name == "since_press":
                status, line, _ = trace.until(within(int(args[0]), rest[2]), last_press[0])
                reply(status, "", line)
            elif name == "atleast":
                limit, key, least = trace.frame() + int(args[0]), args[1], int(args[2])

                def enough(line):
                    v = fields(line).get(key, "")
                    if v.lstrip("-").isdigit() and int(v) >= least:
                        return "ok"
                    return "timeout" if trace.frame(line) > limit else None
                status, line, _ = trace.until(enough)
                reply(status, "", line)
            elif name == "press":
                reply(*one_press(args[0], args[1] if len(args) > 1 else None)[:3])
            elif name == "up":
                keyboard.up(*args)
                reply("ok")
            elif name in ("hold", "release"):
                status, line, _ = press(args, name == "hold")
                reply(status, "", line)
            elif name == "snap":
                reply(*snap())
            elif name == "snap_when":
                regex = command.strip().split(None, 3)[3]
                status, line, at = trace.until(within(int(args[0]), regex))
                if status == "ok":
                    target = trace.frame(line) + int(args[1])
                    status, line, _ = trace.until(
                        lambda l: "ok" if trace.frame(l) >= target else None, at)
                if status == "ok":
                    reply(*snap())
                else:
                    reply(status, "", line)
            elif name == "weave":
                if args[0] == "on":
                    trace.weaver.start()
                    reply("ok")
                else:
                    reply("ok", " ".join(trace.weaver.stop()))
            elif name == "fire":
                trace.weaver.fire = args[0] == "on"
                reply("ok")
            elif name == "talk":
                trace.weaver.talk = args[0] == "on"
                reply("ok")
            else:
                reply("error", f"unknown command {name}")
        except (ValueError, IndexError, re.error) as e:
            reply("error", str(e))
    if keyboard.dpy:
        keyboard.up("z", "Left", "Right")


if __name__ == "__main__":
    main()
