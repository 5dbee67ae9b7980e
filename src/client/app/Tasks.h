#pragma once

#include "Logging.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace qb {

// gcc 12 may destroy the temporaries of a co_await expression twice: coroutines in this
// code base pass named values to the tasks they await.

/// Starts a task from a slot, timer or view and lets it run on its own. Its exception
/// goes to `onError` (or is logged) and never reaches the event loop.
template<class T>
void spawn(QCoro::Task<T> task, std::function<void(const std::exception &)> onError = {})
{
    [](QCoro::Task<T> t, std::function<void(const std::exception &)> handler) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            if (handler)
                handler(e);
            else
                qCWarning(lcApp).noquote() << "❌ Background task failed:" << e.what();
        } catch (...) {
            qCWarning(lcApp).noquote() << "❌ Background task failed with an unknown error";
        }
    }(std::move(task), std::move(onError));
}

} // namespace qb
