/*
 * Shows the account's pending orders in a table with per-row modify and cancel actions, a banner
 * stack for loading, synchronising and error states, an empty-state page and a footer of counts.
 * OrdersModel holds a snapshot list that showOrders replaces wholesale from the OrderStore, after
 * giving each order's symbol its digits from SymbolsStore. Store signals, symbol digit changes,
 * new-order bus events and account changes drive reloads and redraws. Modify and cancel each open
 * one dialog at a time, whose request goes to the TradingDesk. actionFinished matches the desk's
 * result by action id, then closes that dialog or, on a refusal, unlocks it for another try.
 */
#include "OrdersPanel.h"

#include "TradingSync.h"
#include "desk/TradingDesk.h"

#include "ColumnWidths.h"
#include "DisplayFormat.h"
#include "OrderDialogs.h"
#include "OrderStore.h"
#include "OrderTypes.h"
#include "PendingOrders.h"
#include "views/PanelChrome.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/QuoteStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/realtime/TradingStream.h>
#include <client/records/AccountScope.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcOrdersPanel, "qb.orders.panel")

namespace qb {

namespace {

// One header per model column, in the column enum's order: headerData indexes this array by
// section number.
const char *const kHeaders[] = {QT_TRANSLATE_NOOP("qb::OrdersModel", "Symbol"),      QT_TRANSLATE_NOOP("qb::OrdersModel", "Order ID"),
                                QT_TRANSLATE_NOOP("qb::OrdersModel", "Created"),     QT_TRANSLATE_NOOP("qb::OrdersModel", "Type"),
                                QT_TRANSLATE_NOOP("qb::OrdersModel", "Side"),        QT_TRANSLATE_NOOP("qb::OrdersModel", "Volume"),
                                QT_TRANSLATE_NOOP("qb::OrdersModel", "Limit Price"), QT_TRANSLATE_NOOP("qb::OrdersModel", "Stop Price"),
                                QT_TRANSLATE_NOOP("qb::OrdersModel", "Status"),      QT_TRANSLATE_NOOP("qb::OrdersModel", "Actions")};

// Keys of the footer figures; each is shown in the interface language.
const char *const kFooterLabels[] = {QT_TRANSLATE_NOOP("qb::OrdersPanel", "Total Orders:"),
                                     QT_TRANSLATE_NOOP("qb::OrdersPanel", "Buy Orders:"),
                                     QT_TRANSLATE_NOOP("qb::OrdersPanel", "Sell Orders:")};

// An exception's text as OrderStore::shownError filters it; when that comes out empty, the
// caller's fallback is shown instead.
QString messageOf(const std::exception &e, const QString &fallback)
{
    const QString text = OrderStore::shownError(QString::fromUtf8(e.what()));
    return text.isEmpty() ? fallback : text;
}

} // namespace

OrdersModel::OrdersModel(std::function<ThemeColors()> colors, QObject *parent)
    : QAbstractTableModel(parent)
    , m_colors(std::move(colors))
{
}

// A full reset rather than row inserts; the reset clears the view's selection and cell widgets,
// which showOrders therefore restores afterwards.
void OrdersModel::setOrders(const QList<PendingOrder> &orders)
{
    beginResetModel();
    m_orders = orders;
    endResetModel();
}

// Linear search by id; -1 when no row holds it, which lets callers drop ids of orders gone since
// they were clicked.
int OrdersModel::rowOf(const QString &orderId) const
{
    for (int r = 0; r < m_orders.size(); ++r)
        if (m_orders.at(r).id == orderId)
            return r;
    return -1;
}

// A flat table: only the invisible root has rows and columns.
int OrdersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_orders.size());
}

int OrdersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OrdersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return tr(kHeaders[section]);
    // Right-aligns the headers of Volume through StopPrice to match their cells; this needs those
    // columns to sit next to each other in the enum.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && section >= Volume && section <= StopPrice)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant OrdersModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index taken before the list was replaced with a shorter one.
    if (!index.isValid() || index.row() >= m_orders.size())
        return {};
    const PendingOrder &o = m_orders.at(index.row());
    // Screen readers get the same text as the cell; the Actions cell shows nothing because its
    // buttons cover it, but still announces its actions.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case Symbol: return o.symbol.code;
        case OrderId: return QStringLiteral("#") + o.id;
        // A non-positive timestamp counts as missing and shows "-".
        case Created: return o.createdAt > 0 ? formatLocalDateTime(QJsonValue(double(o.createdAt))) : QStringLiteral("-");
        case Type: return orderTypeText(o.type);
        case Side: return sideText(o.side);
        case Volume: return pending::formatVolume(o.volume);
        // Prices use the digits that showOrders copied into each symbol from SymbolsStore.
        case LimitPrice: return pending::formatPrice(o.limitPrice, o.symbol.priceDigits());
        case StopPrice: return pending::formatPrice(o.stopPrice, o.symbol.priceDigits());
        case Status: return tr("Pending");
        case Actions: return role == Qt::AccessibleTextRole ? tr("Modify or cancel") : QVariant();
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        // Colours are read on each call, so a theme change shows at the next repaint.
        const ThemeColors c = m_colors();
        switch (index.column()) {
        case Type: return pending::typeColor(o.type);
        // Buys take the success colour, and any other side takes the error colour.
        case Side: return isBuy(o.side) ? c.success : c.error;
        case LimitPrice: return c.info;
        case StopPrice: return c.warning;
        case Status: return c.textMuted;
        default: return {};
        }
    }
    if (role == Qt::FontRole && (index.column() == Symbol || index.column() == Side || index.column() == Type)) {
        QFont f;
        f.setWeight(QFont::DemiBold);
        return f;
    }
    if (role == Qt::TextAlignmentRole && index.column() >= Volume && index.column() <= StopPrice)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

// The model's colour callback captures ctx by reference, so the context must outlive the panel.
OrdersPanel::OrdersPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_model(new OrdersModel([&ctx] { return ctx.store<ThemeStore>().currentTheme().colors; }, this))
    , m_table(new ActionTableView(this))
    , m_stack(new QStackedWidget(this))
    , m_banners(new BannerStack(BannerStack::Arrangement::Stacked, this))
    , m_emptyTitle(new QLabel(this))
    , m_emptyText(new QLabel(this))
    , m_refresh(new QPushButton(tr("Refresh"), this))
    , m_footer(new FigureFooter(FigureFooter::Fill::Packed, this))
{
    setObjectName(QStringLiteral("OrdersPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    ctx.store<QuoteStore>(); // the live connection the stream's order events come on

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    col->addWidget(m_banners);

    m_table->setModel(m_model);
    m_table->setAccessibleName(tr("Pending orders"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(36);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Base widths in column order; each is fitted below against the texts its column can show.
    const int widths[] = {90, 80, 150, 80, 60, 90, 100, 100, 80, 90};
    for (int c = 0; c < OrdersModel::ColumnCount; ++c) {
        // The header plus, for Side and Type, every translated word the column may hold, so the
        // width fits the longest one in the current language.
        QStringList texts{m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()};
        if (c == OrdersModel::Side)
            texts << sideText(Side::Buy) << sideText(Side::Sell);
        if (c == OrdersModel::Type)
            for (OrderType type : kOrderTypes)
                texts << orderTypeText(type);
        m_table->setColumnWidth(c, fittedColumnWidth(m_table, widths[c], texts));
    }
    stretchColumn(m_table, OrdersModel::Created, widths[OrdersModel::Created]);
    // Lets eventFilter turn Delete and Backspace on the table into a cancel.
    m_table->installEventFilter(this);
    // The row's buttons live in a cell widget that assistive technology never reaches: the
    // cell itself offers them.
    m_table->setCellActions(OrdersModel::Actions,
        { { QAccessibleActionInterface::pressAction(), tr("Modify Order"),
              [this](const QModelIndex &index) { modifyOrder(m_model->order(index.row()).id); } },
            { QStringLiteral("cancelOrder"), tr("Cancel Order"),
                [this](const QModelIndex &index) { cancelOrder(m_model->order(index.row()).id); } } });

    // The empty-state page, index 1 of the stack; showState switches between it and the table at
    // index 0.
    auto *empty = new QWidget(this);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch();
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setProperty("role", "heading");
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("role", "muted");
    emptyCol->addWidget(m_emptyTitle);
    emptyCol->addWidget(m_emptyText);
    emptyCol->addStretch();
    m_stack->addWidget(m_table);
    m_stack->addWidget(empty);
    col->addWidget(m_stack, 1);

    // The buy and sell counts keep the colours of their sides.
    const char *roles[] = { nullptr, "success", "danger" };
    // Each figure is keyed by its untranslated label and shown with the translated one; showState
    // sets values by those same English keys.
    for (int i = 0; i < int(std::size(kFooterLabels)); ++i)
        m_footer->addFigure(QString::fromUtf8(kFooterLabels[i]), tr(kFooterLabels[i]), QStringLiteral("0"), roles[i]);
    m_refresh->setProperty("compact", true);
    m_refresh->setToolTip(tr("Refresh Orders"));
    connect(m_refresh, &QPushButton::clicked, this, &OrdersPanel::refresh);
    m_footer->addTrailing(m_refresh);
    col->addWidget(m_footer);

    // Enter (or a double click) modifies the order.
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex &index) {
        // Only a real row opens the modify dialog.
        if (index.isValid())
            modifyOrder(m_model->order(index.row()).id);
    });
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // Clicking outside the rows yields a menu with only Refresh.
        QMenu *menu = contextMenuFor(m_table->indexAt(at));
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    ctx.store<AuthStore>(); // the session, which tells the account scope its account
    // Created before the panel enrols, so on an account change the list is empty before the
    // panel reloads.
    auto &store = ctx.store<OrderStore>();
    // A changed order list rebuilds the rows, new symbol digits reformat the prices, and any store
    // change redraws the banners, empty page and footer.
    connect(&store, &OrderStore::pendingOrdersChanged, this, &OrdersPanel::showOrders);
    connect(&ctx.store<SymbolsStore>(), &SymbolsStore::digitsChanged, this, &OrdersPanel::showOrders);
    connect(&store, &Store::changed, this, &OrdersPanel::showState);
    // The stream's order events keep the store's list current: orders placed elsewhere join
    // it, finished ones leave it.
    TradingStream::use(ctx);
    // Any newly created pending order reported on the bus triggers a full reload.
    ctx.bus().subscribe<OrderPendingCreated>(this, [this](const OrderPendingCreated &) { load(); });
    // On an account change, the previous account's dialogs close first, then the list loads for
    // the new one.
    AccountScope::use(ctx).enrol(this, [this] { closeDialogs(); }, [this] { load(); });
    connect(&TradingDesk::use(ctx), &TradingDesk::finished, this, &OrdersPanel::actionFinished);
    connect(&TradingSync::use(ctx), &TradingSync::synchronisingChanged, this, &OrdersPanel::showState);

    // Shows what the store already holds at once, then asks for a fresh list.
    showOrders();
    load();
}

OrdersPanel::~OrdersPanel() = default;

ModifyOrderDialog *OrdersPanel::modifyDialog() const
{
    return m_modify.data();
}

CancelOrderDialog *OrdersPanel::cancelDialog() const
{
    return m_cancel.data();
}

void OrdersPanel::showOrders()
{
    // The selected order's id is taken before the reset; the row check skips a current index that
    // points past the list.
    const QModelIndex current = m_table->currentIndex();
    const QString selected = current.isValid() && current.row() < m_model->rowCount() ? m_model->order(current.row()).id : QString();
    // Each row's prices at its symbol's digits.
    QList<PendingOrder> orders = m_ctx.store<OrderStore>().pendingOrders();
    const SymbolsStore &symbols = m_ctx.store<SymbolsStore>();
    for (PendingOrder &order : orders)
        order.symbol = symbols.withDigits(order.symbol);
    m_model->setOrders(orders);
    // The selection stays on its order across reloads.
    if (const int r = m_model->rowOf(selected); r >= 0)
        m_table->selectRow(r);
    // The reset dropped the cell widgets, so each row gets its buttons again.
    placeActionButtons();
    showState();
}

void OrdersPanel::closeDialogs()
{
    // Reset at once: the closed dialogs are deleted later, and nothing may reach them meanwhile.
    if (ModifyOrderDialog *dialog = m_modify.data()) {
        m_modify = nullptr;
        dialog->close();
    }
    if (CancelOrderDialog *dialog = m_cancel.data()) {
        m_cancel = nullptr;
        dialog->close();
    }
}

void OrdersPanel::load()
{
    // Without an account there is nothing to ask for.
    if (AccountScope::use(m_ctx).account().isEmpty())
        return;
    // The store logs a failure and shows it in the error banner.
    spawn(m_ctx.store<OrderStore>().loadPendingOrders(), [](const std::exception &) {});
}

// Unlike load, this is user-triggered: it warns when no account is set, and toasts the order count
// on success or the error on failure.
void OrdersPanel::refresh()
{
    NotificationService &notes = m_ctx.notifications();
    if (AccountScope::use(m_ctx).account().isEmpty()) {
        notes.toastWarn(tr("User not authenticated"), tr("Warning"), 3000);
        return;
    }
    AppContext &ctx = m_ctx;
    // The context comes in as a parameter rather than a capture, since a lambda coroutine's
    // captures die with the temporary lambda while the coroutine may still be suspended.
    spawn([](AppContext &c) -> QCoro::Task<> {
        QCoro::Task<bool> loading = c.store<OrderStore>().loadPendingOrders();
        // Nothing to say about a list that was dropped for another account.
        const bool landed = co_await std::move(loading);
        if (!landed)
            co_return;
        // The count is read after the load lands, so it reflects the new list.
        c.notifications().toastSuccess(tr("%1 orders loaded").arg(c.store<OrderStore>().pendingOrdersCount()), tr("Refreshed"), 2000);
    }(ctx),
          [&ctx](const std::exception &e) {
              ctx.notifications().toastError(messageOf(e, tr("Failed to load orders")), tr("Error"), 3000);
          });
}

void OrdersPanel::showState()
{
    auto &store = m_ctx.store<OrderStore>();
    const bool loading = store.isLoadingPending();
    const QString error = OrderStore::shownError(store.errorPending());
    QList<Banner> banners;
    // The loading banner shows only over an empty table, so a reload of a filled list doesn't
    // flash; otherwise a synchronisation in progress gets its banner. The error banner comes
    // independently of both.
    if (loading && m_model->rowCount() == 0)
        banners.append({ tr("⏳ Loading Orders"), tr("Fetching pending orders..."), Banner::Tone::Info, {} });
    else if (TradingSync::use(m_ctx).isSynchronising())
        banners.append({ tr("🔄 Synchronising…"), tr("Catching up with the server after the reconnection"), Banner::Tone::Info, {} });
    if (!error.isEmpty())
        banners.append({ tr("❌ Error"), error, Banner::Tone::Error, {} });
    m_banners->setBanners(banners);

    // Loading with no rows shows "Loading..." and no hint; otherwise the empty page explains where
    // orders will appear.
    if (m_model->rowCount() == 0) {
        m_emptyTitle->setText(loading ? tr("Loading...") : tr("No pending orders"));
        m_emptyText->setText(loading ? QString() : tr("Your pending orders will appear here"));
        m_stack->setCurrentIndex(1);
    } else {
        m_stack->setCurrentIndex(0);
    }
    // Counts come from the store, not from the model's rows.
    m_footer->setFigure(QStringLiteral("Total Orders:"), QString::number(store.pendingOrdersCount()));
    m_footer->setFigure(QStringLiteral("Buy Orders:"), QString::number(store.buyOrders()));
    m_footer->setFigure(QStringLiteral("Sell Orders:"), QString::number(store.sellOrders()));
    // Disabled while loading, so clicks can't stack loads.
    m_refresh->setEnabled(!loading);
    m_refresh->setText(loading ? tr("Refreshing…") : tr("Refresh"));
}

// One cell widget per row holding a modify and a cancel button. Each button captures the order id
// rather than the row, and the handlers look the row up again by id.
void OrdersPanel::placeActionButtons()
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString id = m_model->order(r).id;
        auto *cell = new QWidget(m_table);
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(4, 0, 4, 0);
        row->setSpacing(2);
        auto *modify = new QToolButton(cell);
        modify->setText(QStringLiteral("✏️"));
        modify->setToolTip(tr("Modify Order"));
        modify->setAccessibleName(tr("Modify Order #%1").arg(id));
        modify->setFocusPolicy(Qt::NoFocus); // the row takes the keys: Enter modifies, Delete cancels
        auto *cancel = new QToolButton(cell);
        cancel->setText(QStringLiteral("✖"));
        cancel->setToolTip(tr("Cancel Order"));
        cancel->setAccessibleName(tr("Cancel Order #%1").arg(id));
        cancel->setFocusPolicy(Qt::NoFocus);
        cancel->setStyleSheet(QStringLiteral("color: #ef4444;"));
        connect(modify, &QToolButton::clicked, this, [this, id] { modifyOrder(id); });
        connect(cancel, &QToolButton::clicked, this, [this, id] { cancelOrder(id); });
        row->addWidget(modify);
        row->addWidget(cancel);
        row->addStretch();
        m_table->setIndexWidget(m_model->index(r, OrdersModel::Actions), cell);
    }
}

QStringList OrdersPanel::bannerTitles() const
{
    return m_banners->titles();
}

// Looked up by the untranslated label the figure was added with.
QString OrdersPanel::footerValue(const QString &label) const
{
    return m_footer->value(label);
}

// The caller pops the menu up; WA_DeleteOnClose frees it once it closes. Each order action
// captures the id, not the row.
QMenu *OrdersPanel::contextMenuFor(const QModelIndex &index)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (index.isValid()) {
        const QString id = m_model->order(index.row()).id;
        menu->addAction(tr("Modify Order"), this, [this, id] { modifyOrder(id); });
        menu->addSeparator();
        menu->addAction(tr("Cancel Order"), this, [this, id] { cancelOrder(id); });
        menu->addSeparator();
    }
    menu->addAction(tr("Refresh Orders"), this, &OrdersPanel::refresh);
    return menu;
}

bool OrdersPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Delete or Backspace on a current row opens the cancel confirmation; returning true keeps
        // the table from handling the key as well.
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && m_table->currentIndex().isValid()) {
            cancelOrder(m_model->order(m_table->currentIndex().row()).id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OrdersPanel::modifyOrder(const QString &orderId)
{
    // An order no longer listed is ignored quietly.
    const int row = m_model->rowOf(orderId);
    if (row < 0)
        return;
    const PendingOrder order = m_model->order(row);
    // The account the order is listed under: the desk refuses to send for any other.
    const AccountTag account = m_ctx.store<OrderStore>().pendingAccount();
    // With no quote for the symbol, the dialog gets 0 for both bid and ask.
    const std::optional<Quote> quote = m_ctx.store<QuoteStore>().getPrice(order.symbol.code);
    // Only one modify dialog at a time: an open one is closed before the new one is made.
    if (m_modify)
        m_modify->close();
    m_modify = new ModifyOrderDialog(order, quote ? quote->bid : 0, quote ? quote->ask : 0, this);
    m_modify->setAttribute(Qt::WA_DeleteOnClose);
    ModifyOrderDialog *dialog = m_modify;
    // The connection is to the dialog object, so it ends when that dialog is deleted.
    connect(dialog, &ModifyOrderDialog::saveRequested, this, [this, dialog, orderId, account](const PendingChange &change) {
        dialog->setBusy(true);
        TradingDesk &desk = TradingDesk::use(m_ctx);
        // The id says which desk action the panel waits on. When the desk ends the action inside
        // this call, its finished signal arrives before the id is stored and actionFinished
        // ignores it, so recent hands over that result here.
        m_dialogAction = desk.modify(account, orderId, change);
        if (const auto ended = desk.recent(m_dialogAction))
            actionFinished(ended->first, ended->second);
    });
    m_modify->open();
}

void OrdersPanel::cancelOrder(const QString &orderId)
{
    const int row = m_model->rowOf(orderId);
    if (row < 0)
        return;
    const AccountTag account = m_ctx.store<OrderStore>().pendingAccount();
    // As with modify, only one cancel dialog is kept open.
    if (m_cancel)
        m_cancel->close();
    m_cancel = new CancelOrderDialog(m_model->order(row), this);
    m_cancel->setAttribute(Qt::WA_DeleteOnClose);
    CancelOrderDialog *dialog = m_cancel;
    connect(dialog, &CancelOrderDialog::cancelRequested, this, [this, dialog, orderId, account] {
        dialog->setBusy(true);
        TradingDesk &desk = TradingDesk::use(m_ctx);
        m_dialogAction = desk.cancel(account, orderId);
        if (const auto ended = desk.recent(m_dialogAction))
            actionFinished(ended->first, ended->second);
    });
    m_cancel->open();
}

void OrdersPanel::actionFinished(const DeskAction &action, const ActionResult &result)
{
    // Only the action the panel's dialog started counts; an id of 0 never matches. Clearing the id
    // next makes a repeated result a no-op.
    if (action.id == 0 || action.id != m_dialogAction)
        return;
    m_dialogAction = 0;
    // The action's kind picks the dialog: Modify takes the modify dialog, any other kind the
    // cancel dialog. Either may be gone by now.
    QDialog *dialog = action.kind == DeskAction::Kind::Modify ? static_cast<QDialog *>(m_modify.data()) : m_cancel.data();
    if (!dialog)
        return;
    // Refused: the dialog stays for another try; anything else ends its work.
    if (result.kind != ActionResult::Kind::Refused) {
        dialog->close();
        return;
    }
    // After a refusal, the matching dialog is unlocked so the user can try again.
    if (m_modify && dialog == m_modify)
        m_modify->setBusy(false);
    else if (m_cancel)
        m_cancel->setBusy(false);
}

} // namespace qb
