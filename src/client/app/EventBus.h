#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <map>
#include <typeindex>
#include <vector>

namespace qb {

/// An event type of the bus: a payload struct with its event name. One struct per event,
/// so a sender cannot send another shape and a listener cannot read one.
template <class E>
concept BusEvent = requires {
    { E::kName } -> std::convertible_to<const char *>;
};

/// One bus per window. Listeners of an event run in subscription order; each publish works
/// on a copy of the list taken when it starts. Every listener is bound to a context object
/// and ends with it: there is no handler id to keep or remove by hand.
class EventBus final
{
public:
    EventBus() = default;
    EventBus(const EventBus &) = delete;
    EventBus &operator=(const EventBus &) = delete;

    template <BusEvent E>
    void publish(const E &event)
    {
        dispatch(std::type_index(typeid(E)), QLatin1String(E::kName), &event);
    }

    template <BusEvent E, class F>
        requires std::invocable<F, const E &>
    void subscribe(QObject *context, F &&listener)
    {
        add(std::type_index(typeid(E)), context,
            [l = std::function<void(const E &)>(std::forward<F>(listener))](const void *payload) {
                l(*static_cast<const E *>(payload));
            });
    }

    /// Hears the name of every event published (diagnostics and tests).
    void subscribeNames(QObject *context, std::function<void(const QString &event)> listener);

    template <BusEvent E>
    [[nodiscard]] int listenerCount() const
    {
        return countOf(std::type_index(typeid(E)));
    }

private:
    struct Entry
    {
        quint64 id;
        QPointer<QObject> context;
        std::function<void(const void *)> call;
    };

    void add(std::type_index type, QObject *context, std::function<void(const void *)> call);
    void dispatch(std::type_index type, const QString &name, const void *payload);
    void remove(quint64 id);
    [[nodiscard]] int countOf(std::type_index type) const;

    std::map<std::type_index, std::vector<Entry>> m_listeners;
    std::vector<std::pair<quint64, std::pair<QPointer<QObject>, std::function<void(const QString &)>>>> m_nameListeners;
    quint64 m_nextId = 1;
    QObject m_lifetime; // ends context connections when the bus goes first
};

} // namespace qb
