// Watches pixels of the screen from outside the program under test and tells
// how soon after an input event they show what was expected.
//
//   bench-watch [--display NAME] [--move X,Y] [--click X,Y[,BUTTON]] [--key KEYSYM]
//               [--until PROBE]... [--until-changed X,Y,W,H]...
//               [--timeout MS] [--interval US] [--since US] [--stamp]
//   bench-watch [--display NAME] --read X,Y...
//   bench-watch --now
//
// PROBE is "X,Y=#RRGGBB" (the pixel has this colour) or "X,Y!=#RRGGBB" (it has
// any other), optionally followed by "~T", the largest difference allowed in
// each of red, green and blue; one --until may hold several, space-separated,
// so that a script can keep a screen's probes in one string. --until-changed
// waits for any pixel of the area to differ from how it was before the input,
// for things whose new look is not known beforehand, like a new score.
//
// The clock starts right before the input event (or at --since, a
// CLOCK_MONOTONIC time in microseconds from --now); the pixels are read every
// --interval microseconds (1000 unless told) until all probes match, for at
// most --timeout milliseconds (5000). It prints the elapsed milliseconds, or
// with --stamp the CLOCK_MONOTONIC microseconds of the match. --read prints
// the colours of the points as "X,Y=#rrggbb", one a line. Exit status: 0
// matched, 1 timed out, 2 bad arguments or no display, 3 the probes matched
// already before the input.

#include "MonotonicClock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

struct Probe {
    int x = 0;
    int y = 0;
    Colour colour;
    int tolerance = 0;
    bool differs = false;
};

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Options {
    std::string display;
    std::optional<std::pair<int, int>> move;
    std::optional<std::pair<int, int>> click;
    unsigned button = 1;
    std::string key;
    std::vector<Probe> probes;
    std::vector<Area> changes;
    std::vector<std::pair<int, int>> reads;
    long timeoutMs = 5000;
    long intervalUs = 1000;
    std::optional<std::int64_t> sinceUs;
    bool stamp = false;
};

[[noreturn]] void usage(const char *problem)
{
    std::fprintf(stderr,
                 "bench-watch: %s\n"
                 "usage: bench-watch [--display NAME] [--move X,Y] [--click X,Y[,BUTTON]] [--key KEYSYM]\n"
                 "                   [--until X,Y=#RRGGBB[~T] | --until X,Y!=#RRGGBB[~T]]...\n"
                 "                   [--until-changed X,Y,W,H]...\n"
                 "                   [--timeout MS] [--interval US] [--since US] [--stamp]\n"
                 "       bench-watch [--display NAME] --read X,Y...\n"
                 "       bench-watch --now\n",
                 problem);
    std::exit(2);
}

std::pair<int, int> parsePoint(const std::string &text, unsigned *button = nullptr)
{
    int x = 0;
    int y = 0;
    unsigned b = 0;
    char tail = 0;
    const int got = std::sscanf(text.c_str(), "%d,%d,%u%c", &x, &y, &b, &tail);
    if (got == 3 && button)
        *button = b;
    else if (got != 2)
        usage(("bad point: " + text).c_str());
    return {x, y};
}

Colour parseColour(const std::string &text)
{
    unsigned rgb = 0;
    char tail = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%6x%c", &rgb, &tail) != 1)
        usage(("bad colour: " + text).c_str());
    return {int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
}

Probe parseProbe(const std::string &text)
{
    Probe probe;
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        usage(("bad probe: " + text).c_str());
    std::string point = text.substr(0, equals);
    if (point.back() == '!') {
        probe.differs = true;
        point.pop_back();
    }
    std::tie(probe.x, probe.y) = parsePoint(point);
    std::string colour = text.substr(equals + 1);
    const auto tilde = colour.find('~');
    if (tilde != std::string::npos) {
        probe.tolerance = std::atoi(colour.c_str() + tilde + 1);
        colour.resize(tilde);
    }
    probe.colour = parseColour(colour);
    return probe;
}

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage((arg + " needs a value").c_str());
            return argv[++i];
        };
        if (arg == "--now") {
            std::printf("%lld\n", static_cast<long long>(nowUs()));
            std::exit(0);
        } else if (arg == "--display") {
            options.display = value();
        } else if (arg == "--move") {
            options.move = parsePoint(value());
        } else if (arg == "--click") {
            options.click = parsePoint(value(), &options.button);
        } else if (arg == "--key") {
            options.key = value();
        } else if (arg == "--until") {
            std::istringstream probes(value());
            for (std::string probe; probes >> probe;)
                options.probes.push_back(parseProbe(probe));
        } else if (arg == "--until-changed") {
            const std::string text = value();
            Area area;
            char tail = 0;
            if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &area.x, &area.y, &area.width, &area.height, &tail) != 4
                || area.width <= 0 || area.height <= 0)
                usage(("bad area: " + text).c_str());
            options.changes.push_back(area);
        } else if (arg == "--timeout") {
            options.timeoutMs = std::atol(value().c_str());
        } else if (arg == "--interval") {
            options.intervalUs = std::max(100L, std::atol(value().c_str()));
        } else if (arg == "--since") {
            options.sinceUs = std::atoll(value().c_str());
        } else if (arg == "--stamp") {
            options.stamp = true;
        } else if (arg == "--read") {
            while (i + 1 < argc && argv[i + 1][0] != '-')
                options.reads.push_back(parsePoint(argv[++i]));
        } else {
            usage(("unknown argument: " + arg).c_str());
        }
    }
    return options;
}

class ScreenReader {
public:
    explicit ScreenReader(const std::string &name)
        : display_(XOpenDisplay(name.empty() ? nullptr : name.c_str()))
    {
        if (!display_)
            usage("cannot open the display");
        root_ = DefaultRootWindow(display_);
        const Visual *visual = DefaultVisual(display_, DefaultScreen(display_));
        masks_[0] = visual->red_mask;
        masks_[1] = visual->green_mask;
        masks_[2] = visual->blue_mask;
        width_ = DisplayWidth(display_, DefaultScreen(display_));
        height_ = DisplayHeight(display_, DefaultScreen(display_));
    }
    ~ScreenReader() { XCloseDisplay(display_); }
    ScreenReader(const ScreenReader &) = delete;
    ScreenReader &operator=(const ScreenReader &) = delete;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool contains(const Area &a) const { return contains(a.x, a.y) && contains(a.x + a.width - 1, a.y + a.height - 1); }

    // The area's pixels as the server holds them, to compare with each other.
    std::vector<unsigned long> pixels(const Area &a) const
    {
        XImage *image = XGetImage(display_, root_, a.x, a.y, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> values;
        values.reserve(size_t(a.width) * size_t(a.height));
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x)
                values.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return values;
    }

    Colour pixel(int x, int y) const
    {
        XImage *image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return {channel(value, masks_[0]), channel(value, masks_[1]), channel(value, masks_[2])};
    }

    void movePointer(int x, int y)
    {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
    }

    void click(unsigned button)
    {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XFlush(display_);
    }

    bool pressKey(const std::string &name)
    {
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
        if (code == 0)
            return false;
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        return true;
    }

    bool hasXTest()
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        return XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
    }

private:
    // Scales a channel of any depth to 0..255.
    static int channel(unsigned long value, unsigned long mask)
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!(mask >> shift & 1))
            ++shift;
        const unsigned long max = mask >> shift;
        return int(((value & mask) >> shift) * 255 / max);
    }

    Display *display_;
    Window root_ = 0;
    unsigned long masks_[3] {};
    int width_ = 0;
    int height_ = 0;
};

bool matches(const Probe &probe, const Colour &seen)
{
    const bool near = std::abs(seen.red - probe.colour.red) <= probe.tolerance
        && std::abs(seen.green - probe.colour.green) <= probe.tolerance
        && std::abs(seen.blue - probe.colour.blue) <= probe.tolerance;
    return near != probe.differs;
}

bool allMatch(const ScreenReader &screen, const std::vector<Probe> &probes, std::vector<Colour> &seen)
{
    bool all = true;
    for (size_t i = 0; i < probes.size(); ++i) {
        seen[i] = screen.pixel(probes[i].x, probes[i].y);
        all = all && matches(probes[i], seen[i]);
    }
    return all;
}

bool allChanged(const ScreenReader &screen, const std::vector<Area> &areas,
                const std::vector<std::vector<unsigned long>> &before)
{
    for (size_t i = 0; i < areas.size(); ++i) {
        if (screen.pixels(areas[i]) == before[i])
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    ScreenReader screen(options.display);

    for (const auto &[x, y] : options.reads) {
        if (!screen.contains(x, y))
            usage("point off the screen");
        const Colour c = screen.pixel(x, y);
        std::printf("%d,%d=#%02x%02x%02x\n", x, y, c.red, c.green, c.blue);
    }
    if (!options.reads.empty())
        return 0;

    for (const Probe &probe : options.probes) {
        if (!screen.contains(probe.x, probe.y))
            usage("probe off the screen");
    }
    for (const Area &area : options.changes) {
        if (!screen.contains(area))
            usage("area off the screen");
    }
    const bool input = options.move || options.click || !options.key.empty();
    if (input && !screen.hasXTest())
        usage("the display has no XTEST extension");

    // The pointer goes to its place first so that the clock runs from the
    // press itself, not from hover effects.
    if (options.click)
        screen.movePointer(options.click->first, options.click->second);
    else if (options.move)
        screen.movePointer(options.move->first, options.move->second);

    std::vector<Colour> seen(options.probes.size());
    std::vector<std::vector<unsigned long>> before;
    for (const Area &area : options.changes)
        before.push_back(screen.pixels(area));
    const bool sendsEvent = options.click || !options.key.empty();
    if (sendsEvent && !options.probes.empty() && options.changes.empty() && allMatch(screen, options.probes, seen)) {
        std::fprintf(stderr, "bench-watch: the probes match already before the input\n");
        return 3;
    }

    const std::int64_t start = options.sinceUs.value_or(nowUs());
    if (options.click)
        screen.click(options.button);
    if (!options.key.empty() && !screen.pressKey(options.key))
        usage("unknown key");
    if (options.probes.empty() && options.changes.empty())
        return 0;

    const std::int64_t deadline = start + std::int64_t(options.timeoutMs) * 1000;
    for (;;) {
        const std::int64_t poll = nowUs();
        // Every probe is read on each poll, so the last seen colours stay current.
        const bool matched = allMatch(screen, options.probes, seen);
        if (matched && allChanged(screen, options.changes, before)) {
            const std::int64_t shown = nowUs();
            if (options.stamp)
                std::printf("%lld\n", static_cast<long long>(shown));
            else
                std::printf("%.3f\n", double(shown - start) / 1000.0);
            return 0;
        }
        if (poll >= deadline)
            break;
        sleepUntilUs(poll + options.intervalUs);
    }

    std::fprintf(stderr, "bench-watch: timed out after %ld ms; last seen:", options.timeoutMs);
    for (size_t i = 0; i < options.probes.size(); ++i)
        std::fprintf(stderr, " %d,%d=#%02x%02x%02x", options.probes[i].x, options.probes[i].y,
                     seen[i].red, seen[i].green, seen[i].blue);
    std::fprintf(stderr, "\n");
    return 1;
}
