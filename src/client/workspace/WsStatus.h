#pragma once

#include <client/app/Scheduler.h>

#include <QFrame>
#include <QPointer>
#include <QToolButton>

class QLabel;
class QPushButton;

namespace qb {

class AppContext;
class WsConnection;

/// The status bar's connection figure: a dot coloured by quality, its label, latency and
/// rate; a click opens the details, refreshed every second while open.
class WsStatus final : public QToolButton
{
    Q_OBJECT
public:
    explicit WsStatus(AppContext &ctx, QWidget *parent = nullptr);
    ~WsStatus() override;

    [[nodiscard]] static QString qualityLabel(bool connected, bool connecting, const QString &quality);
    /// The dot's colour for a quality value, from the window's theme.
    [[nodiscard]] QColor qualityColor(const QString &quality) const;
    [[nodiscard]] QString figuresText() const;
    [[nodiscard]] QFrame *details() const { return m_details; }
    /// The details' "Reconnect" button, shown while the connection is down.
    [[nodiscard]] QPushButton *reconnectButton() const { return m_reconnect; }
    /// The lines of the details as they stand now.
    [[nodiscard]] QStringList detailLines() const;
    void openDetails();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshDetails();

    AppContext &m_ctx;
    WsConnection &m_ws;
    QPointer<QFrame> m_details;
    QLabel *m_detailText = nullptr;
    QPushButton *m_reconnect = nullptr;
    Scheduler::TimerId m_detailsTimer = 0;
};

} // namespace qb
