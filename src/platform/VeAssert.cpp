#include "platform/VeAssert.h"

EVeAssertion::EVeAssertion(const char *file, int line)
    : std::logic_error(std::string(kAssertionFailure) + " (" + file + ", line " + std::to_string(line) + ")"),
      m_file(file), m_line(line)
{
}

void VeAssertionFailed(const char *file, int line)
{
    throw EVeAssertion(file, line);
}
