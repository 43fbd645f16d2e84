#pragma once

#include <exception>
#include <string>

namespace lustrane::link {

// Failures of shared memory, events and waits of the host link.
class InterProcessException : public std::exception {
public:
    explicit InterProcessException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

} // namespace lustrane::link
