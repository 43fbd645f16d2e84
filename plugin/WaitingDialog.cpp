/*
 * Shows a small window centred over the host's and keeps serving the application's requests while
 * it is up. open() loads Xlib, connects to the display, picks fonts and maps a 1 by 1 window; its
 * size and text come only with the focus, through layOut() and draw(). run() then alternates
 * between X events, requests through the hooks and a short wait, until m_ended is set or the
 * application is found dead. Layout and drawing both count characters rather than bytes and break
 * the text at 50 per line, so the two must stay in step.
 */
#include "plugin/WaitingDialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/select.h>
#include <vector>

namespace lustrane::plugin {

namespace {

// The sentences around the editor's name.
const char* const kEnglishBefore =
    "The Quorvel Software plug-in is running in a different window.\nTo return to ";
const char* const kEnglishAfter = ", please go to the Quorvel Software Window and press OK or cancel.";
const char* const kEnglishNoName = "the image editor";
const char* const kJapaneseBefore = "Quorvel Software のプラグインが他のウィンドウで実行中です。 ";
const char* const kJapaneseAfter =
    "に戻るには、Quorvel Software のウィンドウで [OK] または [キャンセル] を押してください。";
const char* const kJapaneseNoName = "ホスト アプリケーション";

// An empty name gives "To return to the image editor, please go to ...". The line feed in the
// first part becomes a space when the text is wrapped.
std::string englishText(const std::string& hostName) {
    return kEnglishBefore + (hostName.empty() ? std::string(kEnglishNoName) : hostName) + kEnglishAfter;
}

// Readable faces first, each where the X server has it; "fixed" is on every server.
const char* const kFonts[] = {
    "-*-dejavu sans-medium-r-normal--14-*-*-*-p-*-iso8859-1",
    "-*-nimbus sans-regular-r-normal--14-*-*-*-p-*-iso8859-1",
    "-*-nimbus sans l-regular-r-normal--14-*-*-*-p-*-iso8859-1",
    "-*-helvetica-medium-r-normal--14-*-*-*-p-*-iso8859-1",
    "-misc-fixed-medium-r-normal--15-*-*-*-c-90-iso8859-1",
    "9x15",
    "fixed",
};

// Milliseconds cut to 32 bits, which wrap after about 49.7 days. An unsigned difference stays
// right across the wrap: from 4294967290 to 10 is 16.
std::uint32_t tickCount() {
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

// The Xlib calls the dialog makes, from the library loaded at run time.
struct XApi {
    void* library = nullptr;
// The list of calls is expanded twice: here into one null function pointer per call, typed from
// the Xlib header, and in load() into the lookups that fill them. A new call needs only its line
// in the list.
#define LUSTRANE_X(name) decltype(&::name) name = nullptr;
#define LUSTRANE_X_CALLS \
    LUSTRANE_X(XOpenDisplay) \
    LUSTRANE_X(XCloseDisplay) \
    LUSTRANE_X(XCreateSimpleWindow) \
    LUSTRANE_X(XDestroyWindow) \
    LUSTRANE_X(XMapRaised) \
    LUSTRANE_X(XSelectInput) \
    LUSTRANE_X(XPending) \
    LUSTRANE_X(XNextEvent) \
    LUSTRANE_X(XStoreName) \
    LUSTRANE_X(XInternAtom) \
    LUSTRANE_X(XChangeProperty) \
    LUSTRANE_X(XSetTransientForHint) \
    LUSTRANE_X(XMoveResizeWindow) \
    LUSTRANE_X(XGetWindowAttributes) \
    LUSTRANE_X(XTranslateCoordinates) \
    LUSTRANE_X(XLoadQueryFont) \
    LUSTRANE_X(XFreeFont) \
    LUSTRANE_X(XCreateGC) \
    LUSTRANE_X(XFreeGC) \
    LUSTRANE_X(XSetFont) \
    LUSTRANE_X(XDrawString) \
    LUSTRANE_X(XFlush) \
    LUSTRANE_X(XLookupKeysym) \
    LUSTRANE_X(XSetInputFocus) \
    LUSTRANE_X(XSetWMProtocols) \
    LUSTRANE_X(XSetErrorHandler) \
    LUSTRANE_X(XSetWMNormalHints) \
    LUSTRANE_X(XCreateFontSet) \
    LUSTRANE_X(XFreeFontSet) \
    LUSTRANE_X(Xutf8DrawString) \
    LUSTRANE_X(XFreeStringList) \
    LUSTRANE_X(XSync) \
    LUSTRANE_X(XClearWindow) \
    LUSTRANE_X(XListFonts) \
    LUSTRANE_X(XFreeFontNames) \
    LUSTRANE_X(XTextWidth) \
    LUSTRANE_X(XGetWindowProperty) \
    LUSTRANE_X(XFree) \
    LUSTRANE_X(XSendEvent)
    LUSTRANE_X_CALLS
#undef LUSTRANE_X

    bool load() {
        library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        bool all = true;
// One missing function makes load() fail as a whole, so code that runs after it can use each
// pointer without a test.
#define LUSTRANE_X(name)                                                                                         \
    name = reinterpret_cast<decltype(name)>(dlsym(library, #name));                                             \
    all = all && name != nullptr;
        LUSTRANE_X_CALLS
#undef LUSTRANE_X
        return all;
    }
};

// Xlib's own error handler ends the process; an error on the host's window
// (gone, or an id that is no window) must only cost the centring.
int ignoreXError(Display*, XErrorEvent*) {
    // Xlib ignores the value; returning at all is what lets the process go on.
    return 0;
}

// The text broken at spaces into lines of at most 50 characters; empty when a
// word is longer than that.
std::vector<std::string> wordWrapped(const std::string& text) {
    std::vector<std::string> out;
    std::string line, word;
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n')
            c = ' ';
    // Runs one step past the end, so that the end counts as a space and the last word is flushed
    // too.
    for (std::size_t i = 0; i <= flat.size(); ++i) {
        if (i < flat.size() && flat[i] != ' ') {
            word += flat[i];
            continue;
        }
        // A word of 51 characters makes the whole result empty, which tells wrapped() to cut by
        // count instead.
        if (characterCount(word) > 50)
            return {};
        // The 1 is the joining space: a line of 44 takes a word of 5 (44 + 1 + 5 = 50), but a word
        // of 6 starts the next line.
        if (!line.empty() && characterCount(line) + 1 + characterCount(word) > 50) {
            out.push_back(line);
            line.clear();
        }
        // Two spaces in a row give an empty word, which still adds its space, except at the start
        // of a line.
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

// Lines of at most 50 characters, broken at spaces where the text fits that way,
// else cut every 50 characters, as a text without spaces is cut.
std::vector<std::string> wrapped(const std::string& text, std::size_t lines) {
    std::vector<std::string> out = wordWrapped(text);
    // More lines than the layout has room for would lose their end in draw(), so the tighter cut
    // is used then.
    if (!out.empty() && out.size() <= lines)
        return out;
    out.clear();
    std::string line;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] == '\n' ? ' ' : text[i];
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Counting and cutting only at the
        // other bytes keeps a character from being split over two lines; 120 characters give lines
        // of 50, 50 and 20.
        const bool start = (std::uint8_t(c) & 0xC0) != 0x80;
        if (start && n == 50) {
            out.push_back(line);
            line.clear();
            n = 0;
        }
        line += c;
        n += start ? 1 : 0;
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

} // namespace

std::string waitingDialogText(const char* language, const std::string& hostName) {
    std::string lang;
    if (language) {
        lang = language;
    } else {
        // The first variable that is set and not empty decides alone: LANGUAGE=en with
        // LANG=ja_JP.UTF-8 gives English.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            if (v && *v) {
                lang = v;
                break;
            }
        }
    }
    // Compares two letters only, so "ja" and "ja_JP.UTF-8" both match, while an empty or shorter
    // value falls to English.
    if (lang.compare(0, 2, "ja") != 0)
        return englishText(hostName);
    return kJapaneseBefore + (hostName.empty() ? std::string(kJapaneseNoName) : hostName + " ") +
           kJapaneseAfter;
}

// Counts the bytes that begin a character, so a two-byte "é" counts once. A count equal to size()
// therefore means plain ASCII text, a test that open(), characterWidth() and draw() rely on.
std::size_t characterCount(const std::string& utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        n += (std::uint8_t(c) & 0xC0) != 0x80;
    return n;
}

// With 120 characters, cw 7 and h 15: 840 / 350 gives 2, plus one makes 3 lines, so the text is
// 350 by 45 and the window 406 by 75. The margins are 4 characters at each side and one line above
// and below. A cw of 0 gives one line instead of a division by zero.
WaitingDialogLayout waitingDialogLayout(std::size_t characters, int cw, int h) {
    // (n · cw) / (50 · cw), in 64 bits, as the text's length in pixels over the line's.
    const std::int64_t lines = cw > 0 ? std::int64_t(characters) * cw / (std::int64_t(50) * cw) : 0;
    WaitingDialogLayout l{};
    l.textX = 4 * cw;
    l.textY = h;
    l.textWidth = 50 * cw;
    l.textHeight = int(lines + 1) * h;
    l.width = 58 * cw;
    l.height = int(lines + 1) * h + 2 * h;
    return l;
}

// Holds the Xlib state out of the header and frees it in one place. Since open() keeps it in a
// unique_ptr from the start, an early return there releases whatever had been made by then.
struct WaitingDialog::X {
    XApi api;
    Display* display = nullptr;
    Window window = 0;
    Window parent = 0;
    XFontStruct* font = nullptr;
    XFontSet fontSet = nullptr;
    GC gc = nullptr;
    Atom deleteWindow = 0;
    int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
    std::string text;
    bool focusOnMap = true;
    WaitingDialogLayout layout{};

    ~X() {
        // Without a display nothing was created, the error handler was not replaced, and the
        // function pointers may be null.
        if (!display)
            return;
        if (fontSet)
            api.XFreeFontSet(display, fontSet);
        if (gc)
            api.XFreeGC(display, gc);
        if (font)
            api.XFreeFont(display, font);
        if (window)
            api.XDestroyWindow(display, window);
        // Makes the server answer the requests above while ignoreXError is still in place; a late
        // error would otherwise reach the host's handler. That handler is shared by the whole
        // process, hence it is put back.
        api.XSync(display, False);
        api.XSetErrorHandler(previousHandler);
        api.XCloseDisplay(display);
    }
    Atom atom(const char* name) { return api.XInternAtom(display, name, False); }
    // Xlib takes 32-bit property items as an array of long, and Atom has that size, so the
    // vector's data can be passed as it is.
    void setAtoms(const char* property, const std::vector<Atom>& values) {
        api.XChangeProperty(display, window, atom(property), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
    }
    void describe();
};

// Title, no caption or close box, a modal dialog of the host's window.
void WaitingDialog::X::describe() {
    api.XStoreName(display, window, "Lustrane 7");
    const char* title = "Lustrane 7";
    api.XChangeProperty(display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title), int(std::strlen(title)));
    // Declared long, not a 32-bit type, because Xlib reads format 32 data as longs even where
    // those have 64 bits.
    const long motifHints[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
    api.XChangeProperty(display, window, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motifHints), 5);
    // The type and the modal state are set before open() maps the window; once it is mapped, a
    // change of state has to be asked of the window manager by a message.
    setAtoms("_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_DIALOG")});
    setAtoms("_NET_WM_STATE", {atom("_NET_WM_STATE_MODAL")});
    if (parent)
        api.XSetTransientForHint(display, window, parent);
    // Having registered this protocol, the dialog gets a message when the user closes it, instead
    // of having its connection cut. handleEvents() ignores that message, so closing has no effect.
    deleteWindow = atom("WM_DELETE_WINDOW");
    api.XSetWMProtocols(display, window, &deleteWindow, 1);
    XSizeHints hints{};
    // Position and size are marked as the user's choice, which asks the window manager not to
    // place the window itself.
    hints.flags = USPosition | USSize;
    api.XSetWMNormalHints(display, window, &hints);
}

std::unique_ptr<WaitingDialog> WaitingDialog::open(unsigned long parent, const std::string& text,
                                                   bool focusOnMap, const std::string& english) {
    auto x = std::make_unique<X>();
    if (!x->api.load())
        return nullptr;
    x->display = x->api.XOpenDisplay(nullptr);
    if (!x->display)
        return nullptr;
    // Installed before the first request that could fail, and saved for the destructor to restore.
    x->previousHandler = x->api.XSetErrorHandler(ignoreXError);
    x->text = text;
    x->focusOnMap = focusOnMap;
    x->parent = Window(parent);
    const int screen = DefaultScreen(x->display);
    x->window = x->api.XCreateSimpleWindow(x->display, RootWindow(x->display, screen), 0, 0, 1, 1, 0,
                                           BlackPixel(x->display, screen), WhitePixel(x->display, screen));
    // Once a font is loaded the remaining names are skipped, so the order of kFonts is the order
    // of preference.
    for (const char* name : kFonts)
        if (!x->font)
            x->font = x->api.XLoadQueryFont(x->display, name);
    if (!x->window || !x->font)
        return nullptr;
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    // The font set draws text beyond ASCII, which the single font above cannot. It may be null,
    // and the text is then replaced below.
    x->fontSet = x->api.XCreateFontSet(x->display, "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,fixed", &missing,
                                       &missingCount, &fallback);
    if (missing)
        x->api.XFreeStringList(missing);
    // A display without fonts for the Japanese text would show blanks: the English one says it.
    int japaneseFonts = 0;
    // One name is enough; only the existence of such a font matters, so the list is freed at once.
    if (char** names = x->api.XListFonts(x->display, "-*-*-*-*-*-*-*-*-*-*-*-*-jisx0208*-*", 1, &japaneseFonts))
        x->api.XFreeFontNames(names);
    if (characterCount(text) != text.size() && (!x->fontSet || japaneseFonts == 0))
        x->text = english.empty() ? englishText({}) : english;
    x->gc = x->api.XCreateGC(x->display, x->window, 0, nullptr);
    x->api.XSetFont(x->display, x->gc, x->font->fid);
    x->describe();
    // Events are selected before mapping, or the first MapNotify and Expose could be missed, and
    // with them the request for focus.
    x->api.XSelectInput(x->display, x->window,
                        ExposureMask | KeyPressMask | ButtonPressMask | FocusChangeMask |
                            StructureNotifyMask);
    x->api.XMapRaised(x->display, x->window);
    x->api.XFlush(x->display);
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<WaitingDialog>(new WaitingDialog(std::move(x)));
}

WaitingDialog::WaitingDialog(std::unique_ptr<X> x) : m_x(std::move(x)) {}

WaitingDialog::~WaitingDialog() = default;

const std::string& WaitingDialog::text() const {
    return m_x->text;
}

unsigned long WaitingDialog::window() const {
    return m_x->window;
}

// Needs the font that open() made sure of.
int WaitingDialog::characterWidth() const {
    // A fixed font's one width; for a proportional one the average over the text
    // itself, rounded up, so that its lines fit their 50 characters' width.
    XFontStruct* f = m_x->font;
    const std::string& text = m_x->text;
    const int n = int(characterCount(text));
    // Without per_char all characters share max_bounds. An empty or non-ASCII text cannot be
    // measured with this font, so a proportional one then gives the middle of its narrowest and
    // widest character.
    if (!f->per_char || n == 0 || std::size_t(n) != text.size())
        return f->per_char ? (f->min_bounds.width + f->max_bounds.width) / 2 : f->max_bounds.width;
    const int width = m_x->api.XTextWidth(f, text.data(), int(text.size()));
    // Rounds up: 100 characters over 701 pixels give (701 + 99) / 100 = 8, not 7.
    return (width + n - 1) / n;
}

int WaitingDialog::characterHeight() const {
    return m_x->font->ascent + m_x->font->descent;
}

WaitingDialog::End WaitingDialog::run(const Hooks& hooks) {
    std::uint32_t lastContact = tickCount();
    // Cleared on entry, so an end() called before run() has no effect.
    m_ended = m_enter = false;
    while (true) {
        handleEvents(hooks);
        if (m_ended)
            return m_enter ? End::Enter : End::Ended;
        if (hooks.pollOneRequest()) {
            // Drains a burst of requests without going back to X events in between. The flag is
            // tested before each poll because a handler may call end(), and no further request
            // should then be taken.
            while (!m_ended && hooks.pollOneRequest()) {
            }
            lastContact = tickCount();
        } else if (std::uint32_t(tickCount() - lastContact) > 2000) {
            // Restarts the count, so a silent but living application is tested again only after
            // another 2000 ms.
            lastContact = tickCount();
            if (!hooks.isRemoteAlive())
                return End::Died;
        }
        // Catches an end() from a request served just now, before any more waiting.
        if (m_ended)
            return m_enter ? End::Enter : End::Ended;
        // Kept short because a new request does not wake this wait; only X traffic does.
        waitForEvents(10);
    }
}

// ms must stay below 1000, since it goes entirely into the microseconds field.
void WaitingDialog::waitForEvents(int ms) {
    const int fd = ConnectionNumber(m_x->display);
    fd_set read;
    FD_ZERO(&read);
    FD_SET(fd, &read);
    timeval wait{0, ms * 1000};
    // Xlib may already have read events into its own queue, where select cannot see them, so the
    // queue is asked first. XPending also sends out buffered requests when the queue is empty.
    if (m_x->api.XPending(m_x->display) == 0)
        ::select(fd + 1, &read, nullptr, nullptr, &wait);
}

// Stops as soon as m_ended is set and leaves later events unread.
void WaitingDialog::handleEvents(const Hooks& hooks) {
    X& x = *m_x;
    while (!m_ended && x.api.XPending(x.display) > 0) {
        XEvent e;
        x.api.XNextEvent(x.display, &e);
        if (e.xany.window != x.window)
            continue;
        switch (e.type) {
        case MapNotify:
            if (x.focusOnMap)
                x.api.XSetInputFocus(x.display, x.window, RevertToParent, CurrentTime);
            break;
        case Expose:
            // Expose events come in a series counting down to 0; draw() paints the whole text, so
            // once at the end is enough.
            if (e.xexpose.count == 0)
                draw();
            break;
        case FocusIn:
            // X has no separate activation: the focus that comes to the dialog is both.
            if (e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior) {
                // The order matters: activate() raises m_count from 0 to 1, so setFocus() finds it
                // nonzero and lays out even at the first focus. Focus that only follows the
                // pointer or comes from a child window is left out above.
                activate(hooks);
                setFocus();
            }
            break;
        case ButtonPress:
            // A click on the dialog that has the focus brings no focus event; it
            // asks for the application's window all the same, minimised or not.
            restoreMinimisedWindowsOf(hooks.applicationProcessId);
            activate(hooks);
            break;
        case KeyPress: {
            const KeySym key = x.api.XLookupKeysym(&e.xkey, 0);
            // m_enter is what lets run() report Enter apart from an end() by a handler.
            if (key == XK_Return || key == XK_KP_Enter) {
                m_enter = true;
                m_ended = true;
            }
            break; // Escape, as every other key, does nothing
        }
        default:
            break; // the window manager's close (WM_DELETE_WINDOW) included
        }
    }
}

// A focus event adds 2 to m_count, one here and one in setFocus(); a click adds 1. The hook may be
// left empty.
void WaitingDialog::activate(const Hooks& hooks) {
    ++m_count;
    if (hooks.bringApplicationToFront)
        hooks.bringApplicationToFront();
}

// Only a click does this: the focus the window manager hands the dialog when
// the user minimises the filter window must not bring it straight back.
void WaitingDialog::restoreMinimisedWindowsOf(std::int64_t processId) {
    X& x = *m_x;
    // The hooks' default of 0 stands for no known process, so a click then restores nothing.
    if (processId <= 0)
        return;
    const Window root = DefaultRootWindow(x.display);
    // A property's 32-bit items, as Xlib hands them out (in longs).
    auto longs = [&](Window w, const char* name, Atom type) {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 4096 items. A missing property, another type or a window that has gone all
        // end in an empty list, which the loop below skips.
        if (x.api.XGetWindowProperty(x.display, w, x.atom(name), 0, 4096, False, type, &actual, &format,
                                     &count, &after, &data) == Success &&
            data) {
            if (format == 32)
                out.assign(reinterpret_cast<unsigned long*>(data),
                           reinterpret_cast<unsigned long*>(data) + count);
            x.api.XFree(data);
        }
        return out;
    };
    const Atom wmState = x.atom("WM_STATE");
    for (unsigned long client : longs(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        const std::vector<unsigned long> pid = longs(Window(client), "_NET_WM_PID", XA_CARDINAL);
        const std::vector<unsigned long> state = longs(Window(client), "WM_STATE", wmState);
        // Acts only on windows that belong to the application and are minimised now; a window
        // without a process id or state is passed over.
        if (pid.empty() || std::int64_t(pid[0]) != processId || state.empty() || state[0] != IconicState)
            continue;
        // A client does not restore another's window itself: it sends this request to the root
        // window, with the two masks that direct it to the window manager.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(client);
        e.xclient.message_type = x.atom("_NET_ACTIVE_WINDOW");
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2; // asked for by the user
        e.xclient.data.l[1] = CurrentTime;
        x.api.XSendEvent(x.display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    x.api.XFlush(x.display);
}

void WaitingDialog::setFocus() {
    // Laying out is skipped while the dialog has never been active, when m_count is still 0.
    if (m_count != 0)
        layOut();
    ++m_count;
}

void WaitingDialog::layOut() {
    X& x = *m_x;
    x.layout = waitingDialogLayout(characterCount(x.text), characterWidth(), characterHeight());
    // One line per 50 characters is too few where words do not fill the lines: the
    // dialog grows by the lines the words need, rather than break them.
    const int h = characterHeight();
    const int wordLines = int(wordWrapped(x.text).size());
    // With h 15 and a text height of 45, four word lines need 60, so both heights grow by 15. An
    // overlong word makes wordWrapped() return no lines; the size then stays, and draw() cuts by
    // count.
    if (h > 0 && wordLines * h > x.layout.textHeight) {
        const int more = wordLines * h - x.layout.textHeight;
        x.layout.textHeight += more;
        x.layout.height += more;
    }
    const int screen = DefaultScreen(x.display);
    Window over = x.parent ? x.parent : RootWindow(x.display, screen);
    XWindowAttributes a{};
    int left = 0, top = 0;
    Window child = 0;
    // The host's corner must be turned into root coordinates, as its window may lie inside others.
    // If the id is no longer a window, the dialog is centred on the screen instead.
    if (!x.api.XGetWindowAttributes(x.display, over, &a) ||
        !x.api.XTranslateCoordinates(x.display, over, RootWindow(x.display, screen), 0, 0, &left, &top, &child)) {
        over = RootWindow(x.display, screen);
        x.api.XGetWindowAttributes(x.display, over, &a);
        left = top = 0;
    }
    // A host 800 wide at x 100 and a dialog 406 wide give 100 + 394 / 2 = 297.
    const int dx = left + (a.width - x.layout.width) / 2;
    const int dy = top + (a.height - x.layout.height) / 2;
    x.api.XMoveResizeWindow(x.display, x.window, dx, dy, unsigned(x.layout.width), unsigned(x.layout.height));
    // Must be set before draw(), which does nothing without a layout.
    m_laidOut = true;
    x.api.XClearWindow(x.display, x.window);
    draw();
    x.api.XFlush(x.display);
}

void WaitingDialog::draw() {
    X& x = *m_x;
    if (!m_laidOut)
        return;
    const int h = characterHeight();
    // Recovers the number of lines layOut() settled on; the inner test avoids dividing by a height
    // of 0.
    const std::size_t lines = std::size_t(x.layout.textHeight / (h > 0 ? h : 1));
    const std::vector<std::string> rows = wrapped(x.text, lines);
    for (std::size_t i = 0; i < rows.size() && i < lines; ++i) {
        // X draws text from its baseline, so the ascent is added: the second row with textY 15, h
        // 15 and ascent 12 lies at 42.
        const int y = x.layout.textY + int(i) * h + x.font->ascent;
        const std::string& row = rows[i];
        // Chosen row by row: plain ASCII goes through the font the layout was measured with,
        // anything else needs the font set.
        if (characterCount(row) == row.size())
            x.api.XDrawString(x.display, x.window, x.gc, x.layout.textX, y, row.data(), int(row.size()));
        else if (x.fontSet)
            x.api.Xutf8DrawString(x.display, x.window, x.fontSet, x.gc, x.layout.textX, y, row.data(),
                                  int(row.size()));
    }
    x.api.XFlush(x.display);
}

} // namespace lustrane::plugin
