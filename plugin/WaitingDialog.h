#pragma once

// The small dialog over the host's window while the filter window is up: it
// serves the application's requests on a 10 ms tick, hands the foreground to
// the application when it is activated or clicked (a click also brings its
// minimised window back), and ends on OK or Cancel (a handler's
// end()), on Enter, or when the application has died. Drawn with Xlib, loaded
// at run time: without the library or a display there is no dialog.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lustrane::plugin {

// The dialog's text by the user's language (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG): Japanese for "ja...", else English. Null reads the environment.
// hostName is the editor the user returns to; empty, the text says "the image editor".
std::string waitingDialogText(const char* language = nullptr, const std::string& hostName = {});
// Characters of a UTF-8 text, as the dialog counts them for its size.
std::size_t characterCount(const std::string& utf8);

// The dialog's layout for a text of n characters in a font of average
// character width cw and height h: one line per 50 characters, rounded down,
// and one more.
struct WaitingDialogLayout {
    int textX, textY, textWidth, textHeight;
    int width, height;
};
WaitingDialogLayout waitingDialogLayout(std::size_t characters, int cw, int h);

class WaitingDialog {
public:
    enum class End { Ended, Enter, Died };
    struct Hooks {
        std::function<bool()> pollOneRequest;        // one request, waiting up to 250 ms
        std::function<bool()> isRemoteAlive;
        std::function<void()> bringApplicationToFront;
        // The application's process: a click brings its minimised windows back.
        std::int64_t applicationProcessId = 0;
    };
    // Over the X11 window parent (0: the screen). Null without a display.
    // focusOnMap asks for the focus once the dialog shows, as a new dialog has it.
    // english is shown where the display has no fonts for text (empty: the English text without a name).
    static std::unique_ptr<WaitingDialog> open(unsigned long parent, const std::string& text,
                                               bool focusOnMap = true, const std::string& english = {});
    ~WaitingDialog();
    WaitingDialog(const WaitingDialog&) = delete;
    WaitingDialog& operator=(const WaitingDialog&) = delete;

    // Until end(), Enter, or the application's death (after more than 2000 ms
    // without a request). A hook's exception leaves through here.
    End run(const Hooks& hooks);
    void end() { m_ended = true; }

    unsigned long window() const;
    // The text shown: the one given, or the English one where the display has no fonts for it.
    const std::string& text() const;
    // Times the dialog became active or had the focus.
    int focusCount() const { return m_count; }
    // The font's average character width and height, as the layout takes them.
    int characterWidth() const;
    int characterHeight() const;

private:
    struct X;
    explicit WaitingDialog(std::unique_ptr<X> x);
    void handleEvents(const Hooks& hooks);
    void activate(const Hooks& hooks);
    void restoreMinimisedWindowsOf(std::int64_t processId);
    void setFocus();
    void layOut();
    void draw();
    void waitForEvents(int ms);

    std::unique_ptr<X> m_x;
    bool m_ended = false;
    bool m_enter = false;
    int m_count = 0;
    bool m_laidOut = false;
};

} // namespace lustrane::plugin
