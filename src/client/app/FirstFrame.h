#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace qb {

class AppContext;

/// Holds the work a window's first frame does not show until that frame is on screen, so
/// the frame is not kept waiting for it. One per window: `ctx.store<FirstFrame>()`.
class FirstFrame final : public QObject
{
    Q_OBJECT
public:
    /// A window that has not painted this long after its start runs the held work anyway
    /// (it may have started minimised or hidden).
    static constexpr int kFallbackMs = 1000;

    explicit FirstFrame(AppContext &ctx);
    ~FirstFrame() override;

    /// Runs `work` once the window's first frame has been painted, or at once (on the next
    /// turn of the event loop) when that has happened; skipped if `context` is gone by then.
    void whenPainted(QObject *context, std::function<void()> work);
    /// True once the first frame has been painted (or the fallback has run).
    [[nodiscard]] bool isPainted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *window);
    void markPainted();
    void runHeld();

    AppContext &m_ctx;
    QPointer<QWidget> m_window;
    bool m_painted = false;
    bool m_watching = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_held;
};

} // namespace qb
