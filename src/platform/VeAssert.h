#pragma once
// Internal consistency checks between the system's own parts. A failed check
// raises EVeAssertion with the message "Assertion failure" and the source
// position; it never reports a user's error.

#include <stdexcept>
#include <string>

class EVeAssertion : public std::logic_error
{
public:
    EVeAssertion(const char *file, int line);
    const std::string &File() const { return m_file; }
    int Line() const { return m_line; }

private:
    std::string m_file;
    int m_line;
};

inline constexpr const char *kAssertionFailure = "Assertion failure";

[[noreturn]] void VeAssertionFailed(const char *file, int line);

#define VE_ASSERT(condition)                                                                                 \
    do {                                                                                                       \
        if (!(condition))                                                                                      \
            ::VeAssertionFailed(__FILE__, __LINE__);                                                           \
    } while (false)
