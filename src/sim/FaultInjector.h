#pragma once

#include <QJsonObject>
#include <QString>

/// Planned failures for the next REST requests (tests drive these through the admin API).
class FaultInjector final
{
public:
    struct Fault
    {
        int count = 0;        ///< requests still affected
        int delayMs = 0;      ///< answer late by this much
        int status = 0;       ///< answer this HTTP status with an error body (0: no failure)
        QString appCode;      ///< or answer 200 with this application statusCode
        QString pathPrefix;   ///< only requests whose path starts with this
        bool dropAfterApply = false; ///< apply the request, then close the connection unanswered
        double probability = 1; ///< share of matching requests affected (the rest pass untouched)
    };

    /// Reads a fault from an admin request body; false with a message when it makes no sense.
    static bool parse(const QJsonObject &body, Fault &out, QString &error);
    void arm(const Fault &fault) { m_fault = fault; }
    void clear() { m_fault = Fault{}; }
    /// The fault that applies to this request, consuming one use; count 0 when none.
    Fault take(const QString &path);
    [[nodiscard]] QJsonObject describe() const;

private:
    Fault m_fault;
    quint64 m_draw = 0x9E3779B97F4A7C15ull; // the next pick's state: runs repeat exactly
};
