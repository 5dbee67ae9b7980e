#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace qb {

/// One WebSocket connection as the connection manager sees it; tests script a fake.
class WsSocket : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~WsSocket() override = default;

    /// Starts opening; the result arrives as `opened` or `closed`.
    virtual void open(const QUrl &url) = 0;
    /// Sends one text frame; false when the socket cannot take it.
    virtual bool sendText(const QString &text) = 0;
    virtual void close() = 0;
    /// Open or still opening.
    [[nodiscard]] virtual bool isActive() const = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;

Q_SIGNALS:
    void opened();
    void closed();
    void errorOccurred(const QString &message);
    void textReceived(const QString &text);
};

using WsSocketFactory = std::function<std::unique_ptr<WsSocket>()>;

} // namespace qb
