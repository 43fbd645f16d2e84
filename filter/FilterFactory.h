#pragma once

#include <memory>

namespace lustrane {

class Filter;

// Kind 0 makes a new umbrella filter with every parameter declared; no other
// kind exists (an empty pointer). Exceptions from construction pass through.
std::shared_ptr<Filter> createFilter(int kind);

} // namespace lustrane
