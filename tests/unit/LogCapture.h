/*
 * Swaps in a Qt message handler for the capture's lifetime and keeps each message, passed through
 * Redactor::redact, in a static list beside a parallel list of its level. Both lists sit behind a
 * mutex, and the queries are static, so they read what the current capture has collected. Each
 * message is still forwarded to the handler that was installed before.
 */
#pragma once

#include <client/app/Logging.h>

#include <QMutex>
#include <QStringList>

#include <optional>

namespace qb::test {

/// Keeps every log line as it would reach the console (after redaction) while it exists.
class LogCapture
{
public:
    // The handler being replaced is saved so handle() can chain to it and the destructor can put
    // it back.
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        // The earlier handler is reinstated before the lists are cleared, so no new line is
        // appended during the clear and the next capture starts empty.
        qInstallMessageHandler(s_previous);
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_types.clear();
    }
    [[nodiscard]] static bool contains(const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        for (const QString &line : std::as_const(s_lines))
            if (line.contains(text))
                return true;
        return false;
    }
    /// The level of the first line that contains `text`; nothing when no line does.
    [[nodiscard]] static std::optional<QtMsgType> levelOf(const QString &text)
    {
        QMutexLocker lock(&s_mutex);
        // Lines and levels are appended together under one lock, so index i of both lists belongs
        // to the same message.
        for (qsizetype i = 0; i < s_lines.size(); ++i)
            if (s_lines.at(i).contains(text))
                return s_types.at(i);
        return std::nullopt;
    }
    [[nodiscard]] static QString text()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&s_mutex);
            // Only the redacted text is kept, so a search for a value the redactor masks finds
            // nothing; the secret checks in the tests rely on this.
            s_lines << Redactor::redact(message);
            s_types << type;
        }
        // Forwarding happens after the lock is released, so the earlier handler runs without
        // holding s_mutex.
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QList<QtMsgType> s_types;
};

} // namespace qb::test
