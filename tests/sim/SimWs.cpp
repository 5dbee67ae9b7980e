/*
 * WebSocket test client for the sim. It opens wss to the ready line's broker_server with the token
 * as a query parameter, records every text frame both as raw text and as parsed JSON, and lets
 * tests wait for frames by predicate. A parallel used flag lets each frame be claimed at most
 * once, so waitFor, waitForPush and subscribe all consume from one log in arrival order.
 */
#include "SimWs.h"

#include "SimProcess.h"
#include "TestWait.h"

#include <QJsonArray>
#include <QJsonDocument>

SimWs::SimWs(const SimProcess &sim, const QString &token)
{
    m_socket.setSslConfiguration(sim.tls());
    // The three lists stay index-aligned; a non-JSON frame is kept in m_raw and becomes an empty
    // object in m_messages.
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        m_raw.append(text);
        m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        m_used.append(false);
    });
    QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
    m_socket.open(QUrl(QStringLiteral("wss://") + sim.ready().value(QStringLiteral("broker_server")).toString() + QStringLiteral("/app/ws?token=") + token));
    waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, 15000);
}

SimWs::~SimWs()
{
    // Disconnecting first stops the lambdas, which capture this, from firing during abort().
    m_socket.disconnect();
    m_socket.abort();
}

bool SimWs::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void SimWs::send(const QJsonObject &msg)
{
    m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
}

void SimWs::sendText(const QString &text)
{
    m_socket.sendTextMessage(text);
}

QJsonObject SimWs::waitFor(const std::function<bool(const QJsonObject &)> &pred, int timeoutMs)
{
    QJsonObject found;
    waitUntil([&] {
        for (qsizetype i = 0; i < m_messages.size(); ++i) {
            // Marking the frame used is what keeps a later wait from returning the same ack or
            // push again.
            if (!m_used[i] && pred(m_messages[i])) {
                m_used[i] = true;
                found = m_messages[i];
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

QJsonObject SimWs::waitForPush(const QString &topic, const std::function<bool(const QJsonObject &)> &pred, int timeoutMs)
{
    return waitFor([&](const QJsonObject &m) {
        return m.value(QStringLiteral("op")).toString() == QLatin1String("push") && m.value(QStringLiteral("topic")).toString() == topic
            && (!pred || pred(m.value(QStringLiteral("data")).toObject()));
    }, timeoutMs);
}

QJsonObject SimWs::subscribe(const QStringList &topics)
{
    // The id uses the frame count, e.g. sub-5, so it differs from earlier subscribes on this
    // socket.
    const QString id = QStringLiteral("sub-%1").arg(m_messages.size());
    send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sub")}, {QStringLiteral("id"), id}, {QStringLiteral("topics"), QJsonArray::fromStringList(topics)}});
    return waitFor([&](const QJsonObject &m) { return m.value(QStringLiteral("op")).toString() == QLatin1String("ack") && m.value(QStringLiteral("id")).toString() == id; });
}

bool SimWs::waitClosed(int timeoutMs)
{
    return waitUntil([this] { return m_closed; }, timeoutMs);
}
