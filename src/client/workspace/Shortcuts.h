#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;

namespace qb {

class AppContext;
struct Layout;

struct Shortcut
{
    QString key; // the key value, as the keyboard reports it ("t", "/", "Tab")
    QStringList modifiers; // of "cmd", "ctrl", "shift", "alt"
    QString description;
    QString category; // "widgets", "layouts", "navigation", "general"
    std::function<void()> action;
    QString widget = {}; // the panel it opens, for the hints beside menu entries
};

/// One key press in the terms the shortcuts speak: `meta` is the Command key on a Mac.
struct KeyPress
{
    QString key;
    bool meta = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool autoRepeat = false;

    [[nodiscard]] static KeyPress from(const QKeyEvent &event, bool mac);
};

[[nodiscard]] bool shortcutMatches(const Shortcut &shortcut, const KeyPress &press, bool mac);
/// "⌘ T" on a Mac, "Ctrl+T" elsewhere.
[[nodiscard]] QString shortcutDisplay(const Shortcut &shortcut, bool mac);
/// The panel whose active tab was used last; empty when no panel has an active tab.
[[nodiscard]] QString mostRecentPanel(const Layout &layout);

/// The window's keyboard shortcuts, active once installed for the life of the window.
class Shortcuts final : public QObject
{
    Q_OBJECT
public:
    explicit Shortcuts(AppContext &ctx);

    [[nodiscard]] const QList<Shortcut> &table() const { return m_table; }
    [[nodiscard]] bool isMac() const { return m_mac; }
    /// The keys that open this panel, in this platform's form; empty when none does.
    [[nodiscard]] QString hintFor(const QString &widgetId) const;
    /// Starts listening to the key presses of this window (once).
    void install();
    /// Runs the first shortcut the press matches; true when one did.
    bool handle(const KeyPress &press);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openWidget(const QString &id);
    void closeActiveTab();
    void cycleTab(int step);

    AppContext &m_ctx;
    QList<Shortcut> m_table;
    bool m_mac;
    bool m_installed = false;
};

} // namespace qb
