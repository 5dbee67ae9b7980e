#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace qb {

/// Carries the end of a task to the caller that waits for it.
class TaskRelay final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void finished();
};

/// Awaits `task`, which runs on something that outlives `owner` (the process's credential
/// store, say), on behalf of `owner`: the caller resumes only while `owner` lives. When
/// `owner` goes first, the caller is never resumed, as a request of a closed window never is.
template<class T>
QCoro::Task<T> whileAlive(QObject *owner, QCoro::Task<T> task)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto *relay = new TaskRelay(owner);
    const QPointer<TaskRelay> watch(relay);
    [](QCoro::Task<T> inner, QPointer<TaskRelay> to, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            out->value = co_await std::move(inner);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
        if (to)
            Q_EMIT to->finished();
    }(std::move(task), watch, outcome);
    if (!outcome->done)
        co_await qCoro(relay, &TaskRelay::finished);
    relay->deleteLater();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace qb
