#include "EventBus.h"

#include <algorithm>

namespace qb {

EventBus::HandlerId EventBus::on(const QString &event, Handler handler)
{
    const HandlerId id = m_nextId++;
    if (event == QLatin1String(kWildcard)) {
        // A plain handler on "*" still sees the payload; the name is dropped.
        m_handlers[event].push_back({id, {}, [h = std::move(handler)](const QString &, const QJsonValue &p) { h(p); }});
    } else {
        m_handlers[event].push_back({id, std::move(handler), {}});
    }
    return id;
}

EventBus::HandlerId EventBus::onAny(WildcardHandler handler)
{
    const HandlerId id = m_nextId++;
    m_handlers[QString::fromLatin1(kWildcard)].push_back({id, {}, std::move(handler)});
    return id;
}

EventBus::HandlerId EventBus::on(const QString &event, QObject *context, Handler handler)
{
    const HandlerId id = on(event, std::move(handler));
    QObject::connect(context, &QObject::destroyed, &m_lifetime, [this, event, id] { off(event, id); });
    return id;
}

void EventBus::off(const QString &event, HandlerId id)
{
    auto it = m_handlers.find(event);
    if (it == m_handlers.end())
        return;
    auto &list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry &e) { return e.id == id; }), list.end());
}

void EventBus::off(const QString &event)
{
    m_handlers.erase(event);
}

void EventBus::emit(const QString &event, const QJsonValue &payload)
{
    std::vector<Entry> own;
    if (auto it = m_handlers.find(event); it != m_handlers.end() && event != QLatin1String(kWildcard))
        own = it->second;
    std::vector<Entry> any;
    if (auto it = m_handlers.find(QString::fromLatin1(kWildcard)); it != m_handlers.end())
        any = it->second;

    for (const auto &entry : own)
        entry.handler(payload);
    for (const auto &entry : any)
        entry.wildcard(event, payload);
}

int EventBus::handlerCount(const QString &event) const
{
    auto it = m_handlers.find(event);
    return it == m_handlers.end() ? 0 : int(it->second.size());
}

} // namespace qb
