#pragma once

#include "FakeTransport.h"

#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <memory>

namespace qb::test {

/// Answers through the fake at once, except requests whose key ("GET /te/…") is held: those
/// wait until `release()`, as a slow server would answer.
class GatedTransport final : public HttpTransport
{
public:
    explicit GatedTransport(std::shared_ptr<FakeTransport> inner)
        : m_inner(std::move(inner))
    {
        m_gate.setSingleShot(true);
    }
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path().mid(4);
        sent << key;
        if (held.contains(key)) {
            ++m_waiting;
            auto opened = qCoro(&m_gate, &QTimer::timeout);
            co_await std::move(opened);
            --m_waiting;
        }
        QCoro::Task<HttpResponse> answer = m_inner->send(std::move(request));
        co_return co_await std::move(answer);
    }
    /// Lets every waiting request through.
    void release()
    {
        held.clear();
        m_gate.start(0);
        // The fake answers at once, so a request through the gate has been answered.
        if (!QTest::qWaitFor([this] { return m_waiting == 0; }, 10000))
            ADD_FAILURE() << "held requests were not let through";
    }

    QSet<QString> held;
    QStringList sent;

private:
    std::shared_ptr<FakeTransport> m_inner;
    QTimer m_gate;
    int m_waiting = 0;
};

} // namespace qb::test
