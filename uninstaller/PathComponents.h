#pragma once

#include <string>
#include <vector>

// A path as its list of components. Only "/" separates: a backslash is an
// ordinary character in a Linux file name. The absolute flag takes the place
// of a drive or network prefix, so a path keeps its leading "/".
class PathComponents {
public:
    PathComponents() = default;
    explicit PathComponents(const std::string& text);

    void append(const std::string& text);
    std::string toString() const;
    std::string back() const;
    void popBack();
    size_t size() const { return m_components.size(); }
    bool isAbsolute() const { return m_absolute; }
    const std::vector<std::string>& components() const { return m_components; }

private:
    std::vector<std::string> m_components;
    bool m_absolute = false;
};

// True when `path` is `folder` or lies below it (component by component).
bool isWithin(const PathComponents& path, const PathComponents& folder);
