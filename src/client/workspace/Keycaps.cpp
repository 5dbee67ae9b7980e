/*
 * Tracks which modifiers and cap keys are held in this button's window, and paints them as pulsing
 * key caps between the button's label and a hint cap for the help shortcut. An application-wide
 * event filter updates m_held. heldChanged then starts or stops the pulse, refreshes the
 * accessible description and asks for a new size. sizeHint and paintEvent both read caps() and use
 * the same gap and padding sums, so the reserved width matches what is drawn. The help panel is
 * built on first use; togglePanel keeps its visibility, m_panelOpen and the button's checked state
 * in step.
 */
#include "Keycaps.h"

#include "Shortcuts.h"

#include <client/app/AppEvents.h>
#include <client/app/AppContext.h>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace qb {
namespace {

// Horizontal padding on each side of a cap's text. sizeHint and paintEvent both add it twice per
// cap, so changing it here keeps them in agreement.
constexpr int kCapPadding = 5;
// Space placed before every cap, including the first one after the label and the hint cap at the
// end.
constexpr int kGap = 6;

// The priority in which held keys are picked for display. heldKeycaps shows only the first entry
// of this list that is held, so with 't' and '5' both held, 't' is shown. Entries must use exactly
// the spellings capKey returns, or a held key would never match.
QStringList capOrder()
{
    QStringList order;
    for (char c = 'a'; c <= 'z'; ++c)
        order << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        order << QString(QLatin1Char(c));
    order << QStringLiteral("/") << QStringLiteral("-") << QStringLiteral("=") << QStringLiteral("[")
          << QStringLiteral("]") << QStringLiteral("Tab") << QStringLiteral("Enter") << QStringLiteral("Escape")
          << QStringLiteral("Space");
    return order;
}

/// The key value of a key that can show as a cap; empty for any other key.
QString capKey(const QKeyEvent &event)
{
    const int key = event.key();
    // Letters map to lowercase by their offset from Key_A, and digits by their offset from Key_0:
    // Key_C gives 'a' + 2 = 'c'. Backtab folds into "Tab", and keypad Enter and Return both give
    // "Enter", so each pair shows as the same cap.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QLatin1Char(char('a' + (key - Qt::Key_A))));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QLatin1Char(char('0' + (key - Qt::Key_0))));
    switch (key) {
    case Qt::Key_Slash: return QStringLiteral("/");
    case Qt::Key_Minus: return QStringLiteral("-");
    case Qt::Key_Equal: return QStringLiteral("=");
    case Qt::Key_BracketLeft: return QStringLiteral("[");
    case Qt::Key_BracketRight: return QStringLiteral("]");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("Tab");
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("Enter");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Space: return QStringLiteral("Space");
    default: return {};
    }
}

} // namespace

// Modifier caps come first in the order Meta, Ctrl, Shift, Alt, with symbols for Meta and Alt when
// mac is set. With no modifier held, it returns empty before looking at keys, so a plain letter
// being typed never shows a cap.
QStringList heldKeycaps(const HeldKeys &held, bool mac)
{
    QStringList caps;
    if (held.meta)
        caps << (mac ? QStringLiteral("⌘") : QStringLiteral("Win"));
    if (held.ctrl)
        caps << QStringLiteral("Ctrl");
    if (held.shift)
        caps << QStringLiteral("⇧");
    if (held.alt)
        caps << (mac ? QStringLiteral("⌥") : QStringLiteral("Alt"));
    if (caps.isEmpty())
        return caps;
    // Built on the first call and reused afterwards. The loop stops at the first held key in that
    // order, so at most one non-modifier cap is added. For example, Ctrl plus Tab gives ["Ctrl",
    // "TAB"].
    static const QStringList order = capOrder();
    for (const QString &key : order)
        if (held.keys.contains(key)) {
            // toUpper turns "Tab" into "TAB" and "t" into "T". Digits and symbols are unchanged.
            caps << key.toUpper();
            break;
        }
    return caps;
}

Keycaps::Keycaps(AppContext &ctx, QWidget *parent)
    : QToolButton(parent)
    , m_ctx(ctx)
    , m_mac(ctx.store<Shortcuts>().isMac())
    , m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Keycaps"));
    // The hint is taken from the table entry whose key is "/". If several entries match, the last
    // one wins; if none matches, a default-constructed Shortcut is passed to shortcutDisplay.
    auto &shortcuts = ctx.store<Shortcuts>();
    Shortcut help;
    for (const Shortcut &s : shortcuts.table())
        if (s.key == QLatin1String("/"))
            help = s;
    m_hint = shortcutDisplay(help, m_mac);
    setText(tr("⌨ Atajos")); // painted below with the caps and the hint
    setAccessibleName(tr("Atajos"));
    setToolTip(tr("Atajos de Teclado (%1)").arg(m_hint));
    // Checkable so that the checked look follows the panel. togglePanel calls setChecked, which
    // emits toggled again.
    setCheckable(true);
    setAutoRaise(true);
    // On toggled, not clicked: a screen reader's toggle action never clicks.
    connect(this, &QToolButton::toggled, this, [this](bool on) {
        // This guard stops that echo: when togglePanel has already set m_panelOpen to match, the
        // handler does nothing, so one click toggles the panel only once.
        if (on != m_panelOpen)
            togglePanel();
    });
    // Any code holding the bus can open or close the panel by publishing ShortcutsTogglePanel. It
    // toggles whatever the button's current state is.
    ctx.bus().subscribe<ShortcutsTogglePanel>(this, [this](const ShortcutsTogglePanel &) { togglePanel(); });

    // The pulse's opacity goes from 0.35 up to 1.0 halfway through and back down over one second,
    // looping without end (-1). paintEvent reads the current value for the caps' fill and border.
    m_pulse->setStartValue(0.35);
    m_pulse->setKeyValueAt(0.5, 1.0);
    m_pulse->setEndValue(0.35);
    m_pulse->setDuration(1000);
    m_pulse->setLoopCount(-1);
    // Each animation step repaints the button, so the pulse is visible only while the animation
    // runs.
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Key events go to the focused widget, so the held keys are read application-wide
    // and kept for this window only.
    qApp->installEventFilter(this);
}

// Always returns false, so every event still reaches its target; the filter only watches.
bool Keycaps::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Deactivation of the whole application, or of this button's own window, clears all held
    // state. heldChanged runs only if something was actually held, so repeated deactivations cost
    // nothing.
    if (type == QEvent::ApplicationDeactivate || (type == QEvent::WindowDeactivate && watched == window())) {
        // Releases are not delivered once the window loses the keyboard.
        if (m_held.meta || m_held.ctrl || m_held.shift || m_held.alt || !m_held.keys.isEmpty()) {
            m_held = {};
            heldChanged();
        }
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Key events from other top-level windows are ignored, so each window's button shows only that
    // window's keys.
    if (!widget || widget->window() != window())
        return false;
    const auto &key = *static_cast<QKeyEvent *>(event);
    // Auto-repeat presses and releases would otherwise switch a held key off and on while it stays
    // down.
    if (key.isAutoRepeat())
        return false;
    // The modifier flags start from the event's modifier set as KeyPress::from reads it. Held keys
    // carry over from the previous state.
    const KeyPress press = KeyPress::from(key, m_mac);
    HeldKeys held = m_held;
    held.meta = press.meta;
    held.ctrl = press.ctrl;
    held.shift = press.shift;
    held.alt = press.alt;
    // A modifier's own press or release is already in the event's modifier set on some
    // platforms and not on others: take its key as the truth.
    const bool down = type == QEvent::KeyPress;
    switch (key.key()) {
    // With mac set, Key_Meta sets ctrl and Key_Control sets meta, which keeps `meta` as Command.
    // This follows Qt's default macOS mapping, where the Command key arrives as Key_Control.
    case Qt::Key_Meta: (m_mac ? held.ctrl : held.meta) = down; break;
    case Qt::Key_Control: (m_mac ? held.meta : held.ctrl) = down; break;
    case Qt::Key_Shift: held.shift = down; break;
    case Qt::Key_Alt: held.alt = down; break;
    default:
        // Only keys capKey knows are tracked. A release of a key not in the set leaves the set
        // unchanged.
        if (const QString cap = capKey(key); !cap.isEmpty()) {
            if (down)
                held.keys.insert(cap);
            else
                held.keys.remove(cap);
        }
    }
    // Only a real change triggers a repaint and relayout, so an event that repeats the current
    // state causes no work.
    if (held.meta != m_held.meta || held.ctrl != m_held.ctrl || held.shift != m_held.shift || held.alt != m_held.alt
        || held.keys != m_held.keys) {
        m_held = held;
        heldChanged();
    }
    return false;
}

// The pulse runs only while caps show. start is skipped when the animation is already running, so
// it does not restart mid-cycle. The accessible description reads the caps joined by spaces, such
// as "Ctrl T", and is emptied when nothing is held. updateGeometry is needed because sizeHint
// grows with each cap.
void Keycaps::heldChanged()
{
    const QStringList now = caps();
    if (now.isEmpty())
        m_pulse->stop();
    else if (m_pulse->state() != QAbstractAnimation::Running)
        m_pulse->start();
    setAccessibleDescription(now.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

// The width is the plain tool button's hint plus, for the hint and for each cap, one gap, the text
// width and two paddings. For example, a hint 30 px wide adds 6 + 30 + 10 = 46. The height stays
// the base height.
QSize Keycaps::sizeHint() const
{
    const QSize base = QToolButton::sizeHint();
    const QFontMetrics fm(font());
    int extra = kGap + fm.horizontalAdvance(m_hint) + 2 * kCapPadding;
    for (const QString &cap : caps())
        extra += kGap + fm.horizontalAdvance(cap) + 2 * kCapPadding;
    return { base.width() + extra, base.height() };
}

void Keycaps::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // labelWidth is the base QToolButton hint, not this class's widened one. The label therefore
    // keeps its natural width on the left, and the caps start right after it.
    const int labelWidth = QToolButton::sizeHint().width();
    // The frame spans the whole button; the label keeps its own width on the left.
    option.text.clear();
    // With the text cleared, the style draws only the frame across the full widened width. The
    // label is then drawn by hand into labelRect.
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    QRect labelRect(0, 0, labelWidth, height());
    // While the panel is open (checked), the label is drawn in the highlight colour.
    painter.setPen(palette().color(isChecked() ? QPalette::Highlight : QPalette::ButtonText));
    painter.drawText(labelRect, Qt::AlignCenter, text());

    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    int x = labelWidth;
    // Caps are the font height plus 4 px tall, centred vertically in the button.
    const int capHeight = fm.height() + 4;
    const int top = (height() - capHeight) / 2;
    // drawCap advances x by the gap, draws a rounded cap sized to its text plus padding, then
    // advances x by the cap's width. Successive calls therefore lay the caps out left to right in
    // the order they are drawn.
    const auto drawCap = [&](const QString &text, const QColor &fill, const QColor &border, const QColor &ink) {
        x += kGap;
        const QRectF cap(x, top, fm.horizontalAdvance(text) + 2 * kCapPadding, capHeight);
        QPainterPath path;
        // The rectangle is inset by half a pixel so the antialiased one-pixel border lands on
        // pixel centres.
        path.addRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, fill);
        painter.setPen(border);
        painter.drawPath(path);
        painter.setPen(ink);
        painter.drawText(cap, Qt::AlignCenter, text);
        x += int(cap.width());
    };
    // Before the animation has ever run, its current value is invalid, and full strength 1.0 is
    // used.
    const double pulse = m_pulse->currentValue().isValid() ? m_pulse->currentValue().toDouble() : 1.0;
    QColor glow = palette().color(QPalette::Highlight);
    // The fill's alpha is a quarter of the pulse: 0.0875 at 0.35 and 0.25 at 1.0. The border uses
    // the pulse unchanged.
    glow.setAlphaF(0.25 * pulse);
    QColor edge = palette().color(QPalette::Highlight);
    edge.setAlphaF(pulse);
    for (const QString &cap : caps())
        drawCap(cap, glow, edge, palette().color(QPalette::ButtonText));
    QColor hintInk = palette().color(QPalette::PlaceholderText);
    // The hint cap is drawn last, in window and mid colours. It therefore sits to the right of any
    // held caps and does not pulse.
    drawCap(m_hint, palette().color(QPalette::Window), palette().color(QPalette::Mid), hintInk);
}

// The panel is built on first use. m_panel is a QPointer, so if the panel is destroyed along with
// its parent, it reads as null; it is then rebuilt and the open state reset to closed.
void Keycaps::togglePanel()
{
    if (!m_panel) {
        m_panel = buildPanel();
        m_panelOpen = false;
    }
    const bool open = !m_panelOpen;
    m_panelOpen = open;
    if (open) {
        // The host is the panel's parent, which is the window this button was in when the panel
        // was built.
        QWidget *host = m_panel->parentWidget();
        m_panel->adjustSize();
        // adjustSize first, so the size hints reflect the current content. The height is capped at
        // 500 px; beyond that the scroll area scrolls.
        const int height = std::min(500, m_panel->sizeHint().height());
        // As wide as the longest descriptions need (Spanish ones run longer), within the window.
        const QWidget *content = m_panel->findChild<QWidget *>(QStringLiteral("ScrollContent"));
        const int wanted = (content ? content->sizeHint().width() : 0) + 56;
        // The width is the larger of 600 and the content width plus 56, limited to the host width
        // minus 32, and never under 200. In a host 1000 px wide with content 700 px, wanted is 756
        // and min(756, 968) gives 756. In a host 400 px wide, min(600, 368) gives 368.
        const int width = std::max(200, std::min(std::max(600, wanted), host->width() - 32));
        // Anchored 16 px from the host's right edge and 56 px above its bottom edge.
        m_panel->setGeometry(host->width() - width - 16, host->height() - height - 56, width, height);
        m_panel->raise();
    }
    m_panel->setVisible(open);
    // setChecked emits toggled only when the state changes. The handler then sees on equal to
    // m_panelOpen and does not toggle again.
    setChecked(open);
}

// The panel is parented to the window, not to this button, so it can float over the window's
// content. It starts hidden; togglePanel positions it and shows it.
QFrame *Keycaps::buildPanel()
{
    auto &shortcuts = m_ctx.store<Shortcuts>();
    QWidget *host = window();
    auto *panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("ShortcutHelp"));
    panel->setProperty("frame", "panel");
    panel->setAccessibleName(tr("Atajos de Teclado"));
    panel->setAutoFillBackground(true); // opaque over the panels below it
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 12, 16, 12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(tr("⌨️ Atajos de Teclado "), panel);
    title->setProperty("role", "heading");
    auto *close = new QToolButton(panel);
    close->setText(QStringLiteral(" ✕ "));
    close->setAccessibleName(tr("Cerrar"));
    // The close button goes through togglePanel, so m_panelOpen and the button's checked state
    // stay in step with the panel.
    connect(close, &QToolButton::clicked, this, &Keycaps::togglePanel);
    header->addWidget(title, 1);
    header->addWidget(close);
    col->addLayout(header);

    auto *scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The object name ScrollContent is what togglePanel looks up to size the panel's width.
    auto *groups = new QWidget(scroll);
    groups->setObjectName(QStringLiteral("ScrollContent"));
    auto *grid = new QGridLayout(groups);
    // Each category becomes one box listing, in table order, the shortcuts whose category matches.
    // The headings are only marked with QT_TR_NOOP here and are translated by tr(heading) below.
    const std::pair<const char *, const char *> categories[] = {
        {"widgets", QT_TR_NOOP(" 📦 Widgets ")},
        {"layouts", QT_TR_NOOP(" 🎨 Layouts ")},
        {"navigation", QT_TR_NOOP(" 🧭 Navegación ")},
        {"general", QT_TR_NOOP(" ⚙️ General ")}};
    int index = 0;
    for (const auto &[category, heading] : categories) {
        auto *box = new QWidget(groups);
        auto *list = new QGridLayout(box);
        list->setContentsMargins(0, 0, 0, 8);
        auto *label = new QLabel(tr(heading), box);
        label->setProperty("role", "heading");
        list->addWidget(label, 0, 0, 1, 2);
        int row = 1;
        for (const Shortcut &s : shortcuts.table()) {
            if (s.category != QLatin1String(category))
                continue;
            list->addWidget(new QLabel(s.description, box), row, 0);
            auto *keys = new QLabel(shortcutDisplay(s, shortcuts.isMac()), box);
            keys->setProperty("mono", true);
            list->addWidget(keys, row++, 1, Qt::AlignRight);
        }
        // Boxes fill a two-column grid row by row: indexes 0 and 1 go on row 0, indexes 2 and 3 on
        // row 1.
        grid->addWidget(box, index / 2, index % 2, Qt::AlignTop);
        ++index;
    }
    scroll->setWidget(groups);
    col->addWidget(scroll, 1);
    // The same lookup as in the constructor: the last entry with key "/" wins, and a default
    // Shortcut is used when none matches.
    Shortcut help;
    for (const Shortcut &s : shortcuts.table())
        if (s.key == QLatin1String("/"))
            help = s;
    auto *tip = new QLabel(tr(" 💡 Tip: Presiona %1 en cualquier momento para ver esta ayuda ").arg(shortcutDisplay(help, shortcuts.isMac())), panel);
    tip->setProperty("role", "muted");
    col->addWidget(tip);
    panel->hide();
    return panel;
}

} // namespace qb
