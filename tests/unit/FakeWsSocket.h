/*
 * A scriptable WsSocket whose two flags separate a started connection (`active`, set by open())
 * from a finished handshake (`open_`, set only by serverOpens()). The code under test drives
 * open(), sendText() and close(), while the test plays the server with serverOpens(),
 * serverCloses() and serverSends(). Every frame the client sends is kept as parsed JSON in `sent`.
 * FakeWsFactory hands out such sockets through a closure and keeps raw pointers to them, while the
 * caller of the closure owns each one.
 */
#pragma once

#include <client/realtime/WsSocket.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <vector>

namespace qb::test {

/// A scriptable socket: the test decides when it opens, closes or receives frames.
class FakeWsSocket final : public WsSocket
{
public:
    // open() alone leaves `open_` false, so sendText() fails until the test calls serverOpens().
    // With failOnOpen set, closed() is emitted from inside open(), before the caller's open()
    // returns.
    void open(const QUrl &url) override
    {
        openedUrl = url;
        active = true;
        if (failOnOpen) {
            active = false;
            Q_EMIT closed();
        }
    }
    bool sendText(const QString &text) override
    {
        if (!isOpen())
            return false;
        // Text that is not a JSON object is stored as an empty object, because
        // QJsonDocument::object() returns one for arrays and unparsable input.
        sent.append(QJsonDocument::fromJson(text.toUtf8()).object());
        return true;
    }
    void close() override
    {
        closedByClient = true;
        // closed() is emitted only if a connection was active, so closing an idle socket is
        // silent; closedByClient is set either way.
        const bool was = active;
        active = open_ = false;
        if (was)
            Q_EMIT closed();
    }
    [[nodiscard]] bool isActive() const override { return active; }
    [[nodiscard]] bool isOpen() const override { return open_; }

    void serverOpens()
    {
        open_ = true;
        Q_EMIT opened();
    }
    void serverCloses()
    {
        // Unlike close(), this emits closed() even when nothing was active, and it leaves
        // closedByClient untouched.
        active = open_ = false;
        Q_EMIT closed();
    }
    void serverSends(const QString &text) { Q_EMIT textReceived(text); }
    void serverSends(const QJsonObject &message) { serverSends(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))); }

    /// The topics of every "sub" (or "unsub") sent, one list per message.
    [[nodiscard]] QList<QStringList> topicsOf(const QString &op) const
    {
        // With sent holding {"op":"sub","topics":["a","b"]} and {"op":"unsub","topics":["a"]},
        // topicsOf("sub") yields [["a","b"]].
        QList<QStringList> out;
        for (const auto &m : sent)
            if (m.value("op").toString() == op) {
                QStringList topics;
                for (const auto &t : m.value("topics").toArray())
                    topics << t.toString();
                out << topics;
            }
        return out;
    }

    QUrl openedUrl;
    QList<QJsonObject> sent;
    bool active = false;
    bool open_ = false;
    bool failOnOpen = false;
    bool closedByClient = false;
};

/// Makes fake sockets and keeps them for inspection (the manager owns them).
struct FakeWsFactory
{
    std::vector<FakeWsSocket *> sockets;
    bool failOnOpen = false;

    WsSocketFactory factory()
    {
        // The closure captures this, so the FakeWsFactory must outlive every call of it.
        // failOnOpen is copied when a socket is made, so changing it affects only later sockets.
        return [this] {
            auto socket = std::make_unique<FakeWsSocket>();
            socket->failOnOpen = failOnOpen;
            sockets.push_back(socket.get());
            return std::unique_ptr<WsSocket>(std::move(socket));
        };
    }
    // Requires at least one socket to have been made.
    FakeWsSocket &last() { return *sockets.back(); }
};

} // namespace qb::test
