#pragma once
// Root of the editor components' exceptions. The message is kept as UTF-8 in
// what(); Message() gives it back as text.

#include <QString>
#include <stdexcept>

class EVeError : public std::runtime_error
{
public:
    explicit EVeError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// Raised by the editor control.
class EVeEditError : public EVeError
{
public:
    using EVeError::EVeError;
};

// Raised by the exporters.
class EVeEncoding : public EVeError
{
public:
    using EVeError::EVeError;
};
