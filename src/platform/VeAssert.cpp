/*
 * Builds the message text for EVeAssertion and throws it when a VE_ASSERT fails. The exception
 * keeps the file and line as separate members as well as in its text.
 */
#include "platform/VeAssert.h"

namespace {

// "Assertion failure (file, line n)".
std::string AssertionText(const char *file, int line)
{
    std::string text(kAssertionFailure);
    text.append(" (").append(file).append(", line ").append(std::to_string(line)).append(")");
    return text;
}

} // namespace

EVeAssertion::EVeAssertion(const char *file, int line)
    : std::logic_error(AssertionText(file, line)), m_file(file), m_line(line)
{
}

void VeAssertionFailed(const char *file, int line)
{
    throw EVeAssertion(file, line);
}
