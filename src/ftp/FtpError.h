#pragma once
// Failures of the FTP client. The message is for the user: it never holds a
// password (the client removes it before raising).

#include "platform/VeError.h"

class EFtpError : public EVeError
{
public:
    explicit EFtpError(const QString &message, int replyCode = 0) : EVeError(message), m_replyCode(replyCode) {}
    // The server's reply code when the server refused; 0 for local failures.
    int ReplyCode() const { return m_replyCode; }

private:
    int m_replyCode;
};

// A connection or transfer that took longer than its time-out.
class EFtpTimeout : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The user cancelled.
class EFtpCancelled : public EFtpError
{
public:
    using EFtpError::EFtpError;
};

// The user (or the caller on the user's behalf) declined a step: nothing was
// changed, and there is nothing to show.
class EFtpDeclined : public EFtpError
{
public:
    using EFtpError::EFtpError;
};
