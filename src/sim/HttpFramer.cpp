/*
 * Tracks HTTP/1.1 request boundaries byte by byte without keeping bodies, so each request's size
 * can be judged before the HTTP server buffers it. feed runs a state machine. Head gathers the
 * request line and headers, and headComplete reads the framing headers to choose what follows:
 * Body for a Content-Length, or ChunkSize, ChunkData and ChunkDataEnd for a chunked body, then
 * Trailers after the last chunk. After that it returns to Head for the next pipelined request.
 * Only the head and the current chunk-size or trailer line are kept, in m_line.
 */
#include "sim/HttpFramer.h"

#include <QList>

namespace {

// Caps a single chunk-size or trailer line, including any chunk extension.
constexpr qint64 kMaxChunkLine = 1024;

} // namespace

HttpFramer::HttpFramer(qint64 maxBodyBytes)
    : m_maxBody(maxBodyBytes)
{
}

HttpFramer::Verdict HttpFramer::feed(const char *data, qint64 size)
{
    qint64 i = 0;
    // A stored verdict stops the loop before any byte is read, so every later feed returns it
    // unchanged.
    while (i < size && m_verdict == Verdict::Continue) {
        switch (m_state) {
        case State::Head: {
            // Leading blank lines between requests are allowed (RFC 9112, 2.2).
            if (m_line.isEmpty() && (data[i] == '\r' || data[i] == '\n')) {
                ++i;
                break;
            }
            m_line.append(data[i++]);
            // The check runs per byte, so a head fails at the byte that takes it past 65536,
            // before any terminator is seen.
            if (m_line.size() > kMaxHeaderBytes)
                return fail(Verdict::HeaderTooLarge);
            // Bare LF line endings are accepted as well as CRLF.
            if (m_line.endsWith("\r\n\r\n") || m_line.endsWith("\n\n")) {
                const Verdict v = headComplete();
                if (v != Verdict::Continue)
                    return fail(v);
            }
            break;
        }
        case State::Body: {
            // Body bytes are only counted, never stored, and a body split across feeds continues
            // where it stopped.
            const qint64 take = std::min(m_remaining, size - i);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::Head;
            break;
        }
        case State::ChunkSize:
        case State::Trailers: {
            m_line.append(data[i++]);
            if (m_line.size() > kMaxChunkLine)
                return fail(Verdict::Malformed);
            if (!m_line.endsWith('\n'))
                break;
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            if (m_state == State::Trailers) {
                if (line.isEmpty())
                    m_state = State::Head;
                break;
            }
            bool ok = false;
            const qsizetype extension = line.indexOf(';');
            const QByteArray hex = (extension < 0 ? line : line.left(extension)).trimmed();
            // At most 15 hex digits keeps the value within qint64; a longer size is Malformed.
            const qint64 chunk = hex.size() <= 15 ? hex.toLongLong(&ok, 16) : -1;
            if (!ok || chunk < 0)
                return fail(Verdict::Malformed);
            // The total is checked when each chunk size is read, so a chunk that would pass the
            // limit is refused before its data arrives.
            m_bodyTotal += chunk;
            if (m_bodyTotal > m_maxBody)
                return fail(Verdict::TooLarge);
            m_remaining = chunk;
            // A zero-size chunk ends the data; trailer lines follow until an empty line.
            m_state = chunk == 0 ? State::Trailers : State::ChunkData;
            break;
        }
        case State::ChunkData: {
            const qint64 take = std::min(m_remaining, size - i);
            i += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_state = State::ChunkDataEnd;
            break;
        }
        case State::ChunkDataEnd:
            // The CRLF after a chunk's data.
            if (data[i] == '\n')
                m_state = State::ChunkSize;
            else if (data[i] != '\r')
                return fail(Verdict::Malformed);
            ++i;
            break;
        }
    }
    return m_verdict;
}

HttpFramer::Verdict HttpFramer::headComplete()
{
    const QList<QByteArray> lines = m_line.split('\n');
    m_line.clear();
    qint64 length = -1;
    bool chunked = false;
    bool upgrade = false;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QByteArray line = lines.at(n).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            // At most 18 digits keeps the value within qint64.
            const qint64 v = value.size() <= 18 ? value.toLongLong(&ok) : -1;
            // Two different lengths, or one that is not a plain number, are a smuggling attempt.
            if (!ok || v < 0 || (length >= 0 && v != length))
                return Verdict::Malformed;
            length = v;
        } else if (name == "transfer-encoding") {
            // A Transfer-Encoding without "chunked" gives Malformed, because the end of such a
            // body cannot be found here.
            if (value.toLower().contains("chunked"))
                chunked = true;
            else
                return Verdict::Malformed;
        } else if (name == "upgrade" && value.toLower() == "websocket") {
            upgrade = true;
        }
    }
    // Having both framings at once leaves the body length ambiguous.
    if (chunked && length >= 0)
        return Verdict::Malformed;
    if (length > m_maxBody)
        return Verdict::TooLarge;
    // This is checked after the size limit, so an upgrade request that declares an oversized body
    // is still TooLarge.
    if (upgrade)
        return Verdict::Upgrade;
    m_bodyTotal = 0;
    if (chunked) {
        m_state = State::ChunkSize;
    } else if (length > 0) {
        m_remaining = length;
        m_state = State::Body;
    }
    return Verdict::Continue;
}
