/*
 * Holds a path as a list of names plus a flag for the leading slash, so paths are compared name by
 * name.
 */
#include "uninstaller/PathComponents.h"

PathComponents::PathComponents(const std::string& text) {
    m_absolute = !text.empty() && text[0] == '/';
    append(text);
}

// Repeated and trailing slashes add no empty names. A leading slash does not make the path
// absolute here: "a" with "/b" appended is "a/b".
void PathComponents::append(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of('/', pos);
        if (start == std::string::npos)
            break;
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        m_components.push_back(text.substr(start, end - start));
        pos = end;
    }
}

std::string PathComponents::toString() const {
    std::string text;
    for (const std::string& component : m_components) {
        if (m_absolute || !text.empty())
            text += '/';
        text += component;
    }
    // The root has no names, so the loop above leaves its text empty.
    if (text.empty() && m_absolute)
        text = "/";
    return text;
}

std::string PathComponents::back() const {
    return m_components.empty() ? std::string() : m_components.back();
}

void PathComponents::popBack() {
    if (!m_components.empty())
        m_components.pop_back();
}

// A path lies within itself. "/opt/app2" is not within "/opt/app", though its text begins the
// same.
bool isWithin(const PathComponents& path, const PathComponents& folder) {
    if (path.isAbsolute() != folder.isAbsolute() || path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (path.components()[i] != folder.components()[i])
            return false;
    return true;
}
