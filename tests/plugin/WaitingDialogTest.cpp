/*
 * Checks the dialog's layout arithmetic and wording through plain functions, then drives real
 * dialogs on an X server. In those X tests run() blocks the test, so the first hook it is given
 * plays user and host: it counts ticks and uses the count to decide when to focus, click, press a
 * key or end the dialog. These actions go out on the fixture's own connection and reach the dialog
 * as events from the server, which is why they are flushed and then given some ticks to arrive.
 * The second hook answers whether the application is alive, and the third counts or ignores
 * requests to bring its window to the front.
 */
#include "plugin/WaitingDialog.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace lustrane::plugin;

namespace {

// The steady clock keeps a change of the system time during a run out of the result. The cast cuts
// off the fraction, so 2000.9 ms counts as 2000.
std::int64_t msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

// The line count is characters / 50 + 1 in whole numbers, so an exact multiple gets a further
// line: 49 gives 1, 50 gives 2 and 150 gives 4. For 120 characters the text is 3 × 13 = 39 high
// and the dialog, with a margin line above and below, 65.
TEST(WaitingDialogLayout, OneLinePerFiftyCharactersRoundedDownAndOneMore) {
    struct Case {
        std::size_t characters;
        int lines;
    };
    // The two differ so that mixing up width and height would show. With 6 the dialog is 348 wide
    // and its text 300 from x 24, which leaves 24 on the right as well.
    const int cw = 6, h = 13;
    for (const Case& c : {Case{0, 1}, Case{49, 1}, Case{50, 2}, Case{120, 3}, Case{150, 4}}) {
        SCOPED_TRACE(c.characters);
        const WaitingDialogLayout l = waitingDialogLayout(c.characters, cw, h);
        EXPECT_EQ(l.textHeight, c.lines * h);
        EXPECT_EQ(l.height, (c.lines + 2) * h);
        EXPECT_EQ(l.width, 58 * cw);
        EXPECT_EQ(l.textWidth, 50 * cw);
        EXPECT_EQ(l.textX, 4 * cw);
        EXPECT_EQ(l.textY, h);
    }
}

TEST(WaitingDialogText, FollowsTheUsersLanguage) {
    // rfind from position 0 can match only at the start of the text, so a result of 0 means that
    // the text begins with these words.
    EXPECT_EQ(waitingDialogText("ja_JP.UTF-8").rfind("Quorvel Software のプラグイン", 0), 0u);
    for (const char* other : {"en_GB.UTF-8", "de_DE", "C", ""})
        EXPECT_EQ(waitingDialogText(other).rfind("The Quorvel Software plug-in is running", 0), 0u) << other;
    // The three escaped bytes are one character in UTF-8, so five bytes count as three. The
    // literal is split before the b because b is a hexadecimal digit and would be read as part of
    // the escape.
    EXPECT_EQ(characterCount("a\xE3\x81\xAE" "b"), 3u);
}

TEST(WaitingDialogText, NamesTheEditorThePlugInRunsIn) {
    // The newline in the searched text makes sure that the sentence starts a line of its own.
    EXPECT_NE(
        waitingDialogText("en", "GIMP").find("\nTo return to GIMP, please go to the Quorvel Software Window"),
        std::string::npos);
    // With no editor named, the text falls back to a general phrase instead of leaving a gap.
    EXPECT_NE(waitingDialogText("en").find("To return to the image editor, please"), std::string::npos);
    EXPECT_NE(waitingDialogText("ja", "GIMP").find("GIMP に戻るには、"), std::string::npos);
    // An editor's name written into the wording itself, instead of the one passed in, would be
    // caught here in both languages.
    for (const char* language : {"en", "ja"})
        EXPECT_EQ(waitingDialogText(language, "GIMP").find("Photoshop"), std::string::npos) << language;
}

TEST(WaitingDialogText, WithoutADisplayThereIsNoDialog) {
    // Null if the variable is unset. After the change the pointer serves only to tell unset from
    // empty, so that an unset variable is removed again and later tests in this process find the
    // environment as it was.
    const char* saved = std::getenv("DISPLAY");
    // Copied before setenv, which may invalidate the text that getenv pointed to.
    const std::string before = saved ? saved : "";
    ::setenv("DISPLAY", ":9871", 1);
    EXPECT_EQ(WaitingDialog::open(0, waitingDialogText("en")), nullptr);
    if (saved)
        ::setenv("DISPLAY", before.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
}

// Against the X server of the test run (label xvfb): a host window of the
// test's own, watched and typed into through a second connection.
class WaitingDialogOnX : public ::testing::Test {
protected:
    // The skip and the failed assertion both return from here, and the test body does not run.
    // TearDown runs even then.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!display || !*display || (platform && std::string(platform) == "offscreen"))
            GTEST_SKIP() << "needs a display (ctest -L xvfb)";
        // One connection for the whole suite: a virtual server whose last client
        // leaves resets, and may not take the next one.
        static Display* shared = XOpenDisplay(nullptr);
        // The static is set up by the first test that gets here and shared by later ones, while
        // each test has a fixture object and a host window of its own.
        x = shared;
        ASSERT_NE(x, nullptr);
        XSetWindowAttributes a{};
        a.override_redirect = True; // stays where it is put, with or without a window manager
        // The position 200, 150 and the size 600 × 400 come back as numbers in the centring
        // checks, so change them together.
        parent = XCreateWindow(x, DefaultRootWindow(x), 200, 150, 600, 400, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &a);
        XMapWindow(x, parent);
        // Waits until the server has created and mapped the window. The dialog has another
        // connection, and requests on two connections have no order between them otherwise.
        XSync(x, False);
    }
    void TearDown() override {
        // Still null after a skip or a failed connection, when there is no window to destroy.
        if (!x)
            return;
        XDestroyWindow(x, parent);
        XSync(x, False);
    }
    // Asks the server each time, so the size is the one the window really has and not one the
    // dialog reports about itself.
    XWindowAttributes attributes(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(x, w, &a);
        return a;
    }
    // Sends a made-up key press to the window, with no need for a keyboard or for the focus to be
    // there.
    void press(Window w, KeySym key) {
        XEvent e{};
        e.xkey.type = KeyPress;
        e.xkey.display = x;
        e.xkey.window = w;
        e.xkey.root = DefaultRootWindow(x);
        // Events carry key codes, so the symbol goes through the server's keyboard mapping first.
        e.xkey.keycode = XKeysymToKeycode(x, key);
        e.xkey.same_screen = True;
        XSendEvent(x, w, True, KeyPressMask, &e);
        // Without the flush the event could stay in this connection's buffer while the test waits
        // for its effect.
        XFlush(x);
    }
    // Reads a property in one of two forms. Eight-bit data is returned as text; 32-bit data goes
    // out through the pointers, items 0 and 2 if both are given, else item 0 alone. The outputs
    // stay untouched if the property is missing or too short, so callers preset them to values
    // that fail their checks.
    std::string property(Window w, const char* name, long* first = nullptr, long* third = nullptr) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        std::string text;
        // The length of 64 is in units of 32 bits, so at most 256 bytes are read.
        if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 64, False, AnyPropertyType, &type, &format,
                               &items, &after, &data) == Success && data) {
            if (format == 8)
                text.assign(reinterpret_cast<char*>(data), items);
            // Xlib hands over 32-bit items as an array of long, even where long has 64 bits, so
            // the cast must be to long and not to a 32-bit type.
            if (format == 32 && items >= 3 && first && third) {
                *first = reinterpret_cast<long*>(data)[0];
                *third = reinterpret_cast<long*>(data)[2];
            }
            if (format == 32 && items >= 1 && first && !third)
                *first = reinterpret_cast<long*>(data)[0];
            // Xlib allocated the data, and the text has its own copy by now.
            XFree(data);
        }
        return text;
    }

    Display* x = nullptr;
    Window parent = 0;
};

TEST_F(WaitingDialogOnX, StartsAsAnUncaptionedOneByOneAndTakesTheSizeOfItsTextOnFocusOverTheHost) {
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        const std::string text = waitingDialogText(language);
        auto dialog = WaitingDialog::open(parent, text, false);
        ASSERT_TRUE(dialog);
        const Window w = dialog->window();
        // A sizedAt of -1 means that the dialog was never seen laid out.
        int ticks = 0, fronts = 0, sizedAt = -1;
        bool smallBeforeFocus = true;
        XWindowAttributes laidOut{};
        const WaitingDialog::Hooks hooks{[&] {
                                             ++ticks;
                                             const XWindowAttributes a = attributes(w);
                                             // A window manager may give the focus first.
                                             if (dialog->focusCount() == 0)
                                                 smallBeforeFocus = smallBeforeFocus && a.width == 1 && a.height == 1;
                                             // The first five ticks only watch, so that the small
                                             // size is seen before the sixth gives the focus.
                                             if (ticks <= 5) {
                                             } else if (ticks == 6) {
                                                 // X refuses the focus to a window that is not
                                                 // viewable yet, another reason not to do this on the
                                                 // first tick.
                                                 XSetInputFocus(x, w, RevertToParent, CurrentTime);
                                                 XFlush(x);
                                             } else if (a.width > 1 && sizedAt < 0) {
                                                 // Set once, on the first tick that finds the window
                                                 // wider than 1, and the size is kept for the checks
                                                 // after the run.
                                                 sizedAt = ticks;
                                                 laidOut = a;
                                                 dialog->end();
                                             } else if (ticks > 300) {
                                                 // Gives up after about 600 ms of sleeping, so a
                                                 // dialog that is never laid out fails the sizedAt
                                                 // check instead of hanging the test.
                                                 dialog->end();
                                             }
                                             std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                             return false;
                                         },
                                         [] { return true; }, [&] { ++fronts; }};
        EXPECT_EQ(dialog->run(hooks), WaitingDialog::End::Ended);
        EXPECT_TRUE(smallBeforeFocus) << "1 × 1 until the focus comes";
        ASSERT_GT(sizedAt, 0) << "the focus lays it out";
        EXPECT_GE(fronts, 1) << "activated, it brings the application's window to the front";
        // The Japanese text where the display has fonts for it, else the English one.
        const std::string shown = dialog->text();
        EXPECT_TRUE(shown == text || shown == waitingDialogText("en"));
        // Built from the character size the dialog measured, so the expected numbers hold for
        // whatever font the server offers.
        const WaitingDialogLayout l =
            waitingDialogLayout(characterCount(shown), dialog->characterWidth(), dialog->characterHeight());
        EXPECT_EQ(laidOut.width, l.width);
        EXPECT_EQ(laidOut.height, l.height);
        // The division is in whole numbers: 120 characters give 2 + 3 = 5 lines, three of text and
        // two of margin.
        EXPECT_EQ(l.height, int(characterCount(shown) / 50 + 3) * dialog->characterHeight());
        Window child;
        int left = 0, top = 0;
        // Translates the window's corner to the root window. Its attributes give a position
        // relative to its parent, which under a window manager may be a frame.
        XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
        // A width of 348, for example, gives 200 + 252 / 2 = 326.
        EXPECT_EQ(left, 200 + (600 - l.width) / 2) << "centred on the host's window";
        EXPECT_EQ(top, 150 + (400 - l.height) / 2);
        EXPECT_EQ(property(w, "WM_NAME"), "Lustrane 7");
        long flags = -1, decorations = -1;
        property(w, "_MOTIF_WM_HINTS", &flags, &decorations);
        // In the Motif hints this bit says that the decorations field counts; without it the zero
        // below would have no effect.
        EXPECT_EQ(flags, 2);
        EXPECT_EQ(decorations, 0) << "no caption and no close box";
        long transientFor = 0;
        // This property holds a single window, so only the first pointer is passed.
        property(w, "WM_TRANSIENT_FOR", &transientFor);
        EXPECT_EQ(Window(transientFor), parent);
    }
}

// "To return to GIMP" is shorter than the text's line count allows for, but its
// words need four lines of 50 characters: the dialog grows rather than break a word.
TEST_F(WaitingDialogOnX, GrowsToTheLinesItsWordsNeed) {
    auto dialog = WaitingDialog::open(parent, waitingDialogText("en", "GIMP"), false);
    ASSERT_TRUE(dialog);
    const Window w = dialog->window();
    int ticks = 0;
    XWindowAttributes laidOut{};
    const WaitingDialog::Hooks hooks{[&] {
                                         ++ticks;
                                         const XWindowAttributes a = attributes(w);
                                         if (ticks == 3) {
                                             XSetInputFocus(x, w, RevertToParent, CurrentTime);
                                             // Laid out or out of time, the size is recorded
                                             // either way; if the focus had no effect, the 1 × 1
                                             // window fails the height check.
                                             XFlush(x);
                                         } else if ((ticks > 3 && a.width > 1) || ticks > 300) {
                                             laidOut = a;
                                             dialog->end();
                                         }
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         return false;
                                     },
                                     [] { return true; }, [] {}};
    dialog->run(hooks);
    const int h = dialog->characterHeight();
    // Shows that the count alone asks for three lines, so the fourth line in the next check can
    // come only from wrapping at words.
    EXPECT_EQ(characterCount(dialog->text()) / 50 + 1, 3u);
    EXPECT_EQ(laidOut.height, (4 + 2) * h) << "four lines of words and the margins";
}

// A click on the dialog that already has the focus brings no focus event: the
// click itself asks for the application's window.
TEST_F(WaitingDialogOnX, AClickAsksForTheApplicationsWindowWhenTheFocusIsAlreadyThere) {
    auto dialog = WaitingDialog::open(parent, waitingDialogText("en", "GIMP"));
    ASSERT_TRUE(dialog);
    int ticks = 0, fronts = 0, frontsBeforeClick = -1;
    const WaitingDialog::Hooks hooks{[&] {
                                         ++ticks;
                                         if (ticks == 40) {
                                             // Taken before the click is sent, so requests caused
                                             // by opening and focusing the dialog in the first 39
                                             // ticks are not put down to the click.
                                             frontsBeforeClick = fronts;
                                             XEvent e{};
                                             e.xbutton.type = ButtonPress;
                                             e.xbutton.display = x;
                                             e.xbutton.window = dialog->window();
                                             e.xbutton.root = DefaultRootWindow(x);
                                             e.xbutton.button = Button1;
                                             e.xbutton.x = e.xbutton.y = 5;
                                             e.xbutton.same_screen = True;
                                             XSendEvent(x, dialog->window(), True, ButtonPressMask, &e);
                                             XFlush(x);
                                         }
                                         // Forty more ticks let the click arrive and would also
                                         // let a second, unwanted request show.
                                         if (ticks > 80)
                                             dialog->end();
                                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                         return false;
                                     },
                                     [] { return true; }, [&] { ++fronts; }};
    EXPECT_EQ(dialog->run(hooks), WaitingDialog::End::Ended);
    // Still -1 if the run ended before tick 40, and then the comparison below would mean nothing.
    ASSERT_GE(frontsBeforeClick, 0);
    EXPECT_EQ(fronts, frontsBeforeClick + 1) << "the click, with no focus event, asked once";
}

TEST_F(WaitingDialogOnX, EnterEndsItEscapeDoesNot) {
    struct Case {
        bool enter; // else the OK handler ends it
        WaitingDialog::End end;
    };
    for (const Case& c : {Case{true, WaitingDialog::End::Enter}, Case{false, WaitingDialog::End::Ended}}) {
        SCOPED_TRACE(c.enter);
        auto dialog = WaitingDialog::open(parent, waitingDialogText("en"));
        ASSERT_TRUE(dialog);
        // afterEscape stays -1 if Escape ends the run before tick 30.
        int ticks = 0, afterEscape = -1;
        const WaitingDialog::Hooks hooks{[&] {
                                             ++ticks;
                                             if (ticks == 3)
                                                 press(dialog->window(), XK_Escape);
                                             if (ticks == 30)
                                                 afterEscape = ticks;
                                             // Both cases wait out the same 27 ticks after Escape,
                                             // then part: one presses Enter, the other calls
                                             // end().
                                             if (ticks == 30 && c.enter)
                                                 press(dialog->window(), XK_Return);
                                             if (ticks == 30 && !c.enter)
                                                 dialog->end();
                                             if (ticks > 300)
                                                 dialog->end();
                                             std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                             return false;
                                         },
                                         [] { return true; }, [] {}};
        EXPECT_EQ(dialog->run(hooks), c.end);
        EXPECT_EQ(afterEscape, 30) << "Escape did not end it";
        // Separates a prompt end after tick 30 from the fallback above 300.
        EXPECT_LT(ticks, 100) << "Enter ended it at once";
    }
}

TEST_F(WaitingDialogOnX, EndsWithinAbout2250MsOnceTheApplicationHasDied) {
    auto dialog = WaitingDialog::open(parent, waitingDialogText("en"));
    ASSERT_TRUE(dialog);
    const auto start = std::chrono::steady_clock::now();
    int livenessChecks = 0;
    const WaitingDialog::Hooks hooks{[] {
                                         // No request comes: each tick waits its 250 ms.
                                         std::this_thread::sleep_for(std::chrono::milliseconds(250));
                                         return false;
                                     },
                                     [&] {
                                         // False says that the application is gone. The count of 1
                                         // expected below means that this one answer is enough and
                                         // that it is not asked for during the silence before.
                                         ++livenessChecks;
                                         return false;
                                     },
                                     [] {}};
    EXPECT_EQ(dialog->run(hooks), WaitingDialog::End::Died);
    const std::int64_t ms = msSince(start);
    EXPECT_EQ(livenessChecks, 1);
    EXPECT_GE(ms, 2000) << "after more than 2000 ms of silence";
    // Eight ticks take about 2000 ms and nine about 2250, which leaves some 450 ms for a slow
    // machine.
    EXPECT_LE(ms, 2700);
}
