#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace qb {

class AppContext;

struct Notification
{
    QString severity; // "success", "info", "warn", "error"
    QString summary;
    QString detail;
    int life = 4000;
};

struct ConfirmOptions
{
    QString message; // also accepted as "text" by callers
    QString header;  // also accepted as "title"
    QString icon;
    QString acceptLabel;
    QString rejectLabel;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;
    QString checkLabel;                 // a check box under the message when set ("Don't ask again")
    std::function<void(bool)> onCheck; // on confirm, with the check box's state
};

/// The window's notification functions and confirmation dialog. Hosts (the toast stack
/// and the dialog of the root view) attach themselves; without a host a toast is not
/// queued and a confirmation accepts at once.
class NotificationService final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultLife = 4000;
    static constexpr int kErrorPayloadLife = 6000;

    explicit NotificationService(AppContext &ctx);

    bool toastSuccess(const QString &detail, const QString &summary = {}, int life = kDefaultLife);
    bool toastError(const QString &detail, const QString &summary = {}, int life = kDefaultLife);
    bool toastInfo(const QString &detail, const QString &summary = {}, int life = kDefaultLife);
    bool toastWarn(const QString &detail, const QString &summary = {}, int life = kDefaultLife);
    /// One error notification for a server error payload; true when the payload was recognised.
    bool toastErrorsCallback(const QJsonValue &payload, const QString &title = {});
    void toastConfirmation(ConfirmOptions options);

    /// Builds the notification `toastErrorsCallback` shows, and whether the payload was recognised.
    [[nodiscard]] static std::pair<Notification, bool> errorPayloadNotification(const QJsonValue &payload,
                                                                                const QString &title);

    void attachToastHost(QObject *host);
    void attachConfirmHost(QObject *host);
    [[nodiscard]] bool hasToastHost() const { return !m_toastHost.isNull(); }
    [[nodiscard]] bool hasConfirmHost() const { return !m_confirmHost.isNull(); }

Q_SIGNALS:
    void notificationPosted(const qb::Notification &notification);
    void confirmationRequested(const qb::ConfirmOptions &options);

private:
    bool post(Notification notification);

    QPointer<QObject> m_toastHost;
    QPointer<QObject> m_confirmHost;
};

} // namespace qb
