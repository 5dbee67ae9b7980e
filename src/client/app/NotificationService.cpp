/*
 * Turns toast requests and server error payloads into Notification values and hands them to
 * whichever host is attached. post emits notificationPosted only after attachToastHost has set a
 * host; otherwise it returns false and the toast is dropped. toastConfirmation likewise emits
 * confirmationRequested only once attachConfirmHost has set a host. errorPayloadNotification maps
 * a JSON payload to an error toast and says whether its shape was recognised.
 */
#include "NotificationService.h"

#include "Language.h"
#include "Logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace qb {

NotificationService::NotificationService(AppContext &)
{
}

bool NotificationService::post(Notification notification)
{
    if (!m_toastHost)
        return false;
    // Request errors are written once, in the source text that log lines keep.
    notification.detail = language::knownText("qb::ApiErrors", notification.detail);
    Q_EMIT notificationPosted(notification);
    return true;
}

bool NotificationService::toastSuccess(const QString &detail, const QString &summary, int life)
{
    // An empty summary falls back to the translated severity name, for example "Success".
    return post({QStringLiteral("success"), summary.isEmpty() ? tr("Success") : summary, detail, life});
}

bool NotificationService::toastError(const QString &detail, const QString &summary, int life)
{
    return post({QStringLiteral("error"), summary.isEmpty() ? tr("Error") : summary, detail, life});
}

bool NotificationService::toastInfo(const QString &detail, const QString &summary, int life)
{
    return post({QStringLiteral("info"), summary.isEmpty() ? tr("Info") : summary, detail, life});
}

bool NotificationService::toastWarn(const QString &detail, const QString &summary, int life)
{
    return post({QStringLiteral("warn"), summary.isEmpty() ? tr("Warn") : summary, detail, life});
}

namespace {

QString entryLine(const QJsonValue &entry)
{
    QString line = QStringLiteral("• ");
    if (entry.isObject()) {
        const auto obj = entry.toObject();
        if (obj.contains(QStringLiteral("field")))
            line += obj.value(QStringLiteral("field")).toVariant().toString() + QStringLiteral(": ");
        if (obj.contains(QStringLiteral("message")))
            line += obj.value(QStringLiteral("message")).toVariant().toString();
        else
            line += QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    } else if (entry.isArray()) {
        line += QString::fromUtf8(QJsonDocument(entry.toArray()).toJson(QJsonDocument::Compact));
    } else {
        // Scalars go through QVariant: a JSON number 3 gives "• 3".
        line += entry.toVariant().toString();
    }
    return line;
}

QString lines(const QJsonArray &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << entryLine(e);
    return out.join(QLatin1Char('\n'));
}

} // namespace

std::pair<Notification, bool> NotificationService::errorPayloadNotification(const QJsonValue &payload,
                                                                            const QString &title)
{
    // QT_TR_NOOP only marks the fallback for extraction; tr here translates it at run time. A
    // non-empty title wins over it.
    const auto titled = [&title](const char *fallback) { return title.isEmpty() ? tr(fallback) : title; };
    Notification n{QStringLiteral("error"), {}, {}, kErrorPayloadLife};
    const auto obj = payload.toObject();
    // Checks run in order and the first match wins, so an object with an errors array beats one
    // with a message. {"errors":[{"field":"name","message":"required"}]} gives summary "Validation
    // errors" and detail "• name: required".
    if (payload.isObject() && obj.value(QStringLiteral("errors")).isArray()) {
        n.summary = titled(QT_TR_NOOP("Validation errors"));
        n.detail = lines(obj.value(QStringLiteral("errors")).toArray());
        return {n, true};
    }
    if (payload.isArray()) {
        n.summary = titled(QT_TR_NOOP("Errors"));
        n.detail = lines(payload.toArray());
        return {n, true};
    }
    if (payload.isString()) {
        n.summary = titled(QT_TR_NOOP("Error"));
        n.detail = payload.toString();
        return {n, true};
    }
    if (payload.isObject() && obj.contains(QStringLiteral("message"))) {
        n.summary = titled(QT_TR_NOOP("Error"));
        n.detail = obj.value(QStringLiteral("message")).toVariant().toString();
        return {n, true};
    }
    n.summary = titled(QT_TR_NOOP("Error"));
    n.detail = tr("An unexpected error occurred.");
    // Unrecognised shapes, including null and numbers, still produce a generic error toast but
    // report false.
    return {n, false};
}

bool NotificationService::toastErrorsCallback(const QJsonValue &payload, const QString &title)
{
    try {
        auto [notification, recognised] = errorPayloadNotification(payload, title);
        // The result of post is ignored. The return value says whether the payload was recognised,
        // not whether a toast was shown.
        post(std::move(notification));
        return recognised;
    } catch (const std::exception &e) {
        qCWarning(lcToast).noquote() << "[AlertsToast] toastErrorsCallback failed:" << e.what();
        return false;
    }
}

void NotificationService::toastConfirmation(ConfirmOptions options)
{
    if (options.message.isEmpty())
        options.message = tr("Do you want to continue?");
    if (options.header.isEmpty())
        options.header = tr("Confirmation required");
    if (options.icon.isEmpty())
        options.icon = QStringLiteral("pi pi-exclamation-triangle");
    if (options.acceptLabel.isEmpty())
        options.acceptLabel = tr("Accept");
    if (options.rejectLabel.isEmpty())
        options.rejectLabel = tr("Cancel");
    if (!m_confirmHost) {
        // With no confirm host attached, the action runs at once, as if the user had accepted.
        if (options.onConfirm)
            options.onConfirm();
        return;
    }
    Q_EMIT confirmationRequested(options);
}

void NotificationService::attachToastHost(QObject *host)
{
    m_toastHost = host;
}

void NotificationService::attachConfirmHost(QObject *host)
{
    m_confirmHost = host;
}

} // namespace qb
