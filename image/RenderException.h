#pragma once

#include <exception>

namespace lustrane {

// A render failed.
class RenderException : public std::exception {
public:
    const char* what() const noexcept override { return "render failed"; }
};

// A render was aborted; the render engine ends it with the result 1.
class RenderAbortException : public RenderException {
public:
    const char* what() const noexcept override { return "render aborted"; }
};

} // namespace lustrane
