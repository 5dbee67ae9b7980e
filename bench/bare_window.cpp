// The start-up benchmark's reference: the least a Qt Widgets program does to show a window
// (one window, one label, 1280×800). It reports its first finished paint on the terminal's
// own clock, the same way the terminal reports its workspace.
#include <client/app/ProcessClock.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaint final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // As the terminal does: once the whole frame has been painted.
            QTimer::singleShot(0, this, [] {
                std::fprintf(stderr, "bare window painted %lld ms after process start\n",
                             static_cast<long long>(qb::msSinceProcessStart()));
                std::fflush(stderr);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quorbex Trader"), &window));
    window.resize(1280, 800);
    window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
