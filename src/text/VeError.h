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

// Errors of the list and stream classes. Like the class library's, they derive
// from the general exception class, not from EVeError.
class EVeClassError : public std::runtime_error
{
public:
    explicit EVeClassError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// "List index out of bounds (%d)", "String list does not allow duplicates",
// "Operation not allowed on sorted list".
class EStringListError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

// "Stringlist capacity cannot be smaller than count".
class EListError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

// "Cannot open file "%s". %s"
class EFOpenError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

// "Cannot create file "%s". %s"
class EFCreateError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

// "Stream read error" / "Stream write error".
class EReadError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};

class EWriteError : public EVeClassError
{
public:
    using EVeClassError::EVeClassError;
};
