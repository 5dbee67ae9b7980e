// Repaints of the chart component against QCustomPlot's financial plottable drawing the same
// 20,000 random-walk bars into the same 1920×1080 image (QCustomPlot is linked here only).
#include <chartkit/model/ChartModel.h>
#include <chartkit/views/ChartWidget.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

namespace {

// All the chart cases and both QCustomPlot cases draw this many bars into an image of this size.
constexpr int kBars = 20000;
constexpr QSize kSize(1920, 1080);

const std::vector<qb::chart::OhlcBar> &bars()
{
    // Built once on first use with a fixed seed (42), so every benchmark and both renderers draw
    // the same bars in every run.
    static const std::vector<qb::chart::OhlcBar> walk = [] {
        std::vector<qb::chart::OhlcBar> out;
        out.reserve(kBars);
        QRandomGenerator random(42);
        double price = 1.0850;
        for (int i = 0; i < kBars; ++i) {
            const double open = price;
            // Each close moves from the previous one by a uniform step in ±0.0004; high and low
            // then extend past open and close by up to 0.0004 each, so low ≤ open, close ≤ high
            // always holds.
            price += (random.generateDouble() - 0.5) * 0.0008;
            const double high = std::max(open, price) + random.generateDouble() * 0.0004;
            const double low = std::min(open, price) - random.generateDouble() * 0.0004;
            // Times start at a fixed second and step by 60, giving one-minute bars; bar i sits at
            // logical index i.
            out.push_back({1765800000 + qint64(i) * 60, open, high, low, price});
        }
        return out;
    }();
    return walk;
}

struct Chart
{
    Chart()
    {
        widget.resize(kSize);
        // Adds one candlestick series and loads the shared 20,000 bars into it, so every Chart
        // starts from identical data.
        series = widget.model().addSeries(qb::chart::SeriesKind::Candlestick, 0);
        widget.model().setBars(series, bars());
    }
    void showNewest(int count)
    {
        auto &time = widget.model().timeScale();
        // The time scale gets the plot area's width, which is the image width less the price axis,
        // before the range is applied.
        time.setWidth(kSize.width() - qb::chart::ChartWidget::kPriceAxisWidth);
        // Logical range from kBars - count - 0.5 to kBars - 0.5. With count 300 that is 19699.5 to
        // 19999.5: indices 19700 to 19999, with half a bar of margin on each side.
        time.setVisibleLogicalRange({kBars - count - 0.5, kBars - 0.5});
        widget.model().viewChanged();
    }
    void fitAll()
    {
        auto &time = widget.model().timeScale();
        time.setWidth(kSize.width() - qb::chart::ChartWidget::kPriceAxisWidth);
        // Unlike showNewest, this lets the time scale choose the range that takes in every bar.
        time.fitContent();
        widget.model().viewChanged();
    }
    void paint(QImage &image)
    {
        QPainter painter(&image);
        // Renders the whole widget into the image; BM_PaintAfterLiveUpdate uses renderUpdate
        // instead.
        widget.render(painter);
    }
    qb::chart::ChartWidget widget;
    qb::chart::SeriesId series = 0;
};

void run(benchmark::State &state, Chart &chart, const std::function<void()> &before = {})
{
    // The image is allocated once, outside the timed loop, so only drawing is measured and each
    // iteration paints over the same buffer.
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (before)
            before();
        chart.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintVisible300(benchmark::State &state)
{
    Chart chart;
    chart.showNewest(300);
    run(state, chart);
}
BENCHMARK(BM_PaintVisible300)->Unit(benchmark::kMicrosecond);

void BM_PaintFitAll(benchmark::State &state)
{
    Chart chart;
    chart.fitAll();
    run(state, chart);
}
BENCHMARK(BM_PaintFitAll)->Unit(benchmark::kMicrosecond);

void BM_PaintAfterLiveUpdate(benchmark::State &state)
{
    // A tick as the terminal applies it: the bar in progress and the current-price line move,
    // then the chart brings its picture up to date and draws what it repainted.
    Chart chart;
    chart.showNewest(300);
    auto &model = chart.widget.model();
    qb::chart::OhlcBar last = bars().back();
    qb::chart::PriceLineOptions line{last.close, QColor(0x3b, 0x82, 0xf6), 1, qb::chart::LineStyle::Dashed, true,
                                     QStringLiteral("00:42"), true};
    const qb::chart::PriceLineId current = model.createPriceLine(chart.series, line);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        chart.widget.renderUpdate(painter);
    }
    int tick = 0;
    qint64 pixels = 0;
    qint64 rects = 0;
    for (auto _ : state) {
        // tick % 7 - 3 runs from -3 to 3, so the close swings around the open in steps of 0.00005.
        // For example, tick 1 gives -2, which is open - 0.0001.
        last.close = last.open + ((++tick % 7) - 3) * 0.00005;
        // High and low only ever widen to take in the new close, so the bar stays consistent
        // however the close moves.
        last.high = std::max(last.high, last.close);
        last.low = std::min(last.low, last.close);
        model.updateBar(chart.series, last);
        line.price = last.close;
        model.applyPriceLine(current, line);
        QPainter painter(&image);
        // renderUpdate returns the region it repainted; its area and rectangle count are summed to
        // show how much of the frame a tick costs.
        const QRegion region = chart.widget.renderUpdate(painter);
        for (const QRect &r : region)
            pixels += qint64(r.width()) * r.height();
        rects += region.rectCount();
        benchmark::DoNotOptimize(image.constBits());
    }
    // kAvgIterations divides the totals by the iteration count, so the counters read as pixels and
    // rectangles per tick.
    state.counters["repainted_px"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
    state.counters["rects"] = benchmark::Counter(double(rects), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintAfterLiveUpdate)->Unit(benchmark::kMicrosecond);

void BM_SetData20k(benchmark::State &state)
{
    Chart chart;
    for (auto _ : state) {
        // The copy is made inside the loop, so the timing covers copying 20,000 bars as well as
        // setBars; moving it lets setBars take the vector.
        std::vector<qb::chart::OhlcBar> copy = bars();
        chart.widget.model().setBars(chart.series, std::move(copy));
    }
    // Capacity times bar size is the memory held by the series' bar storage after the last set.
    state.counters["bar_bytes"] = double(chart.widget.model().series(chart.series)->bars().capacity() * sizeof(qb::chart::OhlcBar));
}
BENCHMARK(BM_SetData20k)->Unit(benchmark::kMicrosecond);

/// The same bars in QCustomPlot's candlestick plottable, ranged like the chart.
struct Reference
{
    // Keys are the bar indices 0 to kBars - 1, matching the chart's logical indices, so the same x
    // range selects the same bars.
    explicit Reference(int visible)
    {
        plot.resize(kSize);
        auto *financial = new QCPFinancial(plot.xAxis, plot.yAxis);
        financial->setChartStyle(QCPFinancial::csCandlestick);
        financial->setTwoColored(true);
        financial->setWidth(0.7);
        QVector<double> keys, open, high, low, close;
        // The sentinels lie far outside any price near 1.08, so the first visible bar replaces
        // both.
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < kBars; ++i) {
            const auto &b = bars()[size_t(i)];
            keys << i;
            open << b.open;
            high << b.high;
            low << b.low;
            close << b.close;
            // The y range is taken only from the visible bars: the newest 300, or all of them when
            // visible equals kBars.
            if (i >= kBars - visible) {
                lo = std::min(lo, b.low);
                hi = std::max(hi, b.high);
            }
        }
        // The final true is QCustomPlot's flag saying the keys are already sorted.
        financial->setData(keys, open, high, low, close, true);
        // Same x range as Chart::showNewest. With visible = kBars it becomes -0.5 to 19999.5,
        // covering every bar.
        plot.xAxis->setRange(kBars - visible - 0.5, kBars - 0.5);
        plot.yAxis->setRange(lo, hi);
    }
    QCustomPlot plot;
};

void runReference(benchmark::State &state, int visible)
{
    Reference reference(visible);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter is built inside the loop, as Chart::paint does, so both sides pay the same
        // setup cost.
        QCPPainter painter(&image);
        reference.plot.toPainter(&painter, kSize.width(), kSize.height());
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QCustomPlotVisible300(benchmark::State &state)
{
    runReference(state, 300);
}
BENCHMARK(BM_QCustomPlotVisible300)->Unit(benchmark::kMicrosecond);

void BM_QCustomPlotFitAll(benchmark::State &state)
{
    runReference(state, kBars);
}
BENCHMARK(BM_QCustomPlotFitAll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // A QApplication must exist before any widget; ChartWidget and QCustomPlot are both built
    // inside the benchmarks.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
