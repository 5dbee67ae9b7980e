/*
 * Builds a panel with a search field above a stack of three pages (spinner, symbol list, "no
 * symbols" notice) and fills the list from its own copy of the catalog in m_symbols. The
 * constructor shows the loading page and starts load(), whose coroutine ends in finishLoading,
 * which takes the catalog copy and clears m_loading; until then catalog changes and subscription
 * updates are ignored. Typing restarts a debounced timer that applies the search, and rebuild
 * filters or orders the copy, picks the page and calls updateSubscriptions. updateSubscriptions
 * also runs on every scroll and keeps quote subscriptions only for rows near the viewport. Row
 * clicks publish a chart change for the last chart named on the bus, and star toggles go to the
 * favorites store, whose change triggers a rebuild.
 */
#include "SymbolBookPanel.h"

#include "SymbolFigures.h"
#include "SymbolListModel.h"
#include "SymbolListView.h"

#include <client/app/AppEvents.h>
#include <client/records/TradingEvents.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Spinner.h>
#include <client/app/Tasks.h>
#include <client/realtime/FavoritesStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSymbolBook, "qb.symbolbook")

namespace qb {
namespace {


// Builds the empty-result page: three centred, word-wrapped labels between two stretches, each
// tagged with a "role" property taken from the second member of its pair.
QWidget *emptyPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *col = new QVBoxLayout(page);
    col->addStretch();
    const std::pair<QString, const char *> lines[] = {
        { QStringLiteral("🔍"), "title" },
        { SymbolBookPanel::tr("No symbols found"), "heading" },
        { SymbolBookPanel::tr("Try adjusting your search query"), "muted" },
    };
    for (const auto &[text, role] : lines) {
        auto *label = new QLabel(text, page);
        label->setProperty("role", role);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        col->addWidget(label);
    }
    col->addStretch();
    return page;
}

} // namespace

// Order matters here: m_list must exist before the first rebuild, and load() must come last
// because only finishLoading clears m_loading.
SymbolBookPanel::SymbolBookPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_quotes(ctx.store<QuoteStore>())
    , m_favorites(ctx.store<FavoritesStore>())
{
    setObjectName(QStringLiteral("SymbolBookPanel"));
    setProperty("surface", "background");
    // A plain QWidget subclass needs this attribute for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search symbols..."));
    m_search->setAccessibleName(tr("Search symbols"));
    m_search->setClearButtonEnabled(true);
    col->addWidget(m_search);

    m_pages = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_pages);
    auto *loadingCol = new QVBoxLayout(m_loadingPage);
    loadingCol->addStretch();
    auto *spinner = new Spinner(22, m_loadingPage);
    spinner->setAccessibleName(tr("Loading symbols"));
    loadingCol->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingCol->addStretch();
    // The trailing true makes the model receive the favorites store, so FavoriteRole can be true;
    // the layout carries the row constants and the "Spread" caption used for the middle column.
    m_list = new SymbolListView(
        ctx, SymbolRow::Layout { kRowPitch, kRowHeight, true, tr("Spread") }, true, m_pages);
    m_list->setAccessibleName(tr("Symbol Book"));
    m_emptyPage = emptyPage(m_pages);
    // QStackedWidget shows the first widget added, so the spinner is current until rebuild picks a
    // page; pages are compared by pointer, never by index.
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_list);
    m_pages->addWidget(m_emptyPage);
    col->addWidget(m_pages, 1);

    // Down in the search field moves the focus into the list and makes row 0 current if no row is.
    m_list->takeFocusFrom(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &SymbolBookPanel::onTyped);
    // Every scroll position change recomputes the window; updateSubscriptions stops early when the
    // wanted codes are unchanged, so small scrolls make no store calls.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SymbolBookPanel::updateSubscriptions);
    connect(m_list, &SymbolListView::symbolClicked, this, &SymbolBookPanel::selectSymbol);
    connect(m_list, &SymbolListView::favoriteToggled, this, &SymbolBookPanel::toggleFavorite);
    // A favourites change reorders the unsearched list (favourites first) and scrolls to the top.
    connect(&m_favorites, &Store::changed, this, [this] { rebuild(true); });
    auto &catalog = ctx.store<SymbolsStore>();
    connect(&catalog, &SymbolsStore::symbolsChanged, this, [this, &catalog] {
        // A later reload of the catalog (another view, another account) replaces the copy.
        if (m_loading)
            return;
        // Once loaded, a catalog change replaces the copy without scrolling, so the user's
        // position is kept.
        m_symbols = catalog.tradeableSymbols();
        rebuild(false);
    });

    // selectSymbol targets the chart last named here; it stays 0 until a ChartSelected event
    // arrives.
    ctx.bus().subscribe<ChartSelected>(this, [this](const ChartSelected &event) { m_chartId = event.chartId; });

    // With m_loading still true this shows the loading page and subscribes nothing.
    rebuild(false);
    load();
}

// Releases every code still subscribed under this panel and cancels a pending search timer.
SymbolBookPanel::~SymbolBookPanel()
{
    if (!m_wanted.isEmpty()) {
        m_quotes.unsubscribeTicks(m_wanted, this);
        qCInfo(lcSymbolBook).noquote()
            << QStringLiteral("[SymbolBook] 🧹 Cleanup: Unsubscribed from %1 symbols").arg(m_wanted.size());
    }
    m_ctx.scheduler().cancel(m_searchTimer);
}

// The first visible row is the offset divided by the 60 px pitch; the window runs from ten rows
// before it to twenty after it, clipped to the list. Example: count 100, offset 1250: first 20,
// begin 10, end 40. Negative offsets count as 0.
std::pair<int, int> SymbolBookPanel::subscriptionWindow(int count, int offsetPx)
{
    const int first = std::max(0, offsetPx) / kRowPitch;
    const int begin = std::max(0, first - kMarginRows);
    const int end = std::min(count, first + kVisibleRows + kMarginRows);
    // Keeps begin at or below end when the offset lies past the list: count 3, offset 1200 gives
    // first 20, begin 10, end 3, so the result is (3, 3), an empty window.
    return { std::min(begin, end), end };
}

// Any page that is neither the spinner nor the list reports "empty".
QString SymbolBookPanel::page() const
{
    if (m_pages->currentWidget() == m_loadingPage)
        return QStringLiteral("loading");
    return m_pages->currentWidget() == m_list ? QStringLiteral("list") : QStringLiteral("empty");
}

// The coroutine holds only a QPointer, so if the panel is destroyed while the request is pending
// the result is dropped instead of calling into a destroyed object.
void SymbolBookPanel::load()
{
    QPointer<SymbolBookPanel> self(this);
    auto run = [](QPointer<SymbolBookPanel> panel, SymbolsStore *catalog) -> QCoro::Task<> {
        try {
            // The returned JSON is not used; finishLoading reads the catalog's tradeableSymbols
            // instead.
            QCoro::Task<QJsonValue> request = catalog->getTradeableSymbols();
            co_await std::move(request);
        } catch (const std::exception &e) {
            // Failure still ends loading, so the spinner gives way to the list or the empty page.
            if (panel)
                panel->finishLoading(false, QString::fromUtf8(e.what()));
            co_return;
        }
        if (panel)
            panel->finishLoading(true, {});
    };
    spawn(run(self, &m_ctx.store<SymbolsStore>()));
}

// On failure m_symbols stays empty, since the catalog handler ignores changes while loading, so
// rebuild shows the empty page.
void SymbolBookPanel::finishLoading(bool ok, const QString &error)
{
    if (ok) {
        m_symbols = m_ctx.store<SymbolsStore>().tradeableSymbols();
        qCInfo(lcSymbolBook).noquote() << QStringLiteral("✅ Loaded %1 symbols").arg(m_symbols.size());
    } else {
        qCWarning(lcSymbolBook).noquote() << "❌ Error loading symbols:" << error;
    }
    // Cleared before rebuild so it chooses between list and empty page and updateSubscriptions
    // subscribes for the first time.
    m_loading = false;
    rebuild(false);
}

// Each keystroke restarts a 300 ms timer; only the text present when it fires is applied.
void SymbolBookPanel::onTyped(const QString &text)
{
    m_typedSearch = text;
    m_ctx.scheduler().cancel(m_searchTimer);
    m_searchTimer = m_ctx.scheduler().singleShot(kSearchDelayMs, this, [this] { applySearch(); });
}

void SymbolBookPanel::applySearch()
{
    // Zeroed first to record that no search timer is pending any more.
    m_searchTimer = 0;
    // Typing and then deleting back to the applied text within the delay causes no rebuild and no
    // jump to the top.
    if (m_typedSearch == m_appliedSearch)
        return;
    m_appliedSearch = m_typedSearch;
    rebuild(true);
}

// A search shows matches in catalog order and ignores favourites; the blank test trims, but
// matching uses the untrimmed text, so a trailing space must match literally.
void SymbolBookPanel::rebuild(bool toTop)
{
    QList<TradeableSymbol> shown;
    shown.reserve(m_symbols.size());
    if (!m_appliedSearch.trimmed().isEmpty()) {
        for (const TradeableSymbol &symbol : std::as_const(m_symbols))
            if (symbolMatches(symbol, m_appliedSearch))
                shown.append(symbol);
    } else {
        // Favourites first, then the rest; each part keeps the catalog's order.
        for (const TradeableSymbol &symbol : std::as_const(m_symbols))
            if (m_favorites.isFavorite(symbol.id))
                shown.append(symbol);
        for (const TradeableSymbol &symbol : std::as_const(m_symbols))
            if (!m_favorites.isFavorite(symbol.id))
                shown.append(symbol);
    }
    // The model reset also re-measures the figure column widths from the new rows.
    m_list->symbolModel().setSymbols(std::move(shown));
    // Moving the scroll bar fires updateSubscriptions only if the value changed; the explicit call
    // below covers the other cases.
    if (toTop)
        m_list->verticalScrollBar()->setValue(0);

    if (m_loading)
        m_pages->setCurrentWidget(m_loadingPage);
    else
        m_pages->setCurrentWidget(m_list->symbolModel().rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_emptyPage);
    updateSubscriptions();
}

// Collects distinct codes from the window in list order, at most 30, then diffs them against the
// previous set: codes that left are unsubscribed before codes that entered are subscribed.
// Example: moving from rows 0–19 to rows 10–39 drops the codes of rows 0–9 and adds those of rows
// 20–39.
void SymbolBookPanel::updateSubscriptions()
{
    // Nothing is subscribed before the catalog arrives.
    if (m_loading)
        return;
    const QList<TradeableSymbol> &shown = m_list->symbolModel().symbols();
    const auto [begin, end] = subscriptionWindow(int(shown.size()), m_list->verticalScrollBar()->value());
    QStringList wanted;
    // Mid-list the window is 10 + 10 + 10 = 30 rows, so the cap of 30 only bites if the window
    // ever grows.
    for (int i = begin; i < end && wanted.size() < kSubscriptionCap; ++i)
        if (!wanted.contains(shown.at(i).code))
            wanted << shown.at(i).code;
    // The comparison is order-sensitive: the same codes in a new order count as a change, but both
    // diffs come out empty and only m_wanted is updated.
    if (wanted == m_wanted)
        return;

    const QStringList left = codesMissingFrom(m_wanted, wanted);
    const QStringList entered = codesMissingFrom(wanted, m_wanted);
    m_wanted = wanted;
    if (!left.isEmpty()) {
        m_quotes.unsubscribeTicks(left, this);
        qCInfo(lcSymbolBook).noquote()
            << QStringLiteral("[SymbolBook] 📤 Unsubscribed from %1 symbols").arg(left.size());
    }
    if (!entered.isEmpty()) {
        m_quotes.subscribeTicks(entered, this);
        qCInfo(lcSymbolBook).noquote() << QStringLiteral("[SymbolBook] 📥 Subscribed to %1 symbols").arg(entered.size());
    }
}

void SymbolBookPanel::toggleFavorite(const TradeableSymbol &symbol)
{
    // Copied: toggling rebuilds the list the reference points into.
    const TradeableSymbol starred = symbol;
    // Read before toggling so the toast says which way the star moved.
    const bool wasFavorite = m_favorites.isFavorite(starred.id);
    m_favorites.toggleFavorite(starred.id);
    const QString detail = starred.code + QStringLiteral(" - ") + starred.name;
    if (wasFavorite)
        m_ctx.notifications().toastInfo(detail, tr("Removed from favorites"), 2000);
    else
        m_ctx.notifications().toastSuccess(detail, tr("Added to favorites"), 2000);
}

void SymbolBookPanel::selectSymbol(const TradeableSymbol &symbol)
{
    // The timeframe is always "1m" here.
    m_ctx.bus().publish(ChartSymbolChanged{{m_chartId, symbol.ref(), QStringLiteral("1m")}});
}

} // namespace qb
