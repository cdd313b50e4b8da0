#pragma once
// Failures that reach the user carry a message text. EVeError is the base of
// every such exception; EConvertError reports text that does not convert to
// the value asked for (a GUID, a font, a number).

#include <QString>

#include <stdexcept>

class EVeError : public std::runtime_error
{
public:
    explicit EVeError(const QString &message);
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};

class EConvertError : public EVeError
{
public:
    using EVeError::EVeError;
};
