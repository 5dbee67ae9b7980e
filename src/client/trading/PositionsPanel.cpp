/*
 * Builds the positions panel: a table fed by a PositionsModel that values each position from the
 * trading stream's tracker and market prices, a stack that swaps the table for an empty page,
 * banners for connection and unknown-order state, a footer of account figures and a status line.
 * Stream, market, desk, sync and event-bus signals drive the model and the refresh methods, and a
 * one-second timer re-runs refreshStatus. Row actions go through the TradingDesk by position id.
 * The desk's started and finished signals set and clear the closing flag and end the SL/TP
 * dialog's wait. Position snapshots load in coroutines whose answers are dropped unless the
 * account tag captured at the start still matches.
 */
#include "PositionsPanel.h"

#include "ColumnWidths.h"
#include "DisplayFormat.h"
#include "EditSlTpDialog.h"
#include "OrderTypes.h"
#include "OrderOutcomes.h"
#include "OrderStore.h"
#include "TradingSync.h"
#include "desk/TradingDesk.h"
#include "PositionsModel.h"

#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/SettingsStore.h>
#include <client/app/Spinner.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/AccountTag.h>
#include <client/realtime/MarketData.h>
#include <client/realtime/PositionPnl.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/records/AccountScope.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>

#include <QAccessibleActionInterface>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

Q_LOGGING_CATEGORY(lcPositions, "qb.positions")

namespace qb {
namespace {

// Keys of the footer figures; each is shown in the interface language.
const char *const kFooterLabels[] = { QT_TRANSLATE_NOOP("qb::PositionsPanel", "Balance:"),
    QT_TRANSLATE_NOOP("qb::PositionsPanel", "Equity:"), QT_TRANSLATE_NOOP("qb::PositionsPanel", "Margin:"),
    QT_TRANSLATE_NOOP("qb::PositionsPanel", "Free Margin:"), QT_TRANSLATE_NOOP("qb::PositionsPanel", "Margin Level:"),
    QT_TRANSLATE_NOOP("qb::PositionsPanel", "Open Positions:"), QT_TRANSLATE_NOOP("qb::PositionsPanel", "Total P&L:") };

// Turns an exception into toast text: its what() message, or `fallback` when that message is
// empty.
QString messageOf(const std::exception &e, const QString &fallback)
{
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? fallback : text;
}

} // namespace

PositionsPanel::PositionsPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_stream(TradingStream::use(ctx))
    , m_table(new ActionTableView(this))
    , m_stack(new QStackedWidget(this))
    , m_emptyText(new QLabel(this))
    , m_banners(new BannerStack(BannerStack::Arrangement::Inline, this))
    , m_status(new QLabel(this))
    , m_clock(new QTimer(this))
{
    // Without WA_StyledBackground a plain QWidget does not paint a style-sheet background; the
    // object name and the surface property give style sheets something to match.
    setObjectName(QStringLiteral("PositionsPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    // The broker binding behind the quote store opens the live connection the stream needs.
    ctx.store<QuoteStore>();

    MarketData &market = m_stream.marketData();
    TradingStream *stream = &m_stream;
    // The valuer runs for a row on every revalue: it passes the tracker's P&L for the position,
    // the stream's last P&L time and the market's price for the symbol code.
    m_model = new PositionsModel(
        [stream, &market](const Position &p) {
            // tracker() may be null, in which case the P&L argument is std::nullopt.
            const PositionPnl *tracker = stream->tracker();
            return valuePosition(p, tracker ? tracker->getPnL(p.id) : std::nullopt, stream->pnlLastUpdate(),
                market.getPrice(p.symbol.code));
        },
        this);
    // Row decimals come from the symbols catalogue by code; when the catalogue learns new digits,
    // every cell is rewritten.
    m_model->setDigitsOf([&ctx](const SymbolRef &symbol) { return ctx.store<SymbolsStore>().priceDigits(symbol.code); });
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::digitsChanged, m_model, [this] { m_model->reformat(); });

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    col->addWidget(m_banners);
    // Orders whose answer was lost stay listed until their outcome is known.
    connect(&ctx.store<OrderOutcomes>(), &OrderOutcomes::unknownChanged, this, &PositionsPanel::showUnknownOrders);

    // Single-row selection with a fixed 38-pixel row height; mouse tracking delivers mouse moves
    // to the view and delegate without a button held.
    m_table->setModel(m_model);
    auto *delegate = new PositionsDelegate([&ctx] { return ctx.store<ThemeStore>().currentTheme().colors; }, m_table);
    m_table->setItemDelegate(delegate);
    m_table->setAccessibleName(tr("Open positions"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(38);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Base widths, one per column in Column order: 13 entries, Symbol to Close.
    const int widths[] = { 90, 80, 150, 60, 80, 100, 140, 90, 90, 80, 100, 110, 40 };
    // Every column but Close is fitted from its base width and its header text, and Type also fits
    // the Buy and Sell words it can show; Close keeps its 40 pixels and is then made fixed.
    for (int c = 0; c < PositionsModel::ColumnCount; ++c) {
        QStringList texts { m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() };
        if (c == PositionsModel::Type)
            texts << sideText(Side::Buy) << sideText(Side::Sell);
        m_table->setColumnWidth(c, c == PositionsModel::Close ? widths[c] : fittedColumnWidth(m_table, widths[c], texts));
    }
    m_table->horizontalHeader()->setSectionResizeMode(PositionsModel::Close, QHeaderView::Fixed);
    // The opening time takes the spare width, so the header never ends in a blank strip.
    stretchColumn(m_table, PositionsModel::Time, widths[PositionsModel::Time]);

    m_emptyText->setObjectName(QStringLiteral("PositionsEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("role", "muted");
    // The empty page centres the spinner above the text, with stretches on both sides; which page
    // the stack shows is chosen in refreshStatus.
    m_emptyPage = new QWidget(this);
    auto *emptyCol = new QVBoxLayout(m_emptyPage);
    emptyCol->addStretch();
    m_connecting = new Spinner(20, m_emptyPage);
    m_connecting->setAccessibleName(tr("Connecting"));
    emptyCol->addWidget(m_connecting, 0, Qt::AlignHCenter);
    emptyCol->addWidget(m_emptyText);
    emptyCol->addStretch();
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_emptyPage);
    col->addWidget(m_stack, 1);
    col->addWidget(buildFooter());
    m_status->setObjectName(QStringLiteral("PositionsStatus"));
    m_status->setProperty("role", "muted");
    col->addWidget(m_status);

    // Delegate clicks, screen-reader presses and the context menu all reach requestClose with the
    // position id.
    connect(delegate, &PositionsDelegate::closeRequested, this, &PositionsPanel::requestClose);
    TradingDesk &desk = TradingDesk::use(ctx);
    // A close started anywhere on the desk marks its row as closing; actionFinished clears the
    // mark when any close ends, whatever its result.
    connect(&desk, &TradingDesk::started, this, [this](const DeskAction &action) {
        if (action.kind == DeskAction::Kind::Close)
            m_model->setClosing(action.targetId, true);
    });
    connect(&desk, &TradingDesk::finished, this, &PositionsPanel::actionFinished);
    // The painted close button, pressed by a screen reader, closes as a click does.
    m_table->setCellActions(PositionsModel::Close,
        { { QAccessibleActionInterface::pressAction(), PositionsModel::tr("Close Position"),
            [this](const QModelIndex &index) { requestClose(index.data(PositionsModel::KeyRole).toString()); } } });
    // Activation is the double click, and Enter for keyboard users.
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        // Activating the Close cell is left to the delegate, so Enter or a double click there does
        // not also open the chart.
        if (index.column() != PositionsModel::Close)
            showOnChart(index.data(PositionsModel::KeyRole).toString());
    });
    connect(m_table, &QTableView::customContextMenuRequested, this, &PositionsPanel::openContextMenu);

    // A new list replaces the model's rows; since the row count and figures change with it, the
    // empty page, banners and footer refresh too.
    connect(&m_stream, &TradingStream::positionsChanged, this, [this] {
        m_model->setPositions(m_stream.openPositions());
        refreshStatus();
        refreshFooter();
    });
    // A published price revalues only that symbol's rows; a P&L update revalues every row and the
    // status line, whose freshness depends on it.
    connect(&market, &MarketData::pricePublished, m_model, &PositionsModel::refreshSymbol);
    connect(&m_stream, &TradingStream::pnlUpdated, m_model, &PositionsModel::refreshAll);
    connect(&m_stream, &TradingStream::pnlUpdated, this, &PositionsPanel::refreshStatus);
    connect(&m_stream, &TradingStream::metricsChanged, this, &PositionsPanel::refreshFooter);
    // Connection and synchronisation changes can switch which status banner shows.
    connect(&WsConnection::use(ctx), &WsConnection::stateChanged, this, &PositionsPanel::refreshStatus);
    connect(&TradingSync::use(ctx), &TradingSync::synchronisingChanged, this, &PositionsPanel::refreshStatus);
    // Ages and health change with time alone.
    connect(m_clock, &QTimer::timeout, this, &PositionsPanel::refreshStatus);
    m_clock->start(1000);

    EventBus &bus = ctx.bus();
    bus.subscribe<PositionSlTpUpdated>(this, [this](const PositionSlTpUpdated &e) { applySlTpUpdate(e); });
    // Only a clear of the highlighted position removes the highlight; clears of other positions
    // leave it.
    bus.subscribe<PositionLinesCleared>(this, [this](const PositionLinesCleared &e) {
        if (e.positionId == m_model->highlighted())
            m_model->setHighlighted({});
    });
    // The stream clears itself on an account change; the panel drops its rows at once and
    // loads the new account's positions.
    AccountScope::use(ctx).enrol(
        this,
        [this] {
            // A dialog about the account left would change a position of another account.
            if (m_dialog)
                m_dialog->close();
            // Emptying the model before the refreshes shows the empty page at once instead of the
            // old account's rows.
            m_model->setPositions({});
            m_model->setHighlighted({});
            refreshFooter();
            refreshStatus();
        },
        [this] {
            // Once the new account is in place its snapshot is requested and its own unknown
            // orders replace the previous account's banners.
            loadPositions();
            showUnknownOrders();
        });

    // Starts from what the stream already holds, so rows can appear before the server's snapshot
    // answers.
    m_model->setPositions(m_stream.openPositions());
    showUnknownOrders();
    refreshFooter();
    refreshStatus();
    loadPositions();
}

PositionsPanel::~PositionsPanel() = default;

EditSlTpDialog *PositionsPanel::slTpDialog() const
{
    return m_dialog;
}

QString PositionsPanel::loggedAccountId() const
{
    return m_ctx.store<AuthStore>().loggedUser().id;
}

QWidget *PositionsPanel::buildFooter()
{
    // Each figure is keyed by its untranslated label, which refreshFooter and footerValue use; the
    // shown caption is the translation.
    m_footer = new FigureFooter(FigureFooter::Fill::Spread, this);
    // Translated once: the figures change with every P&L update, their captions never.
    for (const char *key : kFooterLabels)
        m_footer->addFigure(QString::fromUtf8(key), tr(key), QStringLiteral("0.00"));
    return m_footer;
}

void PositionsPanel::refreshFooter()
{
    // One metrics snapshot is read, so every figure in a refresh comes from the same reading.
    const AccountFigures m = m_stream.accountMetrics();
    const double balance = m.balance;
    const double equity = m.equity;
    const double total = m.totalPnl;
    using D = FigureFooter::Direction;
    // Direction by sign: 12.5 is Up, -3 is Down and 0 is Neutral.
    const auto sign = [](double v) { return v > 0 ? D::Up : v < 0 ? D::Down : D::Neutral; };
    const auto show = [this](const char *key, const QString &text, D direction = D::Neutral) {
        m_footer->setFigure(QString::fromUtf8(key), text, direction);
    };
    show("Balance:", formatMoney(balance));
    // Equity is coloured by its gap to balance: equity 1050 against balance 1000 gives 50, so Up.
    show("Equity:", formatMoney(equity), sign(equity - balance));
    show("Margin:", formatMoney(m.margin));
    show("Free Margin:", formatMoney(m.freeMargin));
    // With no margin in use the level is undefined: a dash, never a red 0 %.
    if (m.marginLevel && (m.margin > 0 || *m.marginLevel > 0)) {
        const double level = *m.marginLevel;
        // Thresholds: 250 is Up, 150 is Warn and 80 is Down; exactly 200 falls to Warn and exactly
        // 100 to Down.
        show("Margin Level:", formatMoney(level) + QLatin1Char('%'), level > 200 ? D::Up : level > 100 ? D::Warn : D::Down);
    } else {
        show("Margin Level:", QStringLiteral("—"));
    }
    // Counts the stream's open positions, not the model's rows.
    show("Open Positions:", QString::number(m_stream.openPositions().size()));
    show("Total P&L:", formatMoney(total), sign(total));
}

void PositionsPanel::showUnknownOrders()
{
    // The list is rebuilt from scratch on each call and kept to the current account, so settled
    // orders and other accounts' orders drop out.
    const QString account = AccountScope::use(m_ctx).account().text();
    m_unknownBanners.clear();
    for (const UnknownOrder &u : m_ctx.store<OrderOutcomes>().unknown()) {
        if (u.account != account)
            continue;
        Banner banner { tr("⏳ Sent — outcome unknown, checking…"), u.describeText(), Banner::Tone::Warning, std::nullopt };
        // Only orders that open a position get a Send again button; the key is copied so the
        // button resends that order later.
        if (u.kind == UnknownOrder::Kind::Open) {
            const QString key = u.key;
            banner.action = Banner::Action { tr("Send again"), tr("Send again %1").arg(u.describeText()),
                tr("Sends the same order again: the server executes it at most once"),
                [this, key] { TradingDesk::use(m_ctx).sendAgain(key); } };
        }
        m_unknownBanners.append(banner);
    }
    showBanners();
}

void PositionsPanel::showBanners()
{
    // Status banners always come first, then one per unknown order.
    m_banners->setBanners(m_statusBanners + m_unknownBanners);
}

QStringList PositionsPanel::bannerTitles() const
{
    return m_banners->titles();
}

QString PositionsPanel::footerValue(const QString &label) const
{
    return m_footer->value(label);
}

QString PositionsPanel::statusLine() const
{
    // Empty while the line is hidden, which happens whenever the stream is disconnected.
    return m_status->isHidden() ? QString() : m_status->text();
}

void PositionsPanel::refreshStatus()
{
    // The four stream readings are taken once, so the banner, empty page and status line agree
    // within one refresh.
    const bool connected = m_stream.isConnected();
    const bool loaded = m_stream.isSnapshotLoaded();
    const bool healthy = m_stream.pnlIsHealthy();
    const qint64 age = m_stream.pnlDataLatency();

    // The chain keeps at most one status banner, by priority: a missing snapshot, then a lost
    // connection, then a catch-up, then stale P&L. Stale needs a positive age; 2600 ms shows as 3
    // s through llround.
    m_statusBanners.clear();
    if (!loaded)
        m_statusBanners.append({ tr("⏳ Loading Positions"), tr("Fetching initial positions snapshot..."), Banner::Tone::Info, {} });
    else if (!connected)
        m_statusBanners.append({ tr("⚠️ Disconnected"), tr("Waiting for WebSocket connection..."), Banner::Tone::Warning, {} });
    else if (TradingSync::use(m_ctx).isSynchronising())
        // Connected is not synchronised: the figures may be behind until the catch-up is in.
        m_statusBanners.append({ tr("🔄 Synchronising…"), tr("Catching up with the server after the reconnection"), Banner::Tone::Info, {} });
    else if (!healthy && age > 0)
        m_statusBanners.append({ tr("⚠️ PnL Data Stale"),
            tr("Real-time updates may be delayed (%1s ago)").arg(std::llround(double(age) / 1000.0)), Banner::Tone::Warning, {} });
    // The stack rebuilds only on a change, so a steady state costs nothing per second.
    showBanners();

    // The table gives way to the empty page whenever no row is left; the spinner and the
    // Connecting text show only while disconnected.
    if (m_model->rowCount() == 0) {
        m_emptyText->setText(connected ? tr("No open positions") : tr("Connecting..."));
        m_connecting->setVisible(!connected);
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_stack->setCurrentWidget(m_table);
    }

    m_status->setVisible(connected);
    if (connected) {
        // Separate readings of one status line: each is a phrase of its own.
        QString line = (healthy ? tr("● Live Updates") : tr("● No Updates"));
        if (const qint64 last = m_stream.pnlLastUpdate(); last > 0)
            line += QLatin1Char(' ')
                + tr("Last update: %1").arg(QDateTime::fromMSecsSinceEpoch(last).toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")));
        // Age bands: 150 ms reads Fresh, 500 ms Delayed and 1500 ms Stale; an age of 0 adds no
        // freshness text.
        if (age > 0) {
            const QString freshness = age < 200 ? tr("● Fresh (%1ms)") : age < 1000 ? tr("● Delayed (%1ms)") : tr("● Stale (%1ms)");
            line += QStringLiteral("   ") + freshness.arg(age);
        }
        m_status->setText(line);
        // An empty direction removes the up colouring once updates stop.
        m_status->setProperty("direction", healthy ? "up" : "");
    }
}

void PositionsPanel::loadPositions()
{
    // Without a logged-in user nothing is requested.
    const QString id = loggedAccountId();
    if (id.isEmpty()) {
        qCInfo(lcPositions).noquote() << "User not authenticated";
        return;
    }
    QPointer<PositionsPanel> self(this);
    AppContext &ctx = m_ctx;
    // The coroutine lambda captures nothing and takes its inputs as parameters, so they live in
    // its frame past the co_await. The QPointer turns null if the panel is destroyed meanwhile.
    // The tag is taken before the request so acceptPositions can spot an answer for a previous
    // account. Errors are only logged.
    spawn(
        [](AppContext &c, QString account, QString tag, QPointer<PositionsPanel> panel) -> QCoro::Task<> {
            QCoro::Task<QList<Position>> request = c.store<OrderStore>().loadPositions(account);
            const QList<Position> positions = co_await std::move(request);
            if (panel)
                panel->acceptPositions(tag, positions);
        }(ctx, id, currentAccountTag(ctx), self),
        [](const std::exception &e) { qCWarning(lcPositions).noquote() << "❌ Error loading positions:" << e.what(); });
}

void PositionsPanel::reloadPositions()
{
    const QString id = loggedAccountId();
    auto &notes = m_ctx.notifications();
    if (id.isEmpty()) {
        notes.toastWarn(tr("User not authenticated"), tr("Warning"), 3000);
        return;
    }
    notes.toastInfo(tr("Fetching latest positions..."), tr("Reloading"), 2000);
    QPointer<PositionsPanel> self(this);
    AppContext &ctx = m_ctx;
    spawn(
        [](AppContext &c, QString account, QString tag, QPointer<PositionsPanel> panel) -> QCoro::Task<> {
            QCoro::Task<QList<Position>> request = c.store<OrderStore>().loadPositions(account);
            const QList<Position> positions = co_await std::move(request);
            // Checked here as well as in acceptPositions, so a dropped answer shows no success
            // toast.
            if (!panel || currentAccountTag(c) != tag) {
                qCInfo(lcPositions).noquote() << "Positions answer for another account dropped";
                co_return;
            }
            panel->acceptPositions(tag, positions);
            c.notifications().toastSuccess(tr("%1 positions loaded").arg(positions.size()), tr("Reloaded"), 3000);
        }(ctx, id, currentAccountTag(ctx), self),
        [&ctx](const std::exception &e) {
            ctx.notifications().toastError(messageOf(e, tr("Failed to reload positions")), tr("Error"), 5000);
        });
}

void PositionsPanel::requestClose(const QString &positionId)
{
    if (m_model->rowOf(positionId) < 0)
        return; // gone while the user clicked
    // The close goes out under the account that is current now.
    TradingDesk::use(m_ctx).close(AccountScope::use(m_ctx).account(), positionId);
}

bool PositionsPanel::isClosing(const QString &positionId) const
{
    // Asks the desk, not the model's closing marks.
    return TradingDesk::use(m_ctx).isBusy(DeskAction::Kind::Close, positionId);
}

void PositionsPanel::showOnChart(const QString &positionId)
{
    const int row = m_model->rowOf(positionId);
    if (row < 0)
        return;
    // A copy, so its symbol can be swapped for the catalogue's reference without touching the row.
    Position position = m_model->valued(row).position;
    // The chart trades what it shows: a symbol this account's catalogue lacks is refused,
    // never drawn under another symbol's id.
    const TradeableSymbol *symbol = m_ctx.store<SymbolsStore>().findByCode(position.symbol.code);
    if (!symbol) {
        qCWarning(lcPositions).noquote() << "⚠️ Symbol" << position.symbol.code << "is not in this account's catalogue";
        m_ctx.notifications().toastWarn(tr("%1 is not available on this account").arg(position.symbol.code), tr("Warning"), 4000);
        return;
    }
    position.symbol = symbol->ref();
    // The row is highlighted before the event goes out with the current account.
    m_model->setHighlighted(position.id);
    m_ctx.bus().publish(PositionShowOnChart{position, AccountScope::use(m_ctx).account()});
    m_ctx.notifications().toastInfo(tr("Position #%1 shown on chart").arg(position.ticket), tr("Position Displayed"), 2000);
}

void PositionsPanel::editSlTp(const QString &positionId)
{
    const int row = m_model->rowOf(positionId);
    if (row < 0)
        return;
    // One dialog at a time: an open one is closed before the next is built.
    if (m_dialog)
        m_dialog->close();
    // Stored now, so the save targets this account even if the scope changes before the trader
    // saves.
    m_dialogAccount = AccountScope::use(m_ctx).account();
    ValuedPosition valued = m_model->valued(row);
    // The dialog gets the symbol with the catalogue's digits applied.
    valued.position.symbol = m_ctx.store<SymbolsStore>().withDigits(valued.position.symbol);
    m_dialog = new EditSlTpDialog(valued, this);
    // Deleted on close; since m_dialog is a QPointer it then reads null, and saveSlTp and
    // actionFinished see no dialog.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &EditSlTpDialog::updateRequested, this, &PositionsPanel::saveSlTp);
    m_dialog->open();
}

void PositionsPanel::saveSlTp(const std::optional<QString> &stopLoss, const std::optional<QString> &takeProfit)
{
    // A save arriving after the dialog is gone is ignored.
    if (!m_dialog)
        return;
    // The dialog sends a level only when its field holds one; an empty field leaves it.
    const auto change = [](const std::optional<QString> &text) {
        return text ? LevelChange::set(text->toDouble()) : LevelChange::unchanged();
    };
    // The dialog stays busy until actionFinished sees the desk's result for m_slTpAction.
    m_dialog->setBusy(true);
    // For the account the dialog was opened under: the desk refuses it for any other.
    TradingDesk &desk = TradingDesk::use(m_ctx);
    m_slTpAction = desk.changeLevels(m_dialogAccount, m_dialog->position().id, change(stopLoss), change(takeProfit));
    // If the desk has already ended the action when changeLevels returns, a finished signal sent
    // before m_slTpAction held the id was ignored; recent hands that ending back so the dialog is
    // released now.
    if (const auto ended = desk.recent(m_slTpAction))
        actionFinished(ended->first, ended->second);
}

void PositionsPanel::actionFinished(const DeskAction &action, const ActionResult &result)
{
    // Every finished close clears its closing mark, before the SL/TP filter below.
    if (action.kind == DeskAction::Kind::Close)
        m_model->setClosing(action.targetId, false);
    // Id 0 never matches, so an action without an id cannot end the dialog while m_slTpAction
    // rests at 0.
    if (action.id == 0 || action.id != m_slTpAction)
        return;
    // Cleared before the dialog check, so a dialog already gone leaves no waiting id behind.
    m_slTpAction = 0;
    if (!m_dialog)
        return;
    // Refused: the trader corrects the levels; anything else ends the dialog's work.
    if (result.kind == ActionResult::Kind::Refused)
        m_dialog->setBusy(false);
    else
        m_dialog->close();
}

void PositionsPanel::applySlTpUpdate(const PositionSlTpUpdated &update)
{
    // False means no row has the id; the update is logged and otherwise dropped.
    if (!m_model->applySlTp(update.positionId, update.stopLoss, update.takeProfit))
        qCInfo(lcPositions).noquote() << "⚠️ Position" << update.positionId << "not found in table";
}

QMenu *PositionsPanel::contextMenuFor(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    // A menu is built for each request and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (index.isValid()) {
        // The menu stays open while pushes reorder the rows: it acts on this position.
        const QString ticket = index.data(PositionsModel::KeyRole).toString();
        menu->addAction(tr("Mostrar en Gráfico"), this, [this, ticket] { showOnChart(ticket); });
        menu->addAction(tr("Editar SL/TP"), this, [this, ticket] { editSlTp(ticket); });
        menu->addSeparator();
        menu->addAction(tr("Cerrar Posición"), this, [this, ticket] { requestClose(ticket); });
        menu->addSeparator();
    }
    // Reload appears on every menu, with or without a row under the cursor.
    menu->addAction(tr("Recargar Posiciones"), this, &PositionsPanel::reloadPositions);
    return menu;
}

void PositionsPanel::openContextMenu(const QPoint &at)
{
    // The point is in viewport coordinates: indexAt turns it into a cell, invalid below the rows,
    // and mapToGlobal places the popup.
    contextMenuFor(m_table->indexAt(at))->popup(m_table->viewport()->mapToGlobal(at));
}

bool PositionsPanel::acceptPositions(const QString &tag, const QList<Position> &positions)
{
    // Compares the tag captured when the request started with the current one; a mismatch means
    // the account changed while the request ran.
    if (currentAccountTag(m_ctx) != tag) {
        qCInfo(lcPositions).noquote() << "Positions answer for another account dropped";
        return false;
    }
    // The positions go to the stream, not the model; the model is filled from the stream's
    // positionsChanged handler.
    m_stream.loadInitialPositions(positions);
    return true;
}
} // namespace qb
