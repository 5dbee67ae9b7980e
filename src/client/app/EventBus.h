#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace qb {

/// One bus per window. Handlers of an event run in registration order, then the "*"
/// handlers; each Q_EMIT works on a copy of the lists taken when it starts.
class EventBus final
{
public:
    using Handler = std::function<void(const QJsonValue &payload)>;
    using WildcardHandler = std::function<void(const QString &event, const QJsonValue &payload)>;
    using HandlerId = quint64;

    static constexpr auto kWildcard = "*";

    /// Registers a handler; the id removes it again.
    HandlerId on(const QString &event, Handler handler);
    /// Registers a handler for every event ("*").
    HandlerId onAny(WildcardHandler handler);
    /// As `on`, removed automatically when `context` is destroyed.
    HandlerId on(const QString &event, QObject *context, Handler handler);

    /// Removes one handler; unknown ids do nothing.
    void off(const QString &event, HandlerId id);
    /// Removes every handler of `event` ("*" handlers stay unless event is "*").
    void off(const QString &event);

    void emit(const QString &event, const QJsonValue &payload = {});

    [[nodiscard]] int handlerCount(const QString &event) const;

private:
    struct Entry
    {
        HandlerId id;
        Handler handler;
        WildcardHandler wildcard;
    };
    std::map<QString, std::vector<Entry>> m_handlers;
    HandlerId m_nextId = 1;
    QObject m_lifetime; // ends context connections when the bus goes first
};

} // namespace qb
