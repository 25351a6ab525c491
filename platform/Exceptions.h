#pragma once
// The exception family of the program. Every error that crosses a unit boundary is one of
// these, carrying an English message text; callers catch `Exception` and show `message()`.
//
// A message the program says in several lines ("Can not read file "<f>" as Excel file." and,
// below it, the reader's reason) carries them apart (lines()): a log writes each as a line of
// its own, and a window shows message(), the lines joined by CR LF. Only the program makes
// those lines: a line break inside a line (a file name's, a cell's, a server's message) stays
// inside it, and a log shows it escaped, so no value can begin a line of the log. A message
// made of one text is one line, whatever it holds.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_lines{message}, m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    // A message of the program's lines; no lines is one empty line.
    explicit Exception(QStringList lines)
        : m_lines(lines.isEmpty() ? QStringList{QString()} : std::move(lines)),
          m_message(m_lines.join(QStringLiteral("\r\n"))),
          m_utf8(m_message.toUtf8())
    {
    }
    ~Exception() override = default;
    const QString& message() const noexcept { return m_message; }
    const QStringList& lines() const noexcept { return m_lines; }
    void setMessage(const QString& message)
    {
        m_lines = QStringList{message};
        m_message = message;
        m_utf8 = message.toUtf8();
    }
    const char* what() const noexcept override { return m_utf8.constData(); }
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QStringList m_lines;
    QString m_message;
    QByteArray m_utf8;
};

// The message of any exception: message() of ours, else what() as UTF-8.
inline QString MessageOf(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

// The lines of any exception's message: lines() of ours, else what() as one line.
inline QStringList MessageLinesOf(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->lines();
    return QStringList{QString::fromUtf8(e.what())};
}

// The lines with a text put before the first ("Convert Failed: " + the reason's lines).
inline QStringList Prefixed(const QString& prefix, QStringList lines)
{
    if (lines.isEmpty())
        lines << QString();
    lines.first().prepend(prefix);
    return lines;
}

#define MORVANE_EXCEPTION(Name, Base)                                                   \
    class Name : public Base {                                                          \
    public:                                                                             \
        using Base::Base;                                                               \
        QString className() const override { return QStringLiteral(#Name); }            \
    };

// Input/output failure of a file operation (open, create, write, close).
MORVANE_EXCEPTION(EInOutError, Exception)
// A file that cannot be opened.
MORVANE_EXCEPTION(EFOpenError, Exception)
// A failure of the user settings store.
MORVANE_EXCEPTION(ERegistryException, Exception)
// A text that cannot be converted to the wanted value.
MORVANE_EXCEPTION(EConvertError, Exception)
// A typed cast of a created object that does not hold.
MORVANE_EXCEPTION(EInvalidCast, Exception)
// A silent stop (user abort); never shown as an error.
MORVANE_EXCEPTION(EAbort, Exception)
// A database error reported by the server or the client library.
MORVANE_EXCEPTION(EDatabaseError, Exception)

// An error of the PostgreSQL access layer: the server's (or the client library's) message,
// with the five-character SQLSTATE when the server sent one.
class EUniError : public EDatabaseError {
public:
    explicit EUniError(QString message, QString sqlState = QString())
        : EDatabaseError(std::move(message)), m_sqlState(std::move(sqlState)) {}
    QString className() const override { return QStringLiteral("EUniError"); }
    const QString& sqlState() const noexcept { return m_sqlState; }

    // What else the server said, as psql shows it: DETAIL, HINT and CONTEXT ('' when it
    // sent none), and where in the statement the error lies (the server's 1-based character
    // position; 0 when it named none).
    QString Detail;
    QString Hint;
    QString Context;
    int Position = 0;

    // "canceling statement due to user request": the statement was stopped.
    bool IsCancel() const { return m_sqlState == QLatin1String("57014"); }

private:
    QString m_sqlState;
};
