/*
 * Turns key presses in the context's window into layout and widget actions. KeyPress::from reduces
 * a QKeyEvent to a press in which Command and Control are named the same way on every platform,
 * and shortcutMatches compares that press with a table entry. Shortcuts installs itself as an
 * application-wide event filter. On ShortcutOverride it claims any chord in its table, and on the
 * KeyPress that follows it runs the first matching entry's action. Tab chords act on the panel
 * whose active tab was used most recently and go through LayoutStore; widget chords publish on the
 * app bus.
 */
#include "Shortcuts.h"

#include "LayoutStore.h"
#include "WidgetRegistry.h"

#include <client/app/AppEvents.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/ShellBridge.h>

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QWidget>

namespace qb {

KeyPress KeyPress::from(const QKeyEvent &event, bool mac)
{
    KeyPress press;
    const auto mods = event.modifiers();
    // Qt reports the Command key as Control on a Mac.
    press.meta = mac ? mods.testFlag(Qt::ControlModifier) : mods.testFlag(Qt::MetaModifier);
    // So on a Mac, press.ctrl is the physical Control key, which Qt reports as Meta.
    press.ctrl = mac ? mods.testFlag(Qt::MetaModifier) : mods.testFlag(Qt::ControlModifier);
    press.shift = mods.testFlag(Qt::ShiftModifier);
    press.alt = mods.testFlag(Qt::AltModifier);
    press.autoRepeat = event.isAutoRepeat();
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        // Letters by the key, not by the shifted character: cmd + shift + "r" must still be "r".
        press.key = QChar(QLatin1Char(char('a' + (key - Qt::Key_A))));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        press.key = QChar(QLatin1Char(char('0' + (key - Qt::Key_0))));
    else if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        press.key = QStringLiteral("Tab");
    else if (key == Qt::Key_Slash)
        press.key = QStringLiteral("/");
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        press.key = QStringLiteral("Enter");
    else if (key == Qt::Key_Escape)
        press.key = QStringLiteral("Escape");
    else
        press.key = event.text();
    return press;
}

bool shortcutMatches(const Shortcut &s, const KeyPress &press, bool mac)
{
    // Auto-repeated presses never match, so holding a chord down runs its action once.
    if (press.autoRepeat || press.key != s.key)
        return false;
    const bool cmd = s.modifiers.contains(QLatin1String("cmd"));
    const bool ctrl = s.modifiers.contains(QLatin1String("ctrl"));
    // A "cmd" chord needs Command on a Mac and Control elsewhere. A chord without "cmd" must not
    // see Command on a Mac, so Command plus Tab cannot pass as Control plus Tab.
    if (cmd) {
        if (mac ? !press.meta : !press.ctrl)
            return false;
    } else if (mac && press.meta) {
        return false;
    }
    if (ctrl && !press.ctrl)
        return false;
    // Off a Mac, Control also serves as cmd, so a Control press is rejected only when the chord
    // names neither: on Windows, Ctrl+S matches the cmd chord for s.
    if (!ctrl && !cmd && press.ctrl)
        return false;
    // Shift and Alt must match exactly, which is what tells Ctrl+Tab apart from Ctrl+Shift+Tab.
    return press.shift == s.modifiers.contains(QLatin1String("shift")) &&
           press.alt == s.modifiers.contains(QLatin1String("alt"));
}

// Symbols follow the order of the entry's modifiers and the key is upper-cased: cmd+shift+r shows
// as "⌘ ⇧ R" on a Mac and "Ctrl+⇧+R" elsewhere.
QString shortcutDisplay(const Shortcut &s, bool mac)
{
    QStringList parts;
    for (const QString &m : s.modifiers) {
        if (m == QLatin1String("cmd"))
            parts << (mac ? QStringLiteral("⌘") : QStringLiteral("Ctrl"));
        else if (m == QLatin1String("ctrl"))
            parts << (mac ? QStringLiteral("⌃") : QStringLiteral("Ctrl"));
        else if (m == QLatin1String("shift"))
            parts << QStringLiteral("⇧");
        else if (m == QLatin1String("alt"))
            parts << (mac ? QStringLiteral("⌥") : QStringLiteral("Alt"));
    }
    parts << s.key.toUpper();
    return parts.join(mac ? QStringLiteral(" ") : QStringLiteral("+"));
}

// Picks the panel whose active tab has the largest lastActive and skips panels without one. On a
// tie the earlier panel wins. The result is empty when no panel has an active tab.
QString mostRecentPanel(const Layout &layout)
{
    QString best;
    qint64 bestTime = 0;
    for (const Panel &p : layout.panels) {
        const Tab *active = p.activeTabId.isEmpty() ? nullptr : p.tab(p.activeTabId);
        if (!active)
            continue;
        if (best.isEmpty() || active->lastActive > bestTime) {
            best = p.id;
            bestTime = active->lastActive;
        }
    }
    return best;
}

Shortcuts::Shortcuts(AppContext &ctx)
    : m_ctx(ctx)
    , m_mac(ctx.hasShell() && ctx.shell().platformName().toUpper().contains(QLatin1String("MAC")))
{
    // Each widget chord is cmd plus one letter and carries its widget id, which hintFor searches
    // for. Descriptions are only marked by QT_TR_NOOP and are translated by tr when the entry is
    // built.
    const auto widget = [this](const char *key, const char *description, const char *id) {
        const QString widgetId = QString::fromLatin1(id);
        return Shortcut{QString::fromLatin1(key), {QStringLiteral("cmd")}, tr(description),
                        QStringLiteral("widgets"), [this, widgetId] { openWidget(widgetId); }, widgetId};
    };
    m_table = {
        widget("t", QT_TR_NOOP("Abrir Trade Terminal"), "trade"),
        widget("p", QT_TR_NOOP("Abrir Positions"), "positions"),
        widget("h", QT_TR_NOOP("Abrir Historical"), "historical"),
        widget("j", QT_TR_NOOP("Abrir Trading Journal"), "terminalJournal"),
        widget("k", QT_TR_NOOP("Symbol Selector"), "symbolSelector"),
        widget("n", QT_TR_NOOP("Abrir Navigator"), "navigator"),
        widget("d", QT_TR_NOOP("Abrir DOM Panel"), "dom"),
        widget("b", QT_TR_NOOP("Symbol Book"), "symbolBook"),
        widget("m", QT_TR_NOOP("Abrir Multi-Chart Panel"), "multiChart"),
        widget("l", QT_TR_NOOP("Abrir Login"), "auth"),
        {QStringLiteral("s"), {QStringLiteral("cmd")}, tr("Guardar Layout Actual"), QStringLiteral("layouts"),
         [this] {
             bool ok = false;
             const QString name = QInputDialog::getText(m_ctx.window(), tr("Guardar Layout"),
                                                        tr("Nombre del layout:"), QLineEdit::Normal, {}, &ok);
             // A cancelled dialog or an empty name saves nothing.
             if (ok && !name.isEmpty())
                 m_ctx.store<LayoutStore>().saveLayout(name);
         }},
        {QStringLiteral("r"), {QStringLiteral("cmd"), QStringLiteral("shift")}, tr("Resetear a Layout por Defecto"),
         QStringLiteral("layouts"),
         [this] {
             ConfirmOptions options;
             options.message = tr("¿Resetear al layout por defecto?");
             // The reset is not done here; it is left to the confirmation's onConfirm callback.
             options.onConfirm = [this] { m_ctx.store<LayoutStore>().resetToDefaultLayout(); };
             m_ctx.notifications().toastConfirmation(options);
         }},
        {QStringLiteral("w"), {QStringLiteral("cmd")}, tr("Cerrar Tab/Ventana Activa"), QStringLiteral("navigation"),
         [this] { closeActiveTab(); }},
        {QStringLiteral("Tab"), {QStringLiteral("ctrl")}, tr("Siguiente Tab"), QStringLiteral("navigation"),
         [this] { cycleTab(1); }},
        {QStringLiteral("Tab"), {QStringLiteral("ctrl"), QStringLiteral("shift")}, tr("Tab Anterior"),
         QStringLiteral("navigation"), [this] { cycleTab(-1); }},
        {QStringLiteral("/"), {QStringLiteral("cmd")}, tr("Mostrar Todos los Atajos"), QStringLiteral("general"),
         [this] { m_ctx.bus().publish(ShortcutsTogglePanel{}); }},
    };
}

QString Shortcuts::hintFor(const QString &widgetId) const
{
    // An empty id returns an empty hint at once, so it never matches an entry's widget field.
    for (const Shortcut &s : m_table)
        if (!widgetId.isEmpty() && s.widget == widgetId)
            return shortcutDisplay(s, m_mac);
    return {};
}

void Shortcuts::install()
{
    // A second call, or a call before a QApplication exists, does nothing, so the filter is never
    // installed twice.
    if (m_installed || !qApp)
        return;
    m_installed = true;
    qApp->installEventFilter(this);
}

bool Shortcuts::handle(const KeyPress &press)
{
    // The first matching entry runs and the press counts as handled; the rest of the table is not
    // checked.
    for (const Shortcut &s : std::as_const(m_table)) {
        if (shortcutMatches(s, press, m_mac)) {
            s.action();
            return true;
        }
    }
    return false;
}

bool Shortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // Both event types carry a QKeyEvent, which is what makes the static_cast below valid.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys in any other top-level window, such as a detached tab's window or a dialog, pass
    // through untouched.
    if (!widget || !m_ctx.window() || widget->window() != m_ctx.window())
        return false;
    // A screen over the window owns the keyboard: no chord acts behind it.
    if (m_ctx.keyboardCaptured())
        return false;
    const KeyPress press = KeyPress::from(*static_cast<QKeyEvent *>(event), m_mac);
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary KeyPress instead of
    // firing a QShortcut, so the action runs once, on that KeyPress.
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim our chords before the focused widget's own shortcuts see them.
        for (const Shortcut &s : std::as_const(m_table))
            if (shortcutMatches(s, press, m_mac)) {
                event->accept();
                return true;
            }
        return false;
    }
    // Returning true stops a matched press from reaching the focused widget; an unmatched press
    // goes on as usual.
    return handle(press);
}

void Shortcuts::openWidget(const QString &id)
{
    if (const WidgetDefinition *w = findWidget(id)) {
        // The bus message carries the widget id and a true flag; whoever subscribes opens the
        // widget, and this class does not touch the layout itself.
        m_ctx.bus().publish(WidgetOpenFromMenu{w->id, true});
        return;
    }
    // The login view has no widget definition: it opens as a tab of the main panel.
    if (id == QLatin1String("auth"))
        m_ctx.store<LayoutStore>().openTab(QStringLiteral("top-right"), TabRequest(id, QStringLiteral("Login")), false);
}

void Shortcuts::closeActiveTab()
{
    auto &layout = m_ctx.store<LayoutStore>();
    // When no panel has an active tab, the id is empty and the null check below ends the call.
    const QString panelId = mostRecentPanel(layout.currentLayout());
    const Panel *panel = layout.currentLayout().panel(panelId);
    if (!panel)
        return;
    const Tab *tab = panel->tab(panel->activeTabId);
    // A pinned active tab is left open, and no other tab is closed in its place.
    if (tab && !tab->isPinned)
        layout.closeTab(tab->id);
}

void Shortcuts::cycleTab(int step)
{
    auto &layout = m_ctx.store<LayoutStore>();
    const QString panelId = mostRecentPanel(layout.currentLayout());
    const Panel *panel = layout.currentLayout().panel(panelId);
    // With fewer than two tabs there is nothing to cycle to.
    if (!panel || panel->tabs.size() < 2)
        return;
    const int count = int(panel->tabs.size());
    // Adding count keeps the sum non-negative before %, so stepping back from the first tab wraps
    // around: with 4 tabs, index 0 and step -1 give (0 - 1 + 4) % 4 = 3.
    const int index = (panel->indexOf(panel->activeTabId) + step + count) % count;
    layout.setActiveTab(panelId, panel->tabs.at(index).id);
}

} // namespace qb
