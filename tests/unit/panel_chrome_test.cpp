// The banners and figure footers the trading panels share.
#include "TestSupport.h"

#include <client/app/Theme.h>
#include <client/app/ThemeStore.h>
#include <client/trading/views/PanelChrome.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace qb;

namespace {

// Finds every descendant frame named "PanelBanner", which is how these tests reach the frames the
// stack built. Comparing two such lists of pointers shows whether a call rebuilt the banners or
// kept them.
QList<QFrame *> bannerFrames(const BannerStack &stack)
{
    return stack.findChildren<QFrame *>(QStringLiteral("PanelBanner"));
}

// Builds a warning banner whose action has a short label and an accessible name that ends with the
// order text. Two such banners therefore differ by text, and the callback is moved into the
// action.
Banner checking(const QString &what, std::function<void()> run)
{
    return { QStringLiteral("⏳ Checking"), what, Banner::Tone::Warning,
        Banner::Action { QStringLiteral("Send again"), QStringLiteral("Send again ") + what, QStringLiteral("Sends it again"), std::move(run) } };
}

// Flushes pending events, forces the host's layout to compute geometry, then flushes again. The
// second flush handles resizes set off by the activation, such as a footer rewrapping, before the
// test reads any geometry.
void settle(QWidget &host)
{
    QApplication::processEvents();
    host.layout()->activate();
    QApplication::processEvents();
}

} // namespace

TEST(BannerStack, RebuildsOnlyOnAChangeAndActsThroughTheNewestCallback)
{
    // A stack with no banners starts hidden, so the assertion below runs before any setBanners
    // call.
    BannerStack stack(BannerStack::Arrangement::Inline);
    EXPECT_TRUE(stack.isHidden()) << "no empty strip while all is well";

    int first = 0, second = 0;
    const Banner loading { QStringLiteral("⏳ Loading"), QStringLiteral("Fetching..."), Banner::Tone::Info, {} };
    stack.setBanners({ loading, checking(QStringLiteral("BUY 1.00 EURUSD"), [&] { ++first; }) });
    EXPECT_FALSE(stack.isHidden());
    EXPECT_EQ(stack.titles(), (QStringList { "⏳ Loading", "⏳ Checking" }));
    const QList<QFrame *> built = bannerFrames(stack);
    ASSERT_EQ(built.size(), 2);
    // Each built frame exposes its tone as a lowercase string property, in the order the banners
    // were given: Info reads "info" and Warning reads "warning".
    EXPECT_EQ(built[0]->property("tone").toString(), "info");
    EXPECT_EQ(built[1]->property("tone").toString(), "warning");

    // The same banners again (a steady state, every second): nothing is rebuilt, but the
    // button now runs the callback handed in last.
    stack.setBanners({ loading, checking(QStringLiteral("BUY 1.00 EURUSD"), [&] { ++second; }) });
    // Equal pointer lists mean the same frame objects survived the second call. Even so, the
    // button must now run the `second` lambda and not the first.
    EXPECT_EQ(bannerFrames(stack), built);
    auto *button = stack.findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    // The button is pressed through its accessibility action interface, the path a screen reader
    // takes. Its name is the action's accessible text from checking().
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(reader && reader->actionInterface());
    EXPECT_EQ(reader->text(QAccessible::Name), "Send again BUY 1.00 EURUSD");
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits up to 10 s in case the press is delivered through the event loop. `first` staying 0
    // shows the old callback was replaced and not called as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second == 1; }, 10000));
    EXPECT_EQ(first, 0);

    // A changed text rebuilds; an action that clears the banners from its own click is safe.
    stack.setBanners({ checking(QStringLiteral("SELL 2.00 EURUSD"), [&] { stack.setBanners({}); }) });
    EXPECT_EQ(stack.titles(), QStringList { "⏳ Checking" });
    // A QPointer turns null once the button is deleted, which lets the check after the click tell
    // whether the old banner is gone.
    const QPointer<QPushButton> again = stack.findChild<QPushButton *>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->accessibleName(), "Send again SELL 2.00 EURUSD");
    // The click's callback calls setBanners({}) on the stack that owns the clicked button, so the
    // stack must already be empty and hidden when click() returns.
    again->click();
    EXPECT_TRUE(stack.titles().isEmpty());
    EXPECT_TRUE(stack.isHidden());
    // Objects scheduled with deleteLater are only destroyed when DeferredDelete events are
    // processed. This spins the loop once and then sends those events explicitly, after which the
    // QPointer reads null.
    QTest::qWait(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(again) << "the old banner is deleted once its click is over";
}

TEST(FigureFooter, WrapsInANarrowPanelAndKeepsEveryCaption)
{
    QWidget host;
    auto *col = new QVBoxLayout(&host);
    // Each of the seven figures gets a caption wrapped in guillemets, so its caption label can be
    // found by text and told apart from the key.
    auto *footer = new FigureFooter(FigureFooter::Fill::Spread);
    const QStringList keys { "Balance:", "Equity:", "Margin:", "Free Margin:", "Margin Level:", "Open Positions:", "Total P&L:" };
    for (const QString &key : keys)
        footer->addFigure(key, QStringLiteral("«") + key + QStringLiteral("»"), QStringLiteral("0.00")); // a caption of its own
    col->addWidget(footer);
    // At 1300 px all seven figures fit side by side, so the column count equals the number of
    // keys, and that one-row height becomes the base for comparison.
    host.resize(1300, 120);
    host.show();
    settle(host);
    EXPECT_EQ(footer->columns(), keys.size()) << "one row in a wide panel";
    const int oneRow = footer->height();

    // At 360 px the footer must drop columns and grow taller instead of spilling past the panel's
    // width.
    host.resize(360, 300);
    settle(host);
    EXPECT_LT(footer->columns(), keys.size());
    EXPECT_GT(footer->height(), oneRow) << "more rows";
    EXPECT_LE(footer->width(), 360);
    for (const QString &key : keys) {
        QLabel *caption = nullptr;
        // If several labels match, the last one wins. The caption's origin is then mapped into
        // footer coordinates to check that it lies fully inside the footer.
        for (QLabel *label : footer->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("«") + key + QStringLiteral("»"))
                caption = label;
        ASSERT_NE(caption, nullptr) << key.toStdString();
        const QRect at(caption->mapTo(footer, QPoint(0, 0)), caption->size());
        EXPECT_TRUE(footer->rect().contains(at)) << key.toStdString() << " is cut";
        // A width equal to the size hint means the caption was not squeezed to fit the narrow
        // column.
        EXPECT_EQ(caption->width(), caption->sizeHint().width()) << key.toStdString() << " is squeezed";
    }
    // A minimum size hint below the panel width means the footer does not force a narrow dock to
    // grow.
    EXPECT_LT(footer->minimumSizeHint().width(), 360) << "a narrow dock may shrink it";

    // A figure reads as its caption and value, with the direction the theme colours.
    footer->setFigure("Total P&L:", "-12.50", FigureFooter::Direction::Down);
    EXPECT_EQ(footer->value("Total P&L:"), "-12.50");
    QLabel *pnl = footer->valueLabel("Total P&L:");
    // The value label's accessible name is the caption and the value joined by a space.
    EXPECT_EQ(pnl->accessibleName(), "«Total P&L:» -12.50");
    EXPECT_EQ(pnl->property("direction").toString(), "down");
    footer->setFigure("Total P&L:", "0.00");
    EXPECT_EQ(pnl->property("direction").toString(), "");
    EXPECT_TRUE(footer->value("No such figure:").isEmpty());

    // A hidden figure leaves no gap: the ones after it move up a place.
    host.resize(1300, 120);
    settle(host);
    const auto leftOf = [&](const char *key) { return footer->valueLabel(key)->parentWidget()->geometry().left(); };
    const int marginWas = leftOf("Margin:");
    footer->setFigureVisible("Equity:", false);
    settle(host);
    EXPECT_EQ(footer->columns(), keys.size() - 1);
    EXPECT_LT(leftOf("Margin:"), marginWas);
    EXPECT_GT(leftOf("Margin:"), leftOf("Balance:"));
}

TEST(PanelChrome, LooksTheSameInEveryTone)
{
    // Renders the same chrome under both themes and saves a screenshot of each. The only assertion
    // is that the image file was written.
    for (const char *themeId : { "light", "dark" }) {
        const Theme *theme = findTheme(QString::fromLatin1(themeId));
        ASSERT_NE(theme, nullptr) << themeId;
        QWidget host;
        // The "surface" property together with WA_StyledBackground lets the theme's stylesheet
        // paint the host's own background.
        host.setProperty("surface", "background");
        host.setAttribute(Qt::WA_StyledBackground);
        auto *col = new QVBoxLayout(&host);
        auto *inline_ = new BannerStack(BannerStack::Arrangement::Inline);
        inline_->setBanners({ { "⏳ Loading Positions", "Fetching initial positions snapshot...", Banner::Tone::Info, {} },
            { "⚠️ Disconnected", "Waiting for WebSocket connection...", Banner::Tone::Warning, {} },
            checking(QStringLiteral("BUY 1.00 EURUSD"), [] {}) });
        auto *stacked = new BannerStack(BannerStack::Arrangement::Stacked);
        stacked->setBanners({ { "❌ Error", "Database busy", Banner::Tone::Error, {} },
            { "✅ Done", "Everything is in order", Banner::Tone::Success, {} } });
        auto *wide = new FigureFooter(FigureFooter::Fill::Spread);
        auto *packed = new FigureFooter(FigureFooter::Fill::Packed);
        // Both fill modes get the same three figures, with Equity marked Up and Margin Level
        // marked Warn. The packed footer also gets a fourth figure, which has an extra "danger"
        // argument, and a trailing button.
        for (FigureFooter *footer : { wide, packed }) {
            footer->addFigure("Balance:", "Balance:", "10,000.00");
            footer->addFigure("Equity:", "Equity:", "10,250.00");
            footer->addFigure("Margin Level:", "Margin Level:", "150.00%");
            footer->setFigure("Equity:", "10,250.00", FigureFooter::Direction::Up);
            footer->setFigure("Margin Level:", "150.00%", FigureFooter::Direction::Warn);
        }
        packed->addFigure("Sell Orders:", "Sell Orders:", "2", "danger");
        packed->addTrailing(new QPushButton("Refresh"));
        col->addWidget(inline_);
        col->addWidget(stacked);
        col->addStretch();
        col->addWidget(wide);
        col->addWidget(packed);
        applyThemeToWidget(&host, *theme);
        host.resize(900, 380);
        host.show();
        settle(host);
        // grab() renders the host offscreen, and the file name carries the theme id so the two
        // screenshots do not overwrite each other.
        ASSERT_TRUE(host.grab().save(test::artifactPath(QStringLiteral("panel-chrome-%1.png").arg(QLatin1String(themeId)))));
    }
}
