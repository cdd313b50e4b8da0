// Times a program or a key press to the pixels it changes on an X server.
//
//   pixelwatch launch [options] -- command [arguments]
//       Starts the command and watches the whole screen until it has been
//       still for --settle-ms (changes of a caret alone do not count) or
//       --timeout-s has passed. Prints, in seconds from the start:
//         first_change   the first changed pixel (a window, even a blank one)
//         first_frame    the first look that is more than one flat colour
//         last_change    the last change larger than a caret: painted content
//         longest_blank  the longest time the changed part was one flat colour
//       and pid, the command's process (left running; the caller ends it).
//   pixelwatch keys [options] keysym...
//       Presses each key (through XTest) and times it to the first change of
//       the screen wider than a caret. Prints each time and the median and
//       the 90th percentile in milliseconds.
//   pixelwatch settle [options] keysym
//       Presses the key and watches the screen until it has been still for
//       --settle-ms. Prints first_change and last_change in seconds.
//   pixelwatch probe [options] X Y
//       The repaint probe: every --gap-ms it puts a small window of a colour
//       no program shows over the spot X,Y, takes it away and times until
//       the window below has painted the spot again (a program whose
//       user-interface thread is busy leaves it as it was). Runs until it is
//       ended (SIGTERM or SIGINT), then prints the longest time in
//       milliseconds, the median and the number of probes; a probe still
//       waiting counts with the time it has waited.
//   pixelwatch hold
//       Stays connected to the X server until it is ended: the lasting client
//       a desktop has, without which the server resets whenever its last
//       client leaves (and each program then starts on a fresh server).
//
// A key is a keysym, with modifiers before it joined by "+" (ctrl+End,
// ctrl+s, shift+ctrl+Home), or "click": a click of the first mouse button
// where the pointer is, after which the pointer leaves for the screen's
// bottom right corner (so that no hover or tool tip changes the screen later).
//
// Options: --settle-ms N (1500), --timeout-s N (120), --gap-ms N (120, keys),
// --until-still 1 (settle: also ends once nothing at all has changed for
// --settle-ms), --then-key K --then-ms N (settle: K pressed N ms after the
// first key; times stay counted from the first), --ignore X,Y (the watches
// leave out the probe's square at X,Y), --region X0,Y0,X1,Y1 (the watches
// look only inside this box, a program's text area: a scroll bar's thumb
// moving as it counts rows in idle time, or a side panel refreshed, is not
// the key showing), --busy X,Y (settle: the probe runs at X,Y; while its
// square has waited there unpainted for 200 ms the window is busy, and a
// screen that is still then does not end the watch: a program that froze
// after a first change is not done).
//
// The screen is read whole with MIT-SHM some hundred times a second; the
// same reading serves both programs of a comparison, so its cost falls on
// both alike. Built by bench/e2e/run.sh; no part of the program or its tests.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct ScreenReader {
    Display *display = nullptr;
    Window root = 0;
    int width = 0, height = 0;
    XImage *image = nullptr;
    XShmSegmentInfo shm{};

    bool Open()
    {
        display = XOpenDisplay(nullptr);
        if (!display || !XShmQueryExtension(display))
            return false;
        const int screen = DefaultScreen(display);
        root = RootWindow(display, screen);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                ZPixmap, nullptr, &shm, unsigned(width), unsigned(height));
        shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
        shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        XShmAttach(display, &shm);
        XSync(display, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        return image->bits_per_pixel == 32;
    }
    // The screen now, as 32-bit pixels.
    void Grab(std::vector<std::uint32_t> &pixels)
    {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        pixels.resize(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[std::size_t(y) * std::size_t(width)], image->data + std::size_t(y) * std::size_t(image->bytes_per_line),
                        std::size_t(width) * 4);
    }
};

// The probe's square: the watches leave it out.
constexpr int kProbeSize = 12;
constexpr std::uint32_t kProbeColour = 0xFF00FF; // a colour no program shows
int ignoreX = -1000, ignoreY = -1000;
int busyX = -1, busyY = -1;
int regionX0 = 0, regionY0 = 0, regionX1 = 1 << 30, regionY1 = 1 << 30;

bool Ignored(int x, int y)
{
    return x < regionX0 || y < regionY0 || x >= regionX1 || y >= regionY1 || (x >= ignoreX && x < ignoreX + kProbeSize && y >= ignoreY && y < ignoreY + kProbeSize);
}

// How two looks at the screen differ: how many pixels, over what box, and
// how many colours (up to 4) that box has now.
struct Difference {
    std::size_t count = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
    int colours = 0;
    int Width() const { return right - left + 1; }
    bool CaretOnly() const { return count == 0 || Width() <= 3; }
};

Difference Compare(const std::vector<std::uint32_t> &before, const std::vector<std::uint32_t> &now, int width)
{
    Difference d;
    d.left = width;
    const std::size_t size = now.size();
    for (std::size_t i = 0; i < size; ++i) {
        if (before[i] == now[i])
            continue;
        const int x = int(i % std::size_t(width)), y = int(i / std::size_t(width));
        if (Ignored(x, y))
            continue;
        if (d.count == 0)
            d.top = y;
        d.bottom = y;
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        ++d.count;
    }
    // The colours of the changed box as it is now: a window that is one flat
    // colour has one, however its pixels compare with what was there before.
    std::uint32_t seen[4];
    for (int y = d.top; y <= d.bottom && d.colours < 4; ++y)
        for (int x = d.left; x <= d.right && d.colours < 4; ++x) {
            const std::uint32_t c = now[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFF;
            if (std::find(seen, seen + d.colours, c) == seen + d.colours)
                seen[d.colours++] = c;
        }
    return d;
}

// A key with its modifiers ("ctrl+End"): the key codes, modifiers first.
bool KeyCodes(Display *display, const std::string &key, std::vector<KeyCode> &codes)
{
    codes.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t plus = key.find('+', from);
        // A lone "+" or one at the end is the key itself.
        std::string part = plus == std::string::npos || plus + 1 == key.size() ? key.substr(from) : key.substr(from, plus - from);
        if (part == "ctrl")
            part = "Control_L";
        else if (part == "shift")
            part = "Shift_L";
        else if (part == "alt")
            part = "Alt_L";
        const KeySym sym = XStringToKeysym(part.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (code == 0) {
            std::fprintf(stderr, "pixelwatch: no key %s\n", part.c_str());
            return false;
        }
        codes.push_back(code);
        if (plus == std::string::npos || plus + 1 == key.size())
            return true;
        from = plus + 1;
    }
}

void Press(Display *display, const std::vector<KeyCode> &codes)
{
    for (const KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto i = codes.rbegin(); i != codes.rend(); ++i)
        XTestFakeKeyEvent(display, *i, False, CurrentTime);
    XFlush(display);
}

struct Options {
    int settleMs = 1500;
    int timeoutS = 120;
    int gapMs = 120;
    bool untilStill = false; // settle: a screen that does not change at all ends the watch too
    std::string thenKey;     // settle: a second key, --then-ms after the first
    int thenMs = 0;
};

std::atomic<bool> probeEnd{false};
void EndProbe(int) { probeEnd = true; }

int Probe(const Options &options, int x, int y)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    constexpr unsigned long kColour = kProbeColour;
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kColour;
    const Window square = XCreateWindow(display, root, x, y, kProbeSize, kProbeSize, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    std::signal(SIGTERM, EndProbe);
    std::signal(SIGINT, EndProbe);
    const auto spot = [&] {
        XImage *image = XGetImage(display, root, x + kProbeSize / 2, y + kProbeSize / 2, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image)
            XDestroyImage(image);
        return pixel;
    };
    std::vector<double> times;
    while (!probeEnd) {
        XMapRaised(display, square);
        XSync(display, False);
        const Clock::time_point shown = Clock::now();
        while (spot() != kColour && Since(shown) < 0.5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        XUnmapWindow(display, square);
        XSync(display, False);
        const Clock::time_point start = Clock::now();
        while (spot() == kColour && !probeEnd)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        times.push_back(Since(start) * 1000);
        for (int k = 0; k < options.gapMs && !probeEnd; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::sort(times.begin(), times.end());
    std::printf("probe_max_ms=%.1f probe_median_ms=%.1f probes=%zu\n", times.empty() ? -1.0 : times.back(),
                times.empty() ? -1.0 : times[times.size() / 2], times.size());
    return 0;
}

int Launch(ScreenReader &screen, const Options &options, char **command)
{
    std::vector<std::uint32_t> baseline, previous, now;
    screen.Grab(baseline);
    previous = baseline;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // The watch's output is read to its end by the caller; the program
        // outlives the watch and must not hold it open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    double firstChange = -1, firstFrame = -1, lastChange = -1, blankSince = -1, longestBlank = 0;
    for (;;) {
        screen.Grab(now);
        const double t = Since(start);
        const Difference fromStart = Compare(baseline, now, screen.width);
        if (fromStart.count > 0) {
            if (firstChange < 0)
                firstChange = t;
            const bool flat = fromStart.colours <= 1;
            if (flat && blankSince < 0)
                blankSince = t;
            if (!flat && blankSince >= 0) {
                longestBlank = std::max(longestBlank, t - blankSince);
                blankSince = -1;
            }
            if (!flat && firstFrame < 0)
                firstFrame = t;
        }
        const Difference step = Compare(previous, now, screen.width);
        if (!step.CaretOnly())
            lastChange = t;
        previous.swap(now);
        if (firstFrame >= 0 && lastChange >= 0 && (t - lastChange) * 1000 >= options.settleMs)
            break;
        if (t >= options.timeoutS) {
            std::printf("timeout=1 ");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::printf("exited=%d ", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            break;
        }
    }
    if (blankSince >= 0)
        longestBlank = std::max(longestBlank, Since(start) - blankSince);
    std::printf("first_change=%.3f first_frame=%.3f last_change=%.3f longest_blank=%.3f pid=%d\n", firstChange,
                firstFrame, lastChange, longestBlank, int(pid));
    return 0;
}

int Keys(ScreenReader &screen, const Options &options, int count, char **keys)
{
    std::vector<std::uint32_t> before, now;
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        std::vector<KeyCode> codes;
        if (!KeyCodes(screen.display, keys[i], codes))
            return 2;
        screen.Grab(before);
        const Clock::time_point start = Clock::now();
        Press(screen.display, codes);
        double took = -1;
        while (Since(start) < options.timeoutS) {
            screen.Grab(now);
            if (!Compare(before, now, screen.width).CaretOnly()) {
                took = Since(start);
                break;
            }
        }
        times.push_back(took * 1000);
        std::printf("%.1f ", took * 1000);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(options.gapMs));
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::printf("\nmedian_ms=%.1f p90_ms=%.1f n=%zu\n", sorted[sorted.size() / 2],
                sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)], sorted.size());
    return 0;
}

// One key, then the screen watched until it has been still for --settle-ms:
// the time to the first change and to the last change larger than a caret
// (a run that fills a list piece by piece, to its last piece painted).
int Settle(ScreenReader &screen, const Options &options, const char *key)
{
    const bool click = std::strcmp(key, "click") == 0;
    std::vector<KeyCode> codes;
    if (!click && !KeyCodes(screen.display, key, codes))
        return 2;
    std::vector<KeyCode> thenCodes;
    if (!options.thenKey.empty() && !KeyCodes(screen.display, options.thenKey, thenCodes))
        return 2;
    std::vector<std::uint32_t> previous, now;
    screen.Grab(previous);
    const Clock::time_point start = Clock::now();
    if (click) {
        XTestFakeButtonEvent(screen.display, 1, True, CurrentTime);
        XTestFakeButtonEvent(screen.display, 1, False, CurrentTime);
        XTestFakeMotionEvent(screen.display, -1, screen.width - 1, screen.height - 1, CurrentTime);
        XFlush(screen.display);
    } else {
        Press(screen.display, codes);
    }
    double firstChange = -1, lastChange = -1, unpaintedSince = -1;
    for (;;) {
        screen.Grab(now);
        const double t = Since(start);
        bool busy = false;
        if (busyX >= 0) {
            const int x = std::min(busyX + kProbeSize / 2, screen.width - 1);
            const int y = std::min(busyY + kProbeSize / 2, screen.height - 1);
            if ((now[std::size_t(y) * std::size_t(screen.width) + std::size_t(x)] & 0xFFFFFF) == kProbeColour) {
                if (unpaintedSince < 0)
                    unpaintedSince = t;
                busy = t - unpaintedSince >= 0.2;
            } else {
                unpaintedSince = -1;
            }
        }
        if (!thenCodes.empty() && t * 1000 >= options.thenMs) {
            Press(screen.display, thenCodes);
            thenCodes.clear();
        }
        if (!Compare(previous, now, screen.width).CaretOnly()) {
            if (firstChange < 0)
                firstChange = t;
            lastChange = t;
        }
        previous.swap(now);
        if (lastChange >= 0 && (t - lastChange) * 1000 >= options.settleMs && !busy)
            break;
        if (options.untilStill && lastChange < 0 && t * 1000 >= options.settleMs && !busy)
            break;
        if (t >= options.timeoutS) {
            std::printf("timeout=1 ");
            break;
        }
    }
    std::printf("first_change=%.3f last_change=%.3f\n", firstChange, lastChange);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: pixelwatch launch [options] -- command... | keys [options] key... | settle [options] key | hold\n");
        return 2;
    }
    const std::string mode = argv[1];
    Options options;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a.rfind("--", 0) != 0 || i + 1 >= argc)
            break;
        if (a == "--then-key") {
            options.thenKey = argv[++i];
            continue;
        }
        if (a == "--region") {
            std::sscanf(argv[++i], "%d,%d,%d,%d", &regionX0, &regionY0, &regionX1, &regionY1);
            continue;
        }
        if (a == "--ignore") {
            std::sscanf(argv[++i], "%d,%d", &ignoreX, &ignoreY);
            continue;
        }
        if (a == "--busy") {
            std::sscanf(argv[++i], "%d,%d", &busyX, &busyY);
            continue;
        }
        const int value = std::atoi(argv[++i]);
        if (a == "--settle-ms")
            options.settleMs = value;
        else if (a == "--timeout-s")
            options.timeoutS = value;
        else if (a == "--gap-ms")
            options.gapMs = value;
        else if (a == "--until-still")
            options.untilStill = value != 0;
    }
    ScreenReader screen;
    if (!screen.Open()) {
        std::fprintf(stderr, "pixelwatch: no X display with MIT-SHM and 32-bit pixels\n");
        return 2;
    }
    if (mode == "probe")
        return i + 1 < argc ? Probe(options, std::atoi(argv[i]), std::atoi(argv[i + 1])) : 2;
    if (mode == "hold") {
        for (;;)
            pause();
    }
    if (i >= argc) {
        std::fprintf(stderr, "pixelwatch: nothing to run or press\n");
        return 2;
    }
    if (mode == "launch")
        return Launch(screen, options, argv + i);
    if (mode == "keys")
        return Keys(screen, options, argc - i, argv + i);
    if (mode == "settle")
        return Settle(screen, options, argv[i]);
    std::fprintf(stderr, "pixelwatch: unknown mode %s\n", mode.c_str());
    return 2;
}
