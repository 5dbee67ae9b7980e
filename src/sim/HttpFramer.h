#pragma once

#include <QByteArray>

/// Follows the request boundaries of one HTTP/1.1 connection from its raw bytes, so limits
/// apply before a body is buffered: a declared length above the limit is refused at once,
/// a chunked body as soon as its running total passes the limit.
class HttpFramer final
{
public:
    enum class Verdict {
        Continue,       ///< keep feeding
        TooLarge,       ///< 413: body over the limit
        HeaderTooLarge, ///< 431: request line and headers over kMaxHeaderBytes
        Malformed,      ///< 400: framing that cannot be followed safely
        Upgrade,        ///< a WebSocket upgrade: the rest is not HTTP
    };

    explicit HttpFramer(qint64 maxBodyBytes);

    /// Feeds bytes as they arrive; once a verdict other than Continue is given, it sticks.
    Verdict feed(const char *data, qint64 size);
    Verdict feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }

    static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers };

    Verdict headComplete();
    Verdict fail(Verdict v)
    {
        m_verdict = v;
        return v;
    }

    qint64 m_maxBody;
    State m_state = State::Head;
    Verdict m_verdict = Verdict::Continue;
    QByteArray m_line; ///< head, chunk-size line or trailer being collected
    qint64 m_remaining = 0;
    qint64 m_bodyTotal = 0;
};
