/*
 * Opens a web address with xdg-open under the account of the person who started the program. The
 * address is trimmed and checked first, then root rights are dropped, and only then is the
 * environment built and the child started. Dropping the rights changes the whole process and
 * cannot be undone, so callers do their privileged work before.
 */
#include "uninstaller/WebPage.h"

#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

bool isSpace(char c) {
    return (c >= 9 && c <= 13) || c == ' ';
}

bool isPlainWebAddress(const std::string& url) {
    if (url.compare(0, 8, "https://") != 0 && url.compare(0, 7, "http://") != 0)
        return false;
    for (char c : url) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

long invokingUid() {
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* value = std::getenv(name);
        // At most nine digits are accepted, so the value stays below 1000000000 and fits even a
        // 32-bit long. A variable that is unset or malformed is skipped in favour of the next one.
        if (!value || !*value || std::strlen(value) > 9 ||
            std::strspn(value, "0123456789") != std::strlen(value))
            continue;
        return std::strtol(value, nullptr, 10);
    }
    return -1;
}

// Becomes the invoking user for the rest of the process.
bool dropToInvokingUser(std::vector<std::string>& environment) {
    if (::geteuid() != 0)
        return ::getuid() != 0;
    const long uid = invokingUid();
    // Covers both -1, when no variable named a user, and 0, which would mean staying root.
    if (uid <= 0)
        return false;
    const passwd* entry = ::getpwuid(static_cast<uid_t>(uid));
    if (!entry)
        return false;
    // Copied at once, because getpwuid returns static storage that later account lookups may
    // overwrite.
    const std::string name = entry->pw_name;
    const std::string home = entry->pw_dir;
    const gid_t gid = entry->pw_gid;
    // The order matters: groups and group id can only be changed while still root, so setuid comes
    // last.
    if (::initgroups(name.c_str(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(static_cast<uid_t>(uid)) != 0)
        return false;
    // The final setuid(0) is a probe: if it succeeds, the way back to root is still open and the
    // drop counts as failed.
    if (::getuid() != static_cast<uid_t>(uid) || ::geteuid() != static_cast<uid_t>(uid) || ::setuid(0) == 0)
        return false;
    environment.push_back("HOME=" + home);
    environment.push_back("USER=" + name);
    environment.push_back("LOGNAME=" + name);
    return true;
}

} // namespace

std::string trimText(const std::string& text) {
    size_t end = text.size();
    // Spaces go before NULs, so a space standing in front of a trailing NUL survives;
    // isPlainWebAddress then refuses such an address.
    while (end > 0 && isSpace(text[end - 1]))
        --end;
    while (end > 0 && text[end - 1] == '\0')
        --end;
    size_t start = 0;
    while (start < end && isSpace(text[start]))
        ++start;
    return text.substr(start, end - start);
}

void openUrlAsShellUser(const std::string& address) {
    const std::string url = trimText(address);
    if (!isPlainWebAddress(url))
        return;
    std::vector<std::string> overrides;
    if (!dropToInvokingUser(overrides))
        return;

    std::vector<std::string> variables;
    for (char** p = environ; *p; ++p) {
        const std::string entry = *p;
        // The key keeps its '=', so HOME= matches the HOME override but not a variable whose name
        // merely begins with HOME.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.compare(0, key.size(), key) == 0;
        if (!replaced)
            variables.push_back(entry);
    }
    variables.insert(variables.end(), overrides.begin(), overrides.end());
    // These pointers lead into the strings of variables, which must not change until the child is
    // started.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, envp.data()) != 0)
        return;
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again; the child's exit status is
    // not looked at.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
