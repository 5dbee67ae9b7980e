#include "TestSupport.h"

#include <chartkit/model/BarSeries.h>
#include <chartkit/model/ChartModel.h>
#include <chartkit/views/ChartWidget.h>
#include <client/charts/ChartFormat.h>
#include <client/charts/DraggablePriceLine.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace qb::chart;

namespace {

std::vector<OhlcBar> walk(int count, qint64 start = 1765800000, double first = 1.08)
{
    std::vector<OhlcBar> bars;
    double price = first;
    for (int i = 0; i < count; ++i) {
        const double open = price;
        price += ((i * 7919) % 13 - 6) * 0.0001;
        bars.push_back({start + i * 60, open, std::max(open, price) + 0.0003, std::min(open, price) - 0.0002, price});
    }
    return bars;
}

TimeScale scale(double width, int bars, double spacing)
{
    TimeScale t;
    t.setWidth(width);
    t.setBarCount(bars);
    t.setBarSpacing(spacing);
    return t;
}

} // namespace

TEST(TimeScale, PositionsRangesAndBarsOutside)
{
    TimeScale t = scale(1000, 500, 10);
    // The newest bar sits half a spacing left of the right edge.
    EXPECT_DOUBLE_EQ(t.indexToX({499}).value, 995);
    EXPECT_DOUBLE_EQ(t.indexToX({400}).value, 5);
    for (const double i : {0.0, 123.25, 499.0, 620.5})
        EXPECT_NEAR(t.xToIndex(t.indexToX({i})).value, i, 1e-9) << i;
    const LogicalRange range = t.visibleLogicalRange();
    EXPECT_DOUBLE_EQ(range.from, 399.5);
    EXPECT_DOUBLE_EQ(range.to, 499.5);
    EXPECT_EQ(t.barsBefore(range), 400);
    EXPECT_EQ(t.barsAfter(range), 0);
    int first = 0, last = 0;
    ASSERT_TRUE(t.visibleBars(&first, &last));
    EXPECT_EQ(first, 399);
    EXPECT_EQ(last, 499);

    // A pan of three bars' width towards older bars, then the range set back exactly.
    t.pan(30);
    EXPECT_DOUBLE_EQ(t.visibleLogicalRange().from, 396.5);
    EXPECT_EQ(t.barsAfter(t.visibleLogicalRange()), 3);
    t.setVisibleLogicalRange({99.5, 299.5});
    EXPECT_DOUBLE_EQ(t.barSpacing(), 5);
    EXPECT_NEAR(t.visibleLogicalRange().from, 99.5, 1e-9);
    EXPECT_NEAR(t.visibleLogicalRange().to, 299.5, 1e-9);
    EXPECT_EQ(t.barsBefore(t.visibleLogicalRange()), 100);
    EXPECT_EQ(t.barsAfter(t.visibleLogicalRange()), 200);
}

TEST(TimeScale, FitZoomScrollAndNewBars)
{
    TimeScale t = scale(800, 20000, 6);
    t.fitContent();
    int first = 0, last = 0;
    ASSERT_TRUE(t.visibleBars(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 19999);
    EXPECT_NEAR(t.barSpacing(), 0.04, 1e-12);

    // Zooming keeps the bar under the pointer where it is.
    t = scale(800, 1000, 6);
    const double under = t.xToIndex({300}).value;
    t.zoom({300}, 2.5);
    EXPECT_DOUBLE_EQ(t.barSpacing(), 15);
    EXPECT_NEAR(t.xToIndex({300}).value, under, 1e-9);
    t.zoom({300}, 1000);
    EXPECT_DOUBLE_EQ(t.barSpacing(), TimeScale::kMaxBarSpacing);

    // Scrolled back, a new live bar leaves the history on screen; at the newest edge it follows.
    t = scale(800, 1000, 8);
    t.pan(400);
    const double x = t.indexToX({900}).value;
    t.setBarCount(1001);
    EXPECT_DOUBLE_EQ(t.indexToX({900}).value, x);
    t.scrollToNewest();
    t.setBarCount(1002);
    EXPECT_DOUBLE_EQ(t.indexToX({1001}).value, 796);
    // Older bars put in front move nothing on screen either.
    t.pan(200);
    const double before = t.indexToX({1001}).value;
    t.setBarCount(1502, 500);
    EXPECT_DOUBLE_EQ(t.indexToX({1501}).value, before);
}

TEST(PriceScale, PricesAndPixelsWithMargins)
{
    PriceScale p;
    p.setHeight(500);
    p.setMargins({0.2, 0.1});
    p.setRange(1.0, 2.0);
    EXPECT_DOUBLE_EQ(p.priceToY({2.0}).value, 100);
    EXPECT_DOUBLE_EQ(p.priceToY({1.0}).value, 450);
    for (const double price : {0.5, 1.0, 1.234567, 2.0, 3.0})
        EXPECT_NEAR(p.yToPrice(p.priceToY({price})).value, price, 1e-12) << price;

    // One price alone still has a scale, around it; a drag on the axis ends automatic scaling.
    p.setRange(150.0, 150.0);
    EXPECT_LT(p.minimum(), 150.0);
    EXPECT_GT(p.maximum(), 150.0);
    EXPECT_TRUE(std::isfinite(p.priceToY({150.0}).value));
    p.setRange(1.0, 2.0);
    p.scaleBy(2);
    EXPECT_FALSE(p.autoScale());
    EXPECT_DOUBLE_EQ(p.minimum(), 0.5);
    EXPECT_DOUBLE_EQ(p.maximum(), 2.5);
}

TEST(ChartModel, PanesSeriesUpdatesAndScaling)
{
    ChartModel model;
    model.timeScale().setWidth(600);
    model.priceScale(0).setHeight(400);
    const SeriesId candles = model.addSeries(SeriesKind::Candlestick, 0);
    const SeriesId volume = model.addSeries(SeriesKind::Histogram, 7); // past the last pane: the next one
    const SeriesId rsi = model.addSeries(SeriesKind::Line, 2);
    EXPECT_EQ(model.paneCount(), 3);
    EXPECT_EQ(model.series(volume)->pane, 1);
    EXPECT_EQ(model.series(rsi)->pane, 2);

    QSignalSpy changed(&model, &ChartModel::dataChanged);
    model.setBars(candles, walk(300));
    EXPECT_EQ(model.timeScale().barCount(), 300);
    // Same time replaces the last bar, a newer one appends, an older one is no update.
    OhlcBar last = model.series(candles)->bars().back();
    last.close += 0.01;
    last.high = last.close;
    model.updateBar(candles, last);
    EXPECT_EQ(model.series(candles)->bars().size(), 300u);
    EXPECT_DOUBLE_EQ(model.series(candles)->bars().back().close, last.close);
    model.updateBar(candles, {last.time + 60, 1, 1, 1, 1});
    EXPECT_EQ(model.timeScale().barCount(), 301);
    model.updateBar(candles, {last.time - 600, 9, 9, 9, 9});
    EXPECT_EQ(model.series(candles)->bars().size(), 301u);
    EXPECT_EQ(changed.size(), 3);

    // Points sit on the bars of their time; a time with no bar has no position.
    model.setPoints(rsi, {{model.timeAt(10), 40, {}}, {model.timeAt(11), 60, {}}, {123, 50, {}}});
    EXPECT_EQ(model.series(rsi)->pointIndex, (std::vector<int>{10, 11, -1}));

    // Automatic scaling takes the visible bars only.
    model.timeScale().setVisibleLogicalRange({49.5, 99.5});
    model.viewChanged();
    double low = 1e9, high = -1e9;
    for (int i = 50; i <= 99; ++i) {
        low = std::min(low, model.series(candles)->bars()[size_t(i)].low);
        high = std::max(high, model.series(candles)->bars()[size_t(i)].high);
    }
    EXPECT_DOUBLE_EQ(model.priceScale(0).minimum(), low);
    EXPECT_DOUBLE_EQ(model.priceScale(0).maximum(), high);

    // Price lines, and price ⇄ pixel through a series' own pane.
    const PriceLineId line = model.createPriceLine(candles, {high, Qt::red, 1, LineStyle::Dashed, true, "TP", false});
    EXPECT_EQ(model.priceLines().at(line).options.title, "TP");
    const auto y = model.priceToY(candles, {high});
    ASSERT_TRUE(y.has_value());
    EXPECT_NEAR(model.yToPrice(candles, *y)->value, high, 1e-12);
    model.removePriceLine(line);
    EXPECT_TRUE(model.priceLines().empty());

    // An overlay series fits a scale of its own in the bottom fifth of the prices' pane.
    SeriesOptions under;
    under.overlayScale = true;
    const SeriesId vol = model.addSeries(SeriesKind::Histogram, 0, under);
    std::vector<ValuePoint> volumes;
    for (int i = 0; i < model.timeScale().barCount(); ++i)
        volumes.push_back({model.timeAt(i), double(100 + i % 50), {}});
    model.setPoints(vol, volumes);
    EXPECT_EQ(model.series(vol)->pane, 0);
    EXPECT_NEAR(model.priceToY(vol, {0})->value, 400, 1e-9);
    EXPECT_NEAR(model.priceToY(vol, {149})->value, 320, 1e-9);
    EXPECT_DOUBLE_EQ(model.priceScale(0).minimum(), low); // the prices' scale ignores it
    model.removeSeries(vol);

    // Removing the middle pane's series closes it; the pane below moves up.
    model.removeSeries(volume);
    EXPECT_EQ(model.paneCount(), 2);
    EXPECT_EQ(model.series(rsi)->pane, 1);
}

TEST(ChartWidget, CandlesArePixelExactAtEveryDensity)
{
    ChartWidget chart;
    chart.resize(640, 400);
    ChartModel &model = chart.model();
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
    model.setBars(id, walk(20000));
    for (const double dpr : {1.0, 2.0}) {
        QImage image(QSize(640, 400) * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);

        // Wide bars: every wick is one device pixel wide, in the bar's colour, from high to low.
        model.timeScale().setBarSpacing(12);
        model.timeScale().scrollToNewest();
        model.viewChanged();
        {
            QPainter painter(&image);
            chart.render(painter);
        }
        const OhlcBar &bar = model.series(id)->bars()[19990];
        const QColor color = bar.close >= bar.open ? SeriesOptions().upColor : SeriesOptions().downColor;
        const double x = model.timeScale().indexToX({19990}).value;
        const double yHigh = model.priceScale(0).priceToY({bar.high}).value;
        const int row = int((yHigh + 1) * dpr); // just below the high: the wick, above any body
        int coloured = 0;
        for (int c = int((x - 6) * dpr); c <= int((x + 6) * dpr); ++c)
            coloured += QColor(image.pixel(c, row)) == color;
        EXPECT_EQ(coloured, 1) << "dpr " << dpr;
        ASSERT_TRUE(image.save(qb::test::artifactPath(QString("chart-wide-dpr%1.png").arg(dpr))));

        // All 20,000 bars in view: one line per device column, reaching the column's true high.
        model.timeScale().fitContent();
        model.viewChanged();
        {
            QPainter painter(&image);
            chart.render(painter);
        }
        double high = -1e9;
        for (const OhlcBar &b : model.series(id)->bars())
            high = std::max(high, b.high);
        const int top = int(std::round(model.priceScale(0).priceToY({high}).value * dpr));
        bool reached = false;
        for (int c = 0; c < int(model.timeScale().width() * dpr) && !reached; ++c)
            reached = QColor(image.pixel(c, top)) != chart.options().background;
        EXPECT_TRUE(reached) << "dpr " << dpr;
        ASSERT_TRUE(image.save(qb::test::artifactPath(QString("chart-fit-20k-dpr%1.png").arg(dpr))));
    }
}

TEST(ChartWidget, KeyboardAndPointerMoveTheView)
{
    ChartWidget chart;
    chart.resize(800, 400);
    ChartModel &model = chart.model();
    model.setBars(model.addSeries(SeriesKind::Candlestick, 0), walk(2000));
    chart.show();
    model.timeScale().setBarSpacing(8);
    model.viewChanged();
    QSignalSpy ranges(&model, &ChartModel::visibleLogicalRangeChanged);
    const LogicalRange start = model.timeScale().visibleLogicalRange();

    QTest::keyClick(&chart, Qt::Key_Left);
    EXPECT_NEAR(model.timeScale().visibleLogicalRange().to, start.to - 1, 1e-9);
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_NEAR(model.timeScale().visibleLogicalRange().from, -0.5, 1e-9);
    QTest::keyClick(&chart, Qt::Key_End);
    EXPECT_NEAR(model.timeScale().visibleLogicalRange().to, start.to, 1e-9);
    QTest::keyClick(&chart, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(model.timeScale().barSpacing(), 10);
    EXPECT_GE(ranges.size(), 4);

    // A drag to the right shows older bars; the crosshair follows the pointer.
    const double to = model.timeScale().visibleLogicalRange().to;
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(300, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 200), chart.mapToGlobal(QPointF(400, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(400, 200));
    EXPECT_NEAR(model.timeScale().visibleLogicalRange().to, to - 10, 1e-9);
    ASSERT_TRUE(model.crosshair().has_value());
    EXPECT_EQ(*model.crosshair(), QPointF(400, 200));

    // The legend names the bar under the pointer in its colour; without a pointer there is none.
    QImage with(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QImage without(chart.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&with);
        chart.render(painter);
    }
    model.setCrosshair(std::nullopt);
    {
        QPainter painter(&without);
        chart.render(painter);
    }
    const OhlcBar &under = model.series(model.mainSeries())->bars()[size_t(std::lround(model.timeScale().xToIndex({400}).value))];
    const QColor ink = under.close >= under.open ? SeriesOptions().upColor : SeriesOptions().downColor;
    int changed = 0;
    bool inked = false;
    for (int x = 8; x < 300; ++x)
        for (int y = 8; y < 24; ++y) {
            const QColor c(with.pixel(x, y));
            changed += c != QColor(without.pixel(x, y));
            // Text is antialiased: its darkest pixels are close to the ink.
            inked = inked || std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 40;
        }
    EXPECT_GT(changed, 20);
    EXPECT_TRUE(inked);
}

TEST(ChartModel, VisibleTimeRangeByBarTimes)
{
    ChartModel model;
    model.timeScale().setWidth(500);
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
    model.setBars(id, walk(1000));
    const auto t = [&](int i) { return model.timeAt(i); };
    model.setVisibleTimeRange(t(100), t(199));
    ASSERT_TRUE(model.visibleTimeRange().has_value());
    EXPECT_EQ(*model.visibleTimeRange(), std::make_pair(t(100), t(199)));
    // Times between bars take the bars inside them.
    model.setVisibleTimeRange(t(100) + 30, t(199) + 30);
    EXPECT_EQ(*model.visibleTimeRange(), std::make_pair(t(101), t(199)));
    EXPECT_DOUBLE_EQ(model.timeScale().barSpacing(), 500.0 / 99);
}

TEST(ChartWidget, BadgeLastValueAndWicks)
{
    ChartWidget chart;
    chart.resize(640, 400);
    ChartModel &model = chart.model();
    SeriesOptions look;
    look.upColor = QColor("#26A69A");
    look.downColor = QColor("#EF5350");
    look.wickUpColor = look.wickDownColor = QColor("#B0BEC5");
    look.precision = 5;
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0, look);
    model.setBars(id, walk(200));
    model.timeScale().setBarSpacing(12);
    model.viewChanged();

    chart.show();
    auto *badge = chart.findChild<QWidget *>("quorbex-attr-logo");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip(), "Powered by Quorbex Charts");
    // A link in the accessibility tree is one the keyboard reaches.
    EXPECT_TRUE(badge->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(badge->accessibleName(), "Powered by Quorbex Charts");
    EXPECT_EQ(badge->size(), QSize(46, 24));
    EXPECT_EQ(badge->x(), 10);
    EXPECT_EQ(badge->geometry().bottom() + 1, 400 - ChartWidget::kTimeAxisHeight - 10);
    ChartOptions off;
    off.attribution = false;
    chart.applyOptions(off);
    EXPECT_TRUE(badge->isHidden());

    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        chart.render(painter);
    }
    // The last close's label on the axis, in the last bar's colour.
    const OhlcBar &last = model.series(id)->bars().back();
    const QColor barColor = last.close >= last.open ? look.upColor : look.downColor;
    const int y = int(model.priceScale(0).priceToY({last.close}).value);
    EXPECT_EQ(QColor(image.pixel(int(model.timeScale().width()) + 3, y)), barColor);
    // Wicks in their own colour: just below the high of the newest bar.
    const int x = int(model.timeScale().indexToX({199}).value);
    const int wickRow = int(model.priceScale(0).priceToY({last.high}).value) + 1;
    bool wick = false;
    for (int c = x - 2; c <= x + 2; ++c)
        wick = wick || QColor(image.pixel(c, wickRow)) == look.wickUpColor;
    EXPECT_TRUE(wick);
    ASSERT_TRUE(image.save(qb::test::artifactPath("chart-look-light.png")));

    // The border between the pane and its axis can be turned off.
    ChartOptions bordered;
    bordered.border = QColor(Qt::magenta);
    chart.applyOptions(bordered);
    const int borderX = int(model.timeScale().width());
    const auto borderAt = [&](int row) {
        QPainter painter(&image);
        chart.render(painter);
        painter.end();
        return QColor(image.pixel(borderX, row)) == QColor(Qt::magenta);
    };
    EXPECT_TRUE(borderAt(5));
    model.priceScale(0).setBorderVisible(false);
    EXPECT_FALSE(borderAt(5));
}

TEST(ChartFormat, CountdownAndPriceLineTitle)
{
    const qint64 open = 1765800000000;
    const auto bar = [&](qint64 time) { return std::optional<qb::Bar>(qb::Bar{time, 1, 1, 1, 1.08543, 0}); };
    struct Case
    {
        std::optional<qb::Bar> current;
        const char *timeframe;
        qint64 now;
        const char *text;
    };
    const Case cases[] = {
        {std::nullopt, "1m", open, "--:--"},
        {bar(open), "1m", open + 18000, "00:42"},
        {bar(open), "1m", open + 60000, "00:00"},
        {bar(open), "1m", open + 90000, "00:00"}, // ended: stays at zero until the closed bar
        {bar(open), "1d", open + 30 * 60000, "1410:00"},
        {bar(open), "4h", open + 3600000, "180:00"},
        {bar(open), "7x", open + 1000, "00:59"}, // a code without a duration counts as a minute
        {bar(open), "5m", open + 299001, "00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qb::countdownText(c.current, QString::fromLatin1(c.timeframe), c.now), c.text) << c.timeframe << c.now;
    EXPECT_EQ(qb::priceLineTitle(1.08543, 5, "00:42"), "1.08543 | 00:42");
    EXPECT_EQ(qb::priceLineTitle(157.3108, 3, "00:42"), "157.311 | 00:42");
    EXPECT_EQ(qb::priceLineTitle(65432.1, 2, "12:05"), "65,432.10 | 12:05");

    // The series look follows the symbol's digits.
    EXPECT_EQ(qb::candleSeriesOptions(5).precision, 5);
    EXPECT_EQ(qb::candleSeriesOptions(0).precision, 0);
    EXPECT_EQ(qb::chartAppearance(true).background, QColor("#0F172A"));
    EXPECT_EQ(qb::chartAppearance(false).background, QColor("#F8FAFC"));
}

TEST(DraggablePriceLine, HitsDragsAndReportsItsPrice)
{
    ChartWidget chart;
    chart.resize(800, 400);
    ChartModel &model = chart.model();
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
    model.setBars(id, walk(300));
    chart.show();
    model.viewChanged();
    const double level = (model.priceScale(0).minimum() + model.priceScale(0).maximum()) / 2;
    QStringList calls;
    qb::DraggableLineOptions options;
    options.price = level;
    options.title = "SL";
    options.onDragStart = [&](double p) { calls << QString("start %1").arg(p, 0, 'f', 6); };
    options.onDragMove = [&](double) { calls << "move"; };
    options.onDragEnd = [&](double p) { calls << QString("end %1").arg(p, 0, 'f', 6); };
    qb::DraggablePriceLine line(&chart, id, options);
    const double y = model.priceToY(id, {level})->value;

    // Within 5 px of the level and left of the axis zone; never in the rightmost 80 px.
    const struct
    {
        double x, dy;
        bool hit;
    } cases[] = {{300, 0, true}, {300, 5, true}, {300, -5, true}, {300, 5.5, false}, {719, 0, true}, {720, 0, false}, {790, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(line.hits(QPointF(c.x, y + c.dy)), c.hit) << c.x << " " << c.dy;

    // Hovered, it turns black (white on a dark chart); pressed and moved, it follows the pointer and the chart does not pan.
    QMouseEvent hover(QEvent::MouseMove, QPointF(300, y), chart.mapToGlobal(QPointF(300, y)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &hover);
    EXPECT_TRUE(line.isHighlighted());
    EXPECT_EQ(model.priceLines().at(line.priceLine()).options.color, QColor(Qt::black));
    const LogicalRange before = model.timeScale().visibleLogicalRange();
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(300, int(y)));
    EXPECT_TRUE(line.isDragging());
    QMouseEvent drag(QEvent::MouseMove, QPointF(340, y + 40), chart.mapToGlobal(QPointF(340, y + 40)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &drag);
    const double dropped = model.yToPrice(id, {y + 40})->value;
    EXPECT_NEAR(line.price(), dropped, 1e-12);
    EXPECT_NEAR(model.priceLines().at(line.priceLine()).options.price, dropped, 1e-12);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(340, int(y + 40)));
    EXPECT_FALSE(line.isDragging());
    EXPECT_FALSE(line.isHighlighted());
    EXPECT_EQ(model.priceLines().at(line.priceLine()).options.color, QColor("#9E9E9E"));
    EXPECT_NEAR(model.timeScale().visibleLogicalRange().from, before.from, 1e-9);
    chart.applyOptions(qb::chartAppearance(true));
    const double y2 = model.priceToY(id, {line.price()})->value;
    QMouseEvent hoverDark(QEvent::MouseMove, QPointF(300, y2), chart.mapToGlobal(QPointF(300, y2)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &hoverDark);
    ASSERT_TRUE(line.isHighlighted());
    EXPECT_EQ(model.priceLines().at(line.priceLine()).options.color, QColor(Qt::white));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], QString("start %1").arg(level, 0, 'f', 6));
    EXPECT_EQ(calls[1], "move");
    EXPECT_EQ(calls[2], QString("end %1").arg(dropped, 0, 'f', 6));

    // A line that is not draggable lets the chart have the pointer; removing it removes its drawing.
    options.draggable = false;
    line.applyOptions(options);
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(300, int(model.priceToY(id, {level})->value)));
    EXPECT_FALSE(line.isDragging());
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(300, 10));
    line.remove();
    EXPECT_TRUE(model.priceLines().empty());
}

TEST(ChartWidget, EveryPriceRangeRendersAndBadBarsNeverReachTheModel)
{
    // Ranges that once kept the grid loop going for ever: a flat stretch a few floating-point
    // steps wide, an indicator line that never moves, and prices near the largest double.
    const auto flat = [](double high, double low) {
        std::vector<OhlcBar> bars;
        for (int i = 0; i < 50; ++i)
            bars.push_back({1765800000 + i * 60, high, high, low, low});
        return bars;
    };
    struct Case
    {
        const char *name;
        std::vector<OhlcBar> bars;
    };
    const Case cases[] = {
        {"flat near 4000", flat(4003.70, 4003.6999999999985)},
        {"one price", flat(1.0842, 1.0842)},
        {"huge", flat(1.7e308, -1.7e308)},
        {"tiny", flat(1e-300, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChartWidget chart;
        chart.resize(640, 400);
        ChartModel &model = chart.model();
        const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
        const SeriesId line = model.addSeries(SeriesKind::Line, 1);
        ASSERT_TRUE(model.setBars(id, c.bars));
        std::vector<ValuePoint> points;
        for (const OhlcBar &b : c.bars)
            points.push_back({b.time, b.close, QColor()});
        model.setPoints(line, points);
        model.timeScale().fitContent();
        model.viewChanged();
        QImage image(QSize(640, 400), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        chart.render(painter); // returning at all is the check: these ranges used to hang here
        EXPECT_LT(model.priceScale(0).minimum(), model.priceScale(0).maximum());
        EXPECT_TRUE(std::isfinite(model.priceScale(0).maximum() - model.priceScale(0).minimum()));
    }

    // A price far off the scale is just off screen: its pixel stays near the pane, so drawing
    // it costs no more than drawing any bar.
    PriceScale near;
    near.setHeight(400);
    near.setRange(1.07, 1.09);
    for (const double far : {1e305, -4.5e305, 1.7e199}) {
        const double y = near.priceToY({far}).value;
        EXPECT_TRUE(std::isfinite(y)) << far;
        EXPECT_LE(std::abs(y), 400 + 1e5) << far;
    }

    // A newest-first list, a time twice or a price that is not finite is refused; the bars on
    // screen stay, so the last bar is never an old one.
    ChartModel model;
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
    const std::vector<OhlcBar> good = walk(10);
    ASSERT_TRUE(model.setBars(id, good));
    std::vector<OhlcBar> newestFirst(good.rbegin(), good.rend());
    std::vector<OhlcBar> twice = good;
    twice[5].time = twice[4].time;
    std::vector<OhlcBar> notFinite = good;
    notFinite[3].high = std::nan("");
    for (const auto &bad : {newestFirst, twice, notFinite}) {
        EXPECT_FALSE(model.setBars(id, bad));
        EXPECT_EQ(model.series(id)->bars().back().time, good.back().time);
        EXPECT_EQ(model.series(id)->bars().size(), good.size());
    }
    OhlcBar live = good.back();
    live.close = std::numeric_limits<double>::infinity();
    model.updateBar(id, live);
    EXPECT_EQ(model.series(id)->bars().back().close, good.back().close);
}

TEST(ChartWidget, TheTimeAxisShowsTheDateWhereTheDayChanges)
{
    ChartWidget chart;
    chart.resize(800, 400);
    ChartModel &model = chart.model();
    const SeriesId id = model.addSeries(SeriesKind::Candlestick, 0);
    // Hourly bars across midnight of 15 Dec 2025 (UTC).
    std::vector<OhlcBar> hourly = walk(48);
    const qint64 start = QDateTime(QDate(2025, 12, 14), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    for (size_t i = 0; i < hourly.size(); ++i)
        hourly[i].time = start + qint64(i) * 3600;
    ASSERT_TRUE(model.setBars(id, hourly));
    model.timeScale().setWidth(800 - ChartWidget::kPriceAxisWidth);
    model.timeScale().fitContent();
    model.viewChanged();
    QStringList dates;
    int times = 0;
    for (const ChartWidget::TimeLabel &label : chart.timeAxisLabels()) {
        if (label.isDate)
            dates << label.text;
        else
            times += label.text.contains(':');
    }
    EXPECT_EQ(dates, QStringList{"15 Dec"});
    EXPECT_GT(times, 2);

    // In the application's language: month names follow it, the hours do not change.
    ChartOptions spanish = chart.options();
    spanish.dateLocale = QLocale(QLocale::Spanish, QLocale::Spain);
    chart.applyOptions(spanish);
    QStringList spanishDates;
    for (const ChartWidget::TimeLabel &label : chart.timeAxisLabels())
        if (label.isDate)
            spanishDates << label.text;
    ASSERT_EQ(spanishDates.size(), 1);
    EXPECT_TRUE(spanishDates[0].startsWith("15 dic")) << spanishDates[0].toStdString();
}

TEST(ChartWidget, ALiveTickRepaintsLittleAndMatchesAFullRepaint)
{
    // Wide bars, and bars denser than pixels (merged columns at the repaint's edge).
    for (const int bars : {300, 3000}) {
        SCOPED_TRACE(bars);
        ChartWidget chart;
        chart.resize(640, 400);
        ChartModel &model = chart.model();
        const SeriesId candles = model.addSeries(SeriesKind::Candlestick, 0);
        const SeriesId average = model.addSeries(SeriesKind::Line, 0);
        const SeriesId volume = model.addSeries(SeriesKind::Histogram, 1);
        model.setBars(candles, walk(bars));
        std::vector<ValuePoint> line, vol;
        for (const OhlcBar &b : model.series(candles)->bars()) {
            line.push_back({b.time, (b.high + b.low) / 2, {}});
            vol.push_back({b.time, 100, {}});
        }
        model.setPoints(average, line);
        model.setPoints(volume, vol);
        if (bars > 300)
            model.timeScale().fitContent();
        model.viewChanged();
        PriceLineOptions current{model.series(candles)->bars().back().close, Qt::blue, 1, LineStyle::Dashed, true, "00:59", true};
        const PriceLineId id = model.createPriceLine(candles, current);

        QImage kept(chart.size(), QImage::Format_ARGB32_Premultiplied);
        const auto update = [&] {
            QPainter painter(&kept);
            return chart.renderUpdate(painter);
        };
        EXPECT_EQ(update(), QRegion(chart.rect()));

        // Ticks inside the visible range: the bar, its average, its volume and the line move.
        OhlcBar last = model.series(candles)->bars().back();
        for (int tick = 0; tick < 6; ++tick) {
            last.close = (last.high + last.low) / 2 + (tick % 3 - 1) * (last.high - last.low) / 4;
            model.updateBar(candles, last);
            model.updatePoint(average, {last.time, last.close, {}});
            model.updatePoint(volume, {last.time, 60.0 + tick, {}});
            current.price = last.close;
            current.title = QString("00:%1").arg(58 - tick);
            model.applyPriceLine(id, current);
            const QRegion repainted = update();
            qint64 area = 0;
            for (const QRect &r : repainted)
                area += qint64(r.width()) * r.height();
            EXPECT_GT(area, 0);
            EXPECT_LT(area, 640 * 400 / 3) << "tick " << tick; // the axis and two bands of the line
        }
        // A new high moves the scale: everything repaints.
        last.high += 0.05;
        model.updateBar(candles, last);
        EXPECT_EQ(update(), QRegion(chart.rect()));
        last.high -= 0.05;
        model.updateBar(candles, last);
        update();
        last.close = last.low;
        model.updateBar(candles, last);
        update();

        QImage fresh(chart.size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&fresh);
            chart.render(painter);
        }
        EXPECT_EQ(kept, fresh) << "the repaint in parts differs from a whole one";
        if (kept != fresh)
            (void)kept.save(qb::test::artifactPath(QString("chart-live-parts-%1.png").arg(bars)));
    }
}

TEST(ChartWidget, ValueTagsStackAndEachPaneNamesItsLines)
{
    ChartWidget chart;
    chart.resize(800, 500);
    ChartModel &model = chart.model();
    SeriesOptions prices;
    prices.precision = 5;
    const SeriesId candles = model.addSeries(SeriesKind::Candlestick, 0, prices);
    model.setBars(candles, walk(200));
    SeriesOptions average = prices;
    average.title = "SMA 20";
    const SeriesId sma = model.addSeries(SeriesKind::Line, 0, average);
    SeriesOptions oscillator;
    oscillator.title = "RSI 14";
    const SeriesId rsi = model.addSeries(SeriesKind::Line, 1, oscillator);
    std::vector<ValuePoint> smaPoints, rsiPoints;
    for (int i = 19; i < 200; ++i)
        smaPoints.push_back({model.timeAt(i), 1.08 + i * 1e-5, {}});
    for (int i = 14; i < 200; ++i)
        rsiPoints.push_back({model.timeAt(i), 30.0 + i % 40, {}});
    model.setPoints(sma, smaPoints);
    model.setPoints(rsi, rsiPoints);
    chart.model().timeScale().setWidth(800 - ChartWidget::kPriceAxisWidth);
    model.timeScale().fitContent();
    model.viewChanged();

    // Entry, stop and the current price a pip apart, and the last close under them all.
    const double close = model.series(candles)->bars().back().close;
    for (const double price : {close, close + 0.00001, close - 0.00001, close + 0.00002})
        model.createPriceLine(candles, {price, Qt::darkYellow, 1, LineStyle::Solid, true, "Entry", false});
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        chart.render(painter); // lays the scales out
    }
    const QList<ChartWidget::AxisTag> tags = chart.axisTags(0);
    ASSERT_EQ(tags.size(), 5); // the close and its line at the same value are one tag
    for (qsizetype i = 0; i < tags.size(); ++i) {
        EXPECT_TRUE(chart.paneRect(0).adjusted(0, 0, ChartWidget::kPriceAxisWidth, 0).contains(tags[i].box)) << i;
        for (qsizetype j = i + 1; j < tags.size(); ++j)
            EXPECT_FALSE(tags[i].box.intersects(tags[j].box)) << i << " and " << j;
    }
    // Higher prices stay higher on the axis.
    for (qsizetype i = 1; i < tags.size(); ++i)
        EXPECT_GT(tags[i - 1].text.toDouble(), tags[i].text.toDouble()) << i;

    // Without a crosshair the legends show the newest values; with one, the bar under it.
    EXPECT_EQ(chart.paneLegend(0), QStringList{QString("SMA 20 %1").arg(1.08 + 199e-5, 0, 'f', 5)});
    EXPECT_EQ(chart.paneLegend(1), QStringList{"RSI 14 " + QString::number(30.0 + 199 % 40, 'f', 2)});
    model.setCrosshair(QPointF(model.timeScale().indexToX({10}).value, 100));
    EXPECT_EQ(chart.paneLegend(0), QStringList{"SMA 20 –"}); // before the average's first value
    EXPECT_EQ(chart.paneLegend(1), QStringList{"RSI 14 –"});
    model.setCrosshair(QPointF(model.timeScale().indexToX({150}).value, 100));
    EXPECT_EQ(chart.paneLegend(1), QStringList{"RSI 14 " + QString::number(30.0 + 150 % 40, 'f', 2)});
}

TEST(BarSeries, TellsReadersWhatChangedAndRefusesWhatWouldBreakTheOrder)
{
    BarSeries series;
    QList<BarChange> heard;
    QObject::connect(&series, &BarSeries::changed, [&](const BarChange &c) { heard << c; });
    const auto bar = [](qint64 t, double close = 1) { return OhlcBar{t, 1, 2, 0.5, close, 3}; };
    const auto kinds = [&] {
        QStringList out;
        for (const BarChange &c : std::as_const(heard))
            out << QString("%1:%2").arg(int(c.kind)).arg(c.count);
        heard.clear();
        return out.join(' ');
    };
    using K = BarChange::Kind;
    const auto k = [](K kind, int count) { return QString("%1:%2").arg(int(kind)).arg(count); };

    ASSERT_TRUE(series.resetClosed({bar(60), bar(120), bar(180)}));
    EXPECT_EQ(kinds(), k(K::Reset, 3));
    // Unsound lists and bars are refused; what is held stays.
    EXPECT_FALSE(series.resetClosed({bar(120), bar(60)}));
    EXPECT_FALSE(series.resetClosed({bar(60), bar(60)}));
    EXPECT_FALSE(series.setCurrent(OhlcBar{240, 1, std::nan(""), 1, 1, 0}));
    EXPECT_FALSE(series.setCurrent(bar(120))); // older than the newest closed bar
    EXPECT_EQ(kinds(), "");
    EXPECT_EQ(series.size(), 3);

    // The bar in progress: appended, then changed in place; a newer one takes its place.
    ASSERT_TRUE(series.setCurrent(bar(240, 1.1)));
    ASSERT_TRUE(series.setCurrent(bar(240, 1.2)));
    ASSERT_TRUE(series.setCurrent(bar(300, 1.3)));
    EXPECT_EQ(kinds(), k(K::Appended, 1) + ' ' + k(K::LastChanged, 1) + ' ' + k(K::LastChanged, 1));
    EXPECT_EQ(series.closedCount(), 3);
    ASSERT_TRUE(series.current());
    EXPECT_EQ(series.current()->time, 300);
    // A late close of the bucket before it goes in front of it; the close of the bar in
    // progress ends it.
    ASSERT_TRUE(series.closeBar(bar(240, 1.25)));
    ASSERT_TRUE(series.closeBar(bar(300, 1.35)));
    EXPECT_EQ(kinds(), k(K::Appended, 1) + ' ' + k(K::LastChanged, 1));
    EXPECT_FALSE(series.hasCurrent());
    EXPECT_EQ(series.closedCount(), 5);
    EXPECT_DOUBLE_EQ(series.bars().back().close, 1.35);

    // Older history: only what is older than the oldest held goes in front.
    ASSERT_TRUE(series.prepend(std::vector<OhlcBar>{bar(0), bar(30), bar(60), bar(120)}));
    EXPECT_EQ(kinds(), k(K::Prepended, 2));
    EXPECT_FALSE(series.prepend(std::vector<OhlcBar>{bar(60)}));
    EXPECT_TRUE(BarSeries::isSound(series.bars()));
    EXPECT_EQ(series.size(), 7);

    // A reset keeps a bar in progress only while it is newer than every closed bar.
    ASSERT_TRUE(series.setCurrent(bar(360)));
    ASSERT_TRUE(series.resetClosed({bar(300)}));
    EXPECT_TRUE(series.hasCurrent());
    ASSERT_TRUE(series.resetClosed({bar(300), bar(360), bar(420)}));
    EXPECT_FALSE(series.hasCurrent());
    series.trimToNewest(2);
    EXPECT_EQ(series.bars().front().time, 360);
}
