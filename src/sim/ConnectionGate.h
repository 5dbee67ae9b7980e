#pragma once

#include <QHash>
#include <QSslServer>

/// The listening side of the sim: TLS handshakes run alongside each other with a deadline,
/// an address holds a bounded number of connections, and HTTP bodies over the limit are
/// refused from their framing before the HTTP server buffers them.
class ConnectionGate final : public QSslServer
{
    Q_OBJECT
public:
    ConnectionGate(qint64 maxBodyBytes, QObject *parent = nullptr);

    QTcpSocket *nextPendingConnection() override;
    [[nodiscard]] int connectionsFrom(const QString &address) const { return m_perAddress.value(address); }

    /// Generous for a loopback full of test clients and terminals, far below exhaustion.
    static constexpr int kMaxConnectionsPerAddress = 256;
    static constexpr int kHandshakeTimeoutMs = 10'000;
    /// After a refusal: how long and how much of an upload is read and discarded.
    static constexpr int kDrainMs = 2000;
    static constexpr qint64 kMaxDrainBytes = 16 * 1024 * 1024;

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watchRequests(QTcpSocket *socket);
    static void refuse(QTcpSocket *socket, int status, const QByteArray &code, const QByteArray &message);

    qint64 m_maxBody;
    QHash<QString, int> m_perAddress;
};
