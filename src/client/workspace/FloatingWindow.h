#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qb {

class AppContext;

/// A detached tab's title: the tab's own, else its widget's title, else its type.
[[nodiscard]] QString detachedTitle(AppContext &ctx, const QString &type, const QString &tabId);

/// A tab detached into a window of its own: a header with " ↩ Regresar" over the tab's view.
/// Its state stays in this window (the main window owns the layout keys) until the tab returns.
class FloatingWindow final : public QWidget
{
    Q_OBJECT
public:
    FloatingWindow(AppContext &ctx, QString type, QString tabId, QWidget *parent = nullptr);

    [[nodiscard]] const QString &type() const { return m_type; }
    [[nodiscard]] const QString &tabId() const { return m_tabId; }
    [[nodiscard]] const QJsonObject &state() const { return m_state; }
    [[nodiscard]] QWidget *view() const { return m_view; }
    [[nodiscard]] QPushButton *returnButton() const { return m_return; }
    [[nodiscard]] QLabel *header() const { return m_header; }

    /// Hands the tab back to the main window with its latest state, then closes this window.
    void returnToMain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext &m_ctx;
    QString m_type;
    QString m_tabId;
    QJsonObject m_state;
    QWidget *m_bar;
    QLabel *m_header;
    QPushButton *m_return;
    QWidget *m_view = nullptr;
};

} // namespace qb
