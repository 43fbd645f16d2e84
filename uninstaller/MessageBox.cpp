/*
 * Prints a question to the environment's output and turns the typed line into a button id. The Ok
 * style returns at once without reading anything. The other two repeat their prompt until
 * lowered() makes the line equal to an accepted word, so " YES " counts as yes.
 */
#include "uninstaller/MessageBox.h"

#include "uninstaller/UninstallEnvironment.h"

#include <istream>
#include <ostream>

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // The "\r" matters for input with CRLF line ends, since getline removes only the "\n".
    const size_t start = text.find_first_not_of(" \t\r");
    const size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

} // namespace

int messageBox(const std::string& text, const std::string& caption, MessageStyle style) {
    const UninstallEnvironment& environment = uninstallEnvironment();
    std::ostream& out = *environment.output;
    out << caption << ": " << text << "\n";
    if (style == MessageStyle::Ok) {
        out.flush();
        return kAnswerOk;
    }
    const bool yesNo = style == MessageStyle::YesNo;
    for (;;) {
        out << (yesNo ? "[y/n] " : "[r/c] ");
        out.flush();
        std::string line;
        // Without this way out, a closed input would fail again on each turn and the prompt would
        // repeat forever.
        if (!environment.input || !std::getline(*environment.input, line)) {
            out << "\n";
            return yesNo ? kAnswerNo : kAnswerCancel;
        }
        const std::string answer = lowered(line);
        if (yesNo && (answer == "y" || answer == "yes"))
            return kAnswerYes;
        if (yesNo && (answer == "n" || answer == "no"))
            return kAnswerNo;
        if (!yesNo && (answer == "r" || answer == "retry"))
            return kAnswerRetry;
        if (!yesNo && (answer == "c" || answer == "cancel"))
            return kAnswerCancel;
    }
}
