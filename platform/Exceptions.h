#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Common base of the program's own exceptions. The message is kept as UTF-8
// in what(); Message() gives it back as a QString.
class ENimbrelException : public std::runtime_error
{
public:
    explicit ENimbrelException(const QString &Message)
        : std::runtime_error(Message.toUtf8().toStdString())
    {
    }
    explicit ENimbrelException(const char *Utf8Message)
        : std::runtime_error(Utf8Message)
    {
    }

    QString Message() const { return QString::fromUtf8(what()); }
    operator QString() const { return Message(); }
};
