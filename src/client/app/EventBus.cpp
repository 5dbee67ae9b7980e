/*
 * Keeps typed listeners per event type and name listeners in one list, each tied to a context
 * object whose destruction removes it by id.
 */
#include "EventBus.h"

#include <algorithm>

namespace qb {

void EventBus::add(std::type_index type, QObject *context, std::function<void(const void *)> call)
{
    Q_ASSERT(context);
    const quint64 id = m_nextId++;
    m_listeners[type].push_back({id, context, std::move(call)});
    // The connection lives on m_lifetime, so if the bus is destroyed first the connection goes
    // with it and remove never runs on a dead bus.
    QObject::connect(context, &QObject::destroyed, &m_lifetime, [this, id] { remove(id); });
}

void EventBus::subscribeNames(QObject *context, std::function<void(const QString &)> listener)
{
    Q_ASSERT(context);
    const quint64 id = m_nextId++;
    m_nameListeners.push_back({id, {context, std::move(listener)}});
    QObject::connect(context, &QObject::destroyed, &m_lifetime, [this, id] { remove(id); });
}

void EventBus::remove(quint64 id)
{
    // An id does not say which event type it belongs to, so every list is searched.
    for (auto &[type, list] : m_listeners)
        list.erase(std::remove_if(list.begin(), list.end(), [id](const Entry &e) { return e.id == id; }), list.end());
    m_nameListeners.erase(std::remove_if(m_nameListeners.begin(), m_nameListeners.end(),
                                         [id](const auto &e) { return e.first == id; }),
                          m_nameListeners.end());
}

void EventBus::dispatch(std::type_index type, const QString &name, const void *payload)
{
    // The copies keep iteration valid when a listener subscribes, or a context dies, during this
    // publish.
    std::vector<Entry> own;
    if (auto it = m_listeners.find(type); it != m_listeners.end())
        own = it->second;
    const auto names = m_nameListeners;
    for (const Entry &entry : own)
        if (entry.context) // a context being destroyed hears nothing more
            entry.call(payload);
    for (const auto &[id, listener] : names)
        if (listener.first)
            listener.second(name);
}

int EventBus::countOf(std::type_index type) const
{
    auto it = m_listeners.find(type);
    return it == m_listeners.end() ? 0 : int(it->second.size());
}

} // namespace qb
