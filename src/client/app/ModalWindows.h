#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace qb {

class AppContext;

/// Runs a shell command; its error, or nothing when it ran (also without a shell: an error).
QCoro::Task<std::optional<QString>> runShellCommand(AppContext &ctx, QString command, QJsonObject args);
/// Asks the shell to close the window this context runs in; its error, or nothing.
QCoro::Task<std::optional<QString>> closeOwnWindow(AppContext &ctx);

/// How a form window opens.
struct ModalOptions
{
    int width = 800;
    int height = 600;
    QString title = QStringLiteral("Modal");
    bool resizable = true; // accepted, not sent: the shell's windows always resize
    bool center = true;
};

/// Opens form windows at a route of the client, with their input in the address, and keeps
/// track of the ones it opened. Each user has its own manager.
class ModalWindows final : public QObject
{
    Q_OBJECT
public:
    using Options = ModalOptions;

    explicit ModalWindows(AppContext &ctx, QObject *parent = nullptr);

    /// "modal_" + time in ms + "_" + up to 9 random base-36 characters.
    [[nodiscard]] static QString makeLabel(qint64 nowMs);
    /// The route, with "?data=" and the URL-encoded JSON text of `data` when there is data.
    [[nodiscard]] static QString address(const QString &route, const std::optional<QJsonObject> &data);

    /// The label of the new window; the shell's error when it refuses.
    QCoro::Task<QString> openModal(QString route, std::optional<QJsonObject> data = std::nullopt, Options options = {});
    QCoro::Task<> closeModal(QString label);
    QCoro::Task<> focusModal(QString label);
    QCoro::Task<> closeAllModals();
    [[nodiscard]] QStringList getOpenWindows() const;
    [[nodiscard]] bool isModalOpen() const { return m_open; }
    [[nodiscard]] const std::optional<QJsonObject> &modalData() const { return m_data; }

Q_SIGNALS:
    void changed();

private:
    void untrack(const QString &label);

    AppContext &m_ctx;
    QSet<QString> m_windows;
    bool m_open = false;
    std::optional<QJsonObject> m_data;
};

} // namespace qb
