// The chart component on whatever bars, ranges and sizes an input makes: bars not finite,
// huge, equal, out of order or repeated; odd bar spacings and offsets; small and large sizes
// at device pixel ratios 1 and 2. Every input renders, and renders in bounded time.
#include <chartkit/model/ChartModel.h>
#include <chartkit/views/ChartWidget.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

/// Reads values off the input in turn; zeros once it is used up.
struct Reader
{
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    template<class T>
    T next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    [[nodiscard]] bool more() const { return at < size; }
};

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

QApplication &app()
{
    static int argc = 1;
    static char name[] = "chart_render_fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    // Refused bars are logged on every input: the fuzzer's output is for its findings.
    static const auto quiet = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    (void)quiet;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    app();
    using namespace qb::chart;
    Reader in{data, size};
    const int askedWidth = 160 + in.next<uint16_t>() % 800;
    const int askedHeight = 120 + in.next<uint16_t>() % 480;
    const double askedDpr = (in.next<uint8_t>() & 1) ? 2.0 : 1.0;
    const uint8_t flags = in.next<uint8_t>();
    // A window keeps its size for many repaints: the size and pixel ratio change only when the
    // input says so, so most inputs spend their time on the data, not on fresh pixel buffers.
    static int width = 640;
    static int height = 400;
    static double dpr = 1;
    if (flags & 32) {
        width = askedWidth;
        height = askedHeight;
        dpr = askedDpr;
    }

    static std::unique_ptr<ChartWidget> chart; // one widget, as a window keeps its chart
    if (!chart) {
        chart = std::make_unique<ChartWidget>();
        // The first paint loads fonts and glyph caches: not part of what is timed.
        chart->resize(640, 400);
        QImage warm(QSize(640, 400) * 2, QImage::Format_ARGB32_Premultiplied);
        warm.setDevicePixelRatio(2);
        QPainter painter(&warm);
        chart->render(painter);
    }
    chart->resize(width, height);
    ChartModel &model = chart->model();
    static SeriesId candles = model.addSeries(SeriesKind::Candlestick, 0);
    static SeriesId line = model.addSeries(SeriesKind::Line, 1);

    std::vector<OhlcBar> bars;
    const int count = in.next<uint16_t>() % 400;
    qint64 time = 1765800000;
    for (int i = 0; i < count && in.more(); ++i) {
        // Times mostly rising, sometimes repeated or going back.
        time += qint64(in.next<int8_t>()) * 60;
        const double open = in.next<double>();
        const double spread = (flags & 2) ? in.next<double>() : double(in.next<int16_t>()) * 1e-5;
        bars.push_back({time, open, open + spread, open - spread, open + spread / 2});
    }
    model.setBars(candles, bars); // refused when unsound: the previous bars stay
    std::vector<ValuePoint> points;
    for (const OhlcBar &b : bars)
        points.push_back({b.time, (flags & 4) ? b.close : 42.0, QColor()});
    model.setPoints(line, points);
    if (!bars.empty())
        model.updateBar(candles, {bars.back().time, in.next<double>(), in.next<double>(), in.next<double>(), in.next<double>()});

    TimeScale &t = model.timeScale();
    if (flags & 8)
        t.fitContent();
    t.setBarSpacing(in.next<double>());
    t.setRightOffset(double(in.next<int16_t>()));
    if (flags & 16)
        model.priceScale(0).setRange(in.next<double>(), in.next<double>());
    model.viewChanged();

    // One buffer for the largest picture, painted over in place by every input.
    static std::vector<uchar> pixels(size_t(960 * 2) * (600 * 2) * 4);
    const QSize device = QSize(width, height) * dpr;
    QImage image(pixels.data(), device.width(), device.height(), device.width() * 4, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // The render's own processor time: other processes on the machine do not count.
    const auto renderMs = [&] {
        const qint64 before = threadCpuMs();
        QPainter painter(&image);
        chart->render(painter);
        painter.end();
        return threadCpuMs() - before;
    };
    qint64 spent = renderMs();
    // Rendering is bounded by the pixels it covers; a slow render is a loop the data stretches.
    static const qint64 limitMs = qEnvironmentVariableIntValue("CHART_RENDER_LIMIT_MS") > 0
                                      ? qEnvironmentVariableIntValue("CHART_RENDER_LIMIT_MS")
                                      : 50;
    static qint64 slowest = 0;
    if (spent > slowest) {
        slowest = spent;
        if (qEnvironmentVariableIsSet("CHART_RENDER_REPORT"))
            fprintf(stderr, "slowest render so far: %lld ms (%dx%d at %.0fx, %zu bars)\n", static_cast<long long>(spent), width,
                    height, dpr, bars.size());
    }
    // A one-off stall (a cache filled, memory mapped) is not the data's doing: only a render
    // that is slow again counts.
    if (spent > limitMs && renderMs() > limitMs)
        std::abort();
    return 0;
}
