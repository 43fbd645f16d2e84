#pragma once

#include <new>

namespace lustrane {

// std::bad_alloc whose what() is the fixed text "bad allocation", whatever the
// standard library would say.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

} // namespace lustrane
