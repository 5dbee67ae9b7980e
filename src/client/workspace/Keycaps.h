#pragma once

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QToolButton>

class QVariantAnimation;

namespace qb {

class AppContext;

/// What the keyboard holds right now; `meta` is the Command key on a Mac.
struct HeldKeys
{
    bool meta = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    QSet<QString> keys; // key values as the shortcuts speak them ("t", "/", "Tab")
};

/// The key caps shown while a modifier is held: the held modifiers in the order
/// Meta, Control, Shift, Alt, then the first held key of a–z, 0–9, / - = [ ] Tab Enter
/// Escape Space in capitals. Empty while no modifier is held.
[[nodiscard]] QStringList heldKeycaps(const HeldKeys &held, bool mac);

/// The status bar's shortcut help: a button, and the panel listing every shortcut by group.
class Keycaps final : public QToolButton
{
    Q_OBJECT
public:
    explicit Keycaps(AppContext &ctx, QWidget *parent = nullptr);

    void togglePanel();
    [[nodiscard]] bool isPanelOpen() const { return m_panel && m_panel->isVisible(); }
    [[nodiscard]] QFrame *panel() const { return m_panel; }
    [[nodiscard]] QStringList caps() const { return heldKeycaps(m_held, m_mac); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFrame *buildPanel();
    void heldChanged();

    AppContext &m_ctx;
    QPointer<QFrame> m_panel;
    bool m_panelOpen = false;
    bool m_mac;
    QString m_hint; // the help shortcut's display form
    HeldKeys m_held;
    QVariantAnimation *m_pulse;
};

} // namespace qb
