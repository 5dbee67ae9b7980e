#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <functional>

class SimProcess;

/// A WebSocket client that records every frame it receives.
class SimWs final
{
public:
    SimWs(const SimProcess &sim, const QString &token);
    ~SimWs();

    [[nodiscard]] bool isOpen() const;
    void send(const QJsonObject &msg);
    void sendText(const QString &text);
    /// Waits for the first unseen message matching pred; returns it (empty object on timeout).
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &pred, int timeoutMs = 10000);
    /// Waits for a push on a topic whose data matches pred.
    QJsonObject waitForPush(const QString &topic, const std::function<bool(const QJsonObject &)> &pred = {}, int timeoutMs = 10000);
    /// Subscribes and waits for the ack; returns the ack.
    QJsonObject subscribe(const QStringList &topics);
    /// Waits until the socket is closed; returns false on timeout.
    bool waitClosed(int timeoutMs = 10000);
    [[nodiscard]] QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    [[nodiscard]] QString closeReason() const { return m_socket.closeReason(); }
    [[nodiscard]] const QList<QString> &rawFrames() const { return m_raw; }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    QList<bool> m_used;
    QList<QString> m_raw;
    bool m_closed = false;
};
