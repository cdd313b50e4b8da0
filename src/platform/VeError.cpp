/*
 * The message is kept as a QString, and also converted with toStdString for what().
 */
#include "platform/VeError.h"

EVeError::EVeError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
