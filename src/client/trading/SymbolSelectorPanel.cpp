/*
 * A search panel that shows the catalog symbols matching its search text on one of three pages:
 * loading, list or empty. refresh is the only place the list is rebuilt: it runs on each
 * keystroke, each catalog change and after a load ends, and it also moves the quote subscriptions
 * to the list's first distinct codes, sending only the differences to the quote store. The catalog
 * is fetched at construction only when it holds no symbols. Choosing a symbol opens the trade
 * widget, sends the symbol to the chart last announced with ChartSelected and, after a short
 * delay, announces the symbol change.
 */
#include "SymbolSelectorPanel.h"

#include "SymbolFigures.h"
#include "SymbolListModel.h"
#include "SymbolListView.h"

#include <client/app/AppEvents.h>
#include <client/records/TradingEvents.h>
#include <client/app/AppContext.h>
#include <client/app/Scheduler.h>
#include <client/app/Spinner.h>
#include <client/app/Tasks.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

// Used only to log a failed catalog load.
Q_LOGGING_CATEGORY(lcSymbolSelector, "qb.symbolselector")

namespace qb {
namespace {


} // namespace

SymbolSelectorPanel::SymbolSelectorPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_quotes(ctx.store<QuoteStore>())
    , m_catalog(ctx.store<SymbolsStore>())
{
    setObjectName(QStringLiteral("SymbolSelectorPanel"));
    setProperty("surface", "background");
    setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Buscar símbolo..."));
    m_search->setAccessibleName(tr("Buscar símbolo"));
    m_search->setClearButtonEnabled(true);
    col->addWidget(m_search);

    m_pages = new QStackedWidget(this);
    m_loadingPage = new QWidget(m_pages);
    auto *loadingRow = new QHBoxLayout(m_loadingPage);
    loadingRow->addStretch();
    loadingRow->addWidget(new Spinner(16, m_loadingPage));
    auto *loadingText = new QLabel(QLatin1Char(' ') + tr("Cargando símbolos...") + QLatin1Char(' '), m_loadingPage);
    loadingText->setProperty("role", "muted");
    loadingRow->addWidget(loadingText);
    loadingRow->addStretch();
    // Same shape as the chooser's options: pitch equals drawn height, no star.
    m_list = new SymbolListView(
        ctx, SymbolRow::Layout { kRowPitch, kRowPitch, false, tr("Sprd") }, false, m_pages);
    m_list->setAccessibleName(tr("Symbols"));
    m_emptyLabel = new QLabel(QLatin1Char(' ') + tr("No se encontraron símbolos") + QLatin1Char(' '), m_pages);
    m_emptyLabel->setProperty("role", "muted");
    m_emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyLabel->setContentsMargins(0, 16, 0, 0);
    // page() tells the pages apart by comparing the current widget with these three.
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_list);
    m_pages->addWidget(m_emptyLabel);
    col->addWidget(m_pages, 1);

    m_list->takeFocusFrom(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &SymbolSelectorPanel::refresh);
    connect(&m_catalog, &SymbolsStore::symbolsChanged, this, &SymbolSelectorPanel::refresh);
    connect(m_list, &SymbolListView::symbolClicked, this, &SymbolSelectorPanel::selectSymbol);
    // Remembers the last chart announced on the bus; 0 until one is.
    ctx.bus().subscribe<ChartSelected>(this, [this](const ChartSelected &event) { m_chartId = event.chartId; });

    // load sets m_loading before refresh runs, so the first page shown is the loading page.
    if (m_catalog.tradeableSymbols().isEmpty())
        load();
    refresh();
}

SymbolSelectorPanel::~SymbolSelectorPanel()
{
    // Releases the codes refresh subscribed under this panel as owner.
    if (!m_subscribed.isEmpty())
        m_quotes.unsubscribeTicks(m_subscribed, this);
}

QString SymbolSelectorPanel::page() const
{
    if (m_pages->currentWidget() == m_loadingPage)
        return QStringLiteral("loading");
    return m_pages->currentWidget() == m_list ? QStringLiteral("list") : QStringLiteral("empty");
}

void SymbolSelectorPanel::load()
{
    m_loading = true;
    // The lambda captures nothing, because a coroutine lambda's captures live in a lambda object
    // that can be gone before the coroutine resumes; the QPointer turns null if the panel is
    // destroyed while waiting.
    auto run = [](QPointer<SymbolSelectorPanel> panel, SymbolsStore *catalog) -> QCoro::Task<> {
        try {
            QCoro::Task<QJsonValue> request = catalog->getTradeableSymbols();
            co_await std::move(request);
        } catch (const std::exception &e) {
            // A failure is only logged; the code below still ends the loading state.
            qCWarning(lcSymbolSelector).noquote() << "❌ Error loading symbols:" << e.what();
        }
        // Whatever the catalog holds now is what the list shows.
        if (panel) {
            panel->m_loading = false;
            panel->refresh();
        }
    };
    spawn(run(QPointer<SymbolSelectorPanel>(this), &m_catalog));
}

void SymbolSelectorPanel::refresh()
{
    // Trimmed and lower-cased before matching.
    const QString needle = m_search->text().trimmed().toLower();
    QList<TradeableSymbol> shown;
    for (const TradeableSymbol &symbol : m_catalog.tradeableSymbols())
        if (needle.isEmpty() || symbolMatches(symbol, needle))
            shown.append(symbol);

    QStringList wanted;
    for (const TradeableSymbol &symbol : std::as_const(shown)) {
        // Checked before adding, so at most kSubscriptionLimit codes; a repeated code counts once,
        // so rows A, B, A, C give A, B, C.
        if (wanted.size() >= kSubscriptionLimit)
            break;
        if (!wanted.contains(symbol.code))
            wanted << symbol.code;
    }
    // Moved into the model only after the codes are read from it.
    m_list->symbolModel().setSymbols(std::move(shown));
    // While loading, the loading page stays even if symbols already match.
    if (m_loading)
        m_pages->setCurrentWidget(m_loadingPage);
    else
        m_pages->setCurrentWidget(m_list->symbolModel().rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_emptyLabel);

    const QStringList left = codesMissingFrom(m_subscribed, wanted);
    const QStringList entered = codesMissingFrom(wanted, m_subscribed);
    // Replaced before the store calls, so m_subscribed always holds the set the destructor will
    // release.
    m_subscribed = wanted;
    if (!left.isEmpty())
        m_quotes.unsubscribeTicks(left, this);
    if (!entered.isEmpty())
        m_quotes.subscribeTicks(entered, this);
}

void SymbolSelectorPanel::selectSymbol(const TradeableSymbol &symbol)
{
    // Everything below uses locals: opening the trading panel may rearrange the views.
    AppContext *ctx = &m_ctx;
    QPointer<SymbolSelectorPanel> self(this);
    const SymbolRef ref = symbol.ref();
    // The trade widget is opened first, so the chart id read next comes from the trade tab it
    // brought forward.
    ctx->bus().publish(WidgetOpenFromMenu{QStringLiteral("trade"), true});
    // The trade tab that opening brought forward has announced its chart: the choice goes there.
    const ChartState choice{self ? self->m_chartId : 0, ref, QStringLiteral("1m")};
    ctx->bus().publish(ChartSelected{choice});
    // Tied to the window, not to this view: the chart should follow even if the selector closes.
    ctx->scheduler().singleShot(
        kSymbolChangeDelayMs, ctx, [ctx, choice] { ctx->bus().publish(ChartSymbolChanged{choice}); });
}

} // namespace qb
