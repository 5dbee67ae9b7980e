#pragma once

#include <QJsonObject>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace qb {

class AppContext;

/// The frame of a form that runs in a window of its own: the input read from the window's
/// address, a result handed back through the shared storage, and the window closing itself.
class NativeModal final : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto kResultKey = "modal-event";

    NativeModal(AppContext &ctx, QString defaultTitle = QStringLiteral("Modal"), QString eventName = QStringLiteral("data-saved"),
                QWidget *parent = nullptr);

    /// The `data` query parameter, parsed; nothing when absent or not JSON.
    [[nodiscard]] const std::optional<QJsonObject> &data() const { return m_data; }
    [[nodiscard]] const QString &eventName() const { return m_eventName; }
    /// The form shown inside the frame.
    void setContent(QWidget *content);

    /// Stores {event, data, timestamp} under "modal-event", then closes the window.
    void save(const QJsonObject &result);
    void close();
    void cancel() { close(); }

private:
    AppContext &m_ctx;
    QString m_eventName;
    std::optional<QJsonObject> m_data;
    QVBoxLayout *m_body;
};

} // namespace qb
