#include "sim/ConnectionGate.h"

#include "sim/HttpFramer.h"
#include "sim/SimLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

ConnectionGate::ConnectionGate(qint64 maxBodyBytes, QObject *parent)
    : QSslServer(parent)
    , m_maxBody(maxBodyBytes)
{
    // Sockets are handed on as soon as they are encrypted; this only bounds a burst.
    setMaxPendingConnections(1024);
    // A burst of connects must not overflow the kernel's accept queue (50 by default).
    setListenBacklogSize(1024);
}

void ConnectionGate::incomingConnection(qintptr handle)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QString address = socket->peerAddress().toString();
    if (m_perAddress.value(address) >= kMaxConnectionsPerAddress) {
        qCWarning(lcSim) << "Refusing a connection from" << address << ": it already holds" << kMaxConnectionsPerAddress;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_perAddress[address];
    connect(socket, &QObject::destroyed, this, [this, address]() {
        if (--m_perAddress[address] <= 0)
            m_perAddress.remove(address);
    });
    // Room for one request at the body limit; a larger one is refused before it gets here.
    socket->setReadBufferSize(m_maxBody + HttpFramer::kMaxHeaderBytes + 64 * 1024);
    socket->setSslConfiguration(sslConfiguration());
    connect(socket, &QSslSocket::encrypted, this, [this, socket]() { addPendingConnection(socket); });
    // A client that never finishes (or never starts) its handshake holds nobody up, and
    // is dropped at the deadline. Before encryption the socket is ours to delete.
    connect(socket, &QAbstractSocket::disconnected, this, [socket]() {
        if (!socket->isEncrypted())
            socket->deleteLater();
    });
    QTimer::singleShot(kHandshakeTimeoutMs, socket, [socket]() {
        if (!socket->isEncrypted()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    socket->startServerEncryption();
}

QTcpSocket *ConnectionGate::nextPendingConnection()
{
    QTcpSocket *socket = QSslServer::nextPendingConnection();
    if (socket)
        watchRequests(socket);
    return socket;
}

void ConnectionGate::watchRequests(QTcpSocket *socket)
{
    // Connected before the HTTP server's own readyRead slot, so this sees the bytes first.
    auto framer = std::make_shared<HttpFramer>(m_maxBody);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = connect(socket, &QIODevice::readyRead, this, [socket, framer, watch]() {
        // The HTTP server reads everything it is given, so what it has not read yet is new.
        const QByteArray fresh = socket->peek(socket->bytesAvailable());
        switch (framer->feed(fresh)) {
        case HttpFramer::Verdict::Continue:
            return;
        case HttpFramer::Verdict::Upgrade:
            disconnect(*watch);
            return;
        case HttpFramer::Verdict::TooLarge:
            refuse(socket, 413, "VALIDATION_ERROR", "The request body is larger than 1 MiB");
            return;
        case HttpFramer::Verdict::HeaderTooLarge:
            refuse(socket, 431, "VALIDATION_ERROR", "The request headers are larger than 64 KiB");
            return;
        case HttpFramer::Verdict::Malformed:
            refuse(socket, 400, "INVALID_FORMAT", "The request framing is malformed");
            return;
        }
    });
}

void ConnectionGate::refuse(QTcpSocket *socket, int status, const QByteArray &code, const QByteArray &message)
{
    // Nobody else reads this connection again. What was buffered for the HTTP server goes.
    disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    if (socket->isTransactionStarted())
        socket->rollbackTransaction();
    socket->readAll();
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("statusCode"), status},
                                                      {QStringLiteral("code"), QString::fromLatin1(code)},
                                                      {QStringLiteral("error"), QString::fromLatin1(message)},
                                                      {QStringLiteral("message"), QString::fromLatin1(message)}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray reason = status == 413 ? "Payload Too Large" : status == 431 ? "Request Header Fields Too Large" : "Bad Request";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: application/json\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // A client still uploading only reads the answer once its upload is through, so the rest
    // is read and thrown away for a while (never kept), then the connection closes.
    auto drained = std::make_shared<qint64>(0);
    auto drain = [socket, drained]() {
        *drained += socket->skip(socket->bytesAvailable());
        if (*drained > kMaxDrainBytes)
            socket->abort();
    };
    connect(socket, &QIODevice::readyRead, socket, drain);
    drain();
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(kDrainMs, socket, [guarded]() {
        if (guarded)
            guarded->disconnectFromHost();
    });
    QTimer::singleShot(2 * kDrainMs, socket, [guarded]() {
        if (guarded)
            guarded->abort();
    });
    qCInfo(lcSim) << "Refused a request with" << status << "before reading its body";
}
