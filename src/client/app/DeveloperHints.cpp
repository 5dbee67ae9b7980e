#include "DeveloperHints.h"

#include "AppContext.h"
#include "Logging.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace qb {

DeveloperHints::DeveloperHints(AppContext &ctx)
    : m_ctx(ctx)
{
    qCInfo(lcHints).noquote() << "💡 Developer hints are active in window" << ctx.windowLabel();
    qCInfo(lcHints).noquote() << "💡 Right-click anywhere to log the inspector hint";
#ifdef Q_OS_MACOS
    qCInfo(lcHints).noquote() << "💡 Cmd+Shift+I logs how to inspect this window";
#else
    qCInfo(lcHints).noquote() << "💡 Ctrl+Shift+I logs how to inspect this window";
#endif
    // Filtering the whole application sees clicks and keys on every child widget, not just the
    // top-level one.
    qApp->installEventFilter(this);
}

bool DeveloperHints::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only input aimed at this context's window counts; with no window set, nothing does.
    if (!widget || !m_ctx.window() || widget->window() != m_ctx.window())
        return false;
    const auto *input = static_cast<QInputEvent *>(event);
    // One log line per input, however many widgets the event travels through.
    if (input->timestamp() != 0 && input->timestamp() == m_lastTimestamp)
        return false;
    // The timestamp is recorded only when a line is logged, so the parent widgets the same press
    // travels through are skipped; a zero timestamp is never treated as a repeat.
    if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        m_lastTimestamp = input->timestamp();
        qCInfo(lcHints).noquote() << "Right-click detected - DevTools available via context menu";
    } else if (type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad and other modifier bits are masked off, so only exactly Ctrl+Shift matches
        // (Cmd+Shift on macOS, where Qt maps Cmd to Control); auto-repeats are ignored.
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_I && mods == (Qt::ControlModifier | Qt::ShiftModifier) && !key->isAutoRepeat()) {
            m_lastTimestamp = input->timestamp();
            qCInfo(lcHints).noquote() << "🔧 DevTools shortcut detected";
            qCInfo(lcHints).noquote() << "🔧 This build has no inspector; the qb.* log categories show what the window does";
        }
    }
    return false;
}

} // namespace qb
