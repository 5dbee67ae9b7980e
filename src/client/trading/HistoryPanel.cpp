/*
 * Shows the current account's closed positions one page at a time. HistoryModel presents a page of
 * ClosedPosition rows, and HistoryPanel surrounds it with filters, chips for the active filters, a
 * pager and a footer of per-page sums. Every user change goes through setQuery, which returns to
 * page 1, or through setPage, and both end in load(). load() fetches a page asynchronously and
 * drops any answer that isn't the newest or belongs to another account. showQuery copies m_query
 * into the widgets while m_showing blocks their change signals, and showState redraws the banner,
 * empty text, pager and footer from the model and m_pagination.
 */
#include "HistoryPanel.h"

#include "ColumnWidths.h"
#include "DisplayFormat.h"
#include "OrderStore.h"
#include "TradingSync.h"
#include "OrderTypes.h"
#include "views/PanelChrome.h"

#include <client/app/AppContext.h>
#include <client/app/Language.h>
#include <client/app/NotificationService.h>
#include <client/app/Scheduler.h>
#include <client/app/Tasks.h>
#include <client/app/ThemeStore.h>
#include <client/realtime/SymbolsStore.h>
#include <client/records/AccountScope.h>
#include <client/records/ClosedPosition.h>
#include <client/records/RecordReaders.h>
#include <client/records/TradingEvents.h>
#include <client/session/AuthStore.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcHistory, "qb.history")

namespace qb {

namespace {

// Also used as the pickers' minimum date, so setSpecialValueText shows the placeholder while a
// picker sits on it. A picked date equal to it is read as no date.
const QDate kNoDate(2000, 1, 1); // the date pickers' "no date"

// Indexed by the model's column number, so its order must match the column enum. The strings are
// only marked for translation here; headerData translates them.
const char *const kHeaders[] = {
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Ticket"),     QT_TRANSLATE_NOOP("qb::HistoryModel", "Symbol"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Type"),       QT_TRANSLATE_NOOP("qb::HistoryModel", "Volume"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Entry Price"), QT_TRANSLATE_NOOP("qb::HistoryModel", "Exit Price"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "SL"),         QT_TRANSLATE_NOOP("qb::HistoryModel", "TP"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Opened"),     QT_TRANSLATE_NOOP("qb::HistoryModel", "Closed"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Comment"),    QT_TRANSLATE_NOOP("qb::HistoryModel", "Swap"),
    QT_TRANSLATE_NOOP("qb::HistoryModel", "Commission"), QT_TRANSLATE_NOOP("qb::HistoryModel", "Profit")};

// Shown in the interface language; the key is what the server sorts by.
const std::pair<const char *, const char *> kSortChoices[] = {
    {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Opened Date"), "opened_at"}, {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Closed Date"), "closed_at"},
    {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Symbol"), "symbol"},         {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Ticket"), "ticket"},
    {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Volume"), "volume"},         {QT_TRANSLATE_NOOP("qb::HistoryPanel", "Profit"), "realized_pnl"}};

// Keys of the footer figures; each is shown in the interface language.
const char *const kFooterLabels[] = {
    QT_TRANSLATE_NOOP("qb::HistoryPanel", "Total Trades:"), QT_TRANSLATE_NOOP("qb::HistoryPanel", "Page:"),
    QT_TRANSLATE_NOOP("qb::HistoryPanel", "Page Fees:"),    QT_TRANSLATE_NOOP("qb::HistoryPanel", "Page Swap:"),
    QT_TRANSLATE_NOOP("qb::HistoryPanel", "Page Volume:"),  QT_TRANSLATE_NOOP("qb::HistoryPanel", "Page P&L:")};

/// A day with its month's name, in the interface language ("Jan 5, 2025", "5 ene 2025").
QString shortDate(const QDate &date)
{
    // The format pattern is itself translatable, so each language can order day, month and year
    // its own way.
    return language::dateLocale().toString(date, QCoreApplication::translate("qb::HistoryPanel", "MMM d, yyyy"));
}

} // namespace

// Sums only the rows it is given, which for the panel means one page rather than the whole filter.
HistoryTotals historyTotals(const QList<ClosedPosition> &rows)
{
    HistoryTotals t;
    for (const ClosedPosition &row : rows) {
        t.fees += row.commission;
        t.swap += row.swap;
        t.volume += row.volume;
        t.pnl += row.profit;
    }
    return t;
}

HistoryModel::HistoryModel(std::function<ThemeColors()> colors, QObject *parent)
    : QAbstractTableModel(parent)
    , m_colors(std::move(colors))
{
}

// A full reset rather than row inserts, because each load replaces the whole page.
void HistoryModel::setRows(const QList<ClosedPosition> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return tr(kHeaders[section]);
    // Right-aligns the numeric columns. `section >= Swap` covers every column from Swap on, which
    // in kHeaders' order are Swap, Commission and Profit.
    if (role == Qt::TextAlignmentRole && (section == Volume || section == Entry || section == Exit || section == Sl || section == Tp
                                          || section >= Swap))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // An index past the current rows, such as a stale one after a reset, gets no data.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ClosedPosition &r = m_rows.at(index.row());
    // Prices use each row's own symbol digits, which load() fills in through SymbolsStore before
    // the rows reach the model.
    const int digits = r.symbol.priceDigits();
    const auto level = [digits](const std::optional<double> &v) {
        return v ? formatMoney(*v, digits) : QStringLiteral("-");
    };
    // A time of zero or less means unset and shows "-". Other values go through
    // formatLocalDateTime as epoch milliseconds.
    const auto when = [](qint64 ms) { return ms > 0 ? formatLocalDateTime(QJsonValue(double(ms))) : QStringLiteral("-"); };
    // Screen readers get the same text the cell shows.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case Ticket: return r.ticket;
        case Symbol: return r.symbol.code;
        case Type: return sideText(r.side);
        case Volume: return formatMoney(r.volume, 2);
        case Entry: return formatMoney(r.entryPrice, digits);
        case Exit: return formatMoney(r.exitPrice, digits);
        case Sl: return level(r.stopLoss);
        case Tp: return level(r.takeProfit);
        case Opened: return when(r.openedAt);
        case Closed: return when(r.closedAt);
        case Comment: return r.comment.isEmpty() ? QStringLiteral("-") : r.comment;
        case Swap: return formatMoney(r.swap);
        case Commission: return formatMoney(r.commission);
        case Profit: return formatMoney(r.profit);
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole) {
        // Colours are read from the current theme on every call, so a theme switch shows at the
        // next repaint without resetting the model.
        const ThemeColors c = m_colors();
        switch (index.column()) {
        case Type: return isBuy(r.side) ? c.success : c.error;
        // Zero swap returns an empty QVariant, so the view's default text colour is used.
        case Swap: return r.swap > 0 ? QVariant(c.success) : r.swap < 0 ? QVariant(c.error) : QVariant();
        // Commission is coloured as a cost whenever it is non-zero, whatever its sign.
        case Commission: return r.commission != 0 ? QVariant(c.error) : QVariant();
        case Profit: {
            const double p = r.profit;
            return p > 0 ? QVariant(c.success) : p < 0 ? QVariant(c.error) : QVariant();
        }
        default: return {};
        }
    }
    if (role == Qt::FontRole && (index.column() == Symbol || index.column() == Type || index.column() == Profit)) {
        QFont f;
        f.setWeight(QFont::DemiBold);
        return f;
    }
    if (role == Qt::TextAlignmentRole)
        return headerData(index.column(), Qt::Horizontal, role);
    return {};
}

HistoryPanel::HistoryPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_model(new HistoryModel([&ctx] { return ctx.store<ThemeStore>().currentTheme().colors; }, this))
    , m_table(new QTableView(this))
    , m_stack(new QStackedWidget(this))
    , m_emptyText(new QLabel(this))
    , m_banners(new BannerStack(BannerStack::Arrangement::Stacked, this))
{
    setObjectName(QStringLiteral("HistoryPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    buildTopBar(col);
    buildFilters(col);

    col->addWidget(m_banners);

    m_table->setModel(m_model);
    m_table->setAccessibleName(tr("Closed positions"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(32);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Starting widths per column, in the model's column order. Each one is widened below if its
    // header text needs more room, and for Type also either side's name.
    const int widths[] = {70, 80, 60, 80, 100, 100, 80, 80, 140, 140, 90, 80, 90, 90};
    for (int c = 0; c < HistoryModel::ColumnCount; ++c) {
        QStringList texts{m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()};
        if (c == HistoryModel::Type)
            texts << sideText(Side::Buy) << sideText(Side::Sell);
        m_table->setColumnWidth(c, fittedColumnWidth(m_table, widths[c], texts));
    }
    // Comment is the column that takes spare width, and it never gets narrower than its 90 px
    // start.
    stretchColumn(m_table, HistoryModel::Comment, widths[HistoryModel::Comment]);
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_table->indexAt(at);
        if (!index.isValid())
            return;
        // The ticket is copied now, so the action doesn't depend on that row still being there
        // when it is chosen.
        const QString ticket = m_model->rows().at(index.row()).ticket;
        auto *menu = new QMenu(this);
        // The menu deletes itself once closed; popup() returns at once and doesn't wait.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Show on Chart"), this, [this, ticket] {
            m_ctx.notifications().toastInfo(tr("Position #%1 - Feature coming soon").arg(ticket), tr("Show on Chart"), 2000);
        });
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("role", "muted");
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_emptyText);
    col->addWidget(m_stack, 1);
    buildPager(col);
    buildFooter(col);

    // A switch to another account shows that account's history from page 1, never the
    // previous one's rows, page or filters.
    AccountScope::use(ctx).enrol(this, [this] { clearForAccountChange(); }, [this] { load(); });
    // A close triggers a delayed reload rather than an immediate one, so several announcements of
    // the same close lead to one load.
    ctx.bus().subscribe<PositionClosed>(this, [this](const PositionClosed &) { refreshSoon(); });
    // A position may have opened and closed while the connection was down: after a catch-up
    // the page is read again whatever the lists showed.
    connect(&TradingSync::use(ctx), &TradingSync::synchronisingChanged, this, [this](bool synchronising) {
        // Reloads only when synchronising ends, not when it starts.
        if (!synchronising)
            refreshSoon();
    });

    // Runs before the first load, so the widgets show the default query and the symbol combo holds
    // whatever symbols are already known.
    showQuery();
    showState();
    // With no symbols known, the Symbol filter would hold only "All Symbols". So the list is
    // fetched first, then the combo is rebuilt and the page is loaded.
    if (ctx.store<SymbolsStore>().tradeableSymbols().isEmpty()) {
        // A guarded pointer, because the panel may be destroyed before the symbols arrive.
        const QPointer<HistoryPanel> self(this);
        spawn([](AppContext &c, QPointer<HistoryPanel> panel) -> QCoro::Task<> {
            QCoro::Task<QJsonValue> loading = c.store<SymbolsStore>().getTradeableSymbols();
            co_await std::move(loading);
            if (panel) {
                panel->showQuery();
                panel->load();
            }
        }(ctx, self),
              [self](const std::exception &e) {
                  qCWarning(lcHistory).noquote() << "Failed to load tradeable symbols:" << e.what();
                  // A failed symbol fetch still loads the history, with the symbol filter left as
                  // it was.
                  if (self)
                      self->load();
              });
    } else {
        load();
    }
}

void HistoryPanel::buildTopBar(QVBoxLayout *column)
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_filterToggle = new QPushButton(tr("Filters"), this);
    m_filterToggle->setObjectName(QStringLiteral("HistoryFilterToggle"));
    m_filterToggle->setProperty("compact", true);
    m_filterToggle->setCheckable(true);
    // m_filters doesn't exist yet while buildTopBar runs. This slot only fires on a toggle, after
    // buildFilters has created it.
    connect(m_filterToggle, &QPushButton::toggled, this, [this](bool on) {
        m_filters->setVisible(on);
        m_filterToggle->setText(on ? tr("Hide Filters") : tr("Filters"));
    });
    bar->addWidget(m_filterToggle);
    // Emptied and refilled by showQuery, with one chip per active filter.
    m_chips = new QHBoxLayout;
    m_chips->setSpacing(4);
    bar->addLayout(m_chips);
    bar->addStretch();
    m_total = new QLabel(this);
    m_total->setProperty("role", "muted");
    bar->addWidget(m_total);
    auto *reset = new QToolButton(this);
    reset->setText(QStringLiteral("↺"));
    reset->setToolTip(tr("Reset all filters"));
    reset->setAccessibleName(tr("Reset all filters"));
    connect(reset, &QToolButton::clicked, this, &HistoryPanel::resetFilters);
    bar->addWidget(reset);
    column->addLayout(bar);
}

void HistoryPanel::buildFilters(QVBoxLayout *column)
{
    m_filters = new QFrame(this);
    m_filters->setObjectName(QStringLiteral("HistoryFilters"));
    m_filters->setProperty("frame", "panel");
    auto *row = new QHBoxLayout(m_filters);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(12);
    // Puts a label over its input, with an optional widget beside the input, and makes the label's
    // title the input's accessible name.
    const auto field = [&](const QString &title, QWidget *input, QWidget *extra = nullptr) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *label = new QLabel(QLatin1Char(' ') + title + QLatin1Char(' '), m_filters);
        label->setProperty("role", "muted");
        label->setBuddy(input);
        box->addWidget(label);
        auto *line = new QHBoxLayout;
        line->addWidget(input);
        if (extra)
            line->addWidget(extra);
        box->addLayout(line);
        row->addLayout(box);
        input->setAccessibleName(title);
    };
    m_symbol = new QComboBox(m_filters);
    m_symbol->setMinimumWidth(200);
    field(tr("Symbol"), m_symbol);
    connect(m_symbol, &QComboBox::currentIndexChanged, this, [this](int index) {
        // m_showing is set while showQuery writes the widgets, so those programmatic changes don't
        // start a new query.
        if (m_showing)
            return;
        HistoryQuery q = m_query;
        const int id = m_symbol->itemData(index).toInt();
        // Item data 0 is the "All Symbols" entry, which clears the symbol filter.
        q.symbolId = id > 0 ? std::optional<int>(id) : std::nullopt;
        setQuery(q);
    });
    const auto datePicker = [this](const QString &placeholder, bool from) {
        auto *d = new QDateEdit(m_filters);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The calendar's month and day names in the interface language; the digits read the same in both.
        d->setLocale(language::dateLocale());
        d->setMinimumDate(kNoDate);
        d->setSpecialValueText(placeholder);
        // The "no date" text is wider than a date in some languages: the picker fits it whole.
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(placeholder) + 48);
        // Starts on the "no date" value, so the picker first shows its placeholder.
        d->setDate(kNoDate);
        connect(d, &QDateEdit::dateChanged, this, [this, from](const QDate &date) {
            if (m_showing)
                return;
            HistoryQuery q = m_query;
            (from ? q.fromDate : q.toDate) = date == kNoDate ? std::nullopt : std::optional<QDate>(date);
            setQuery(q);
        });
        return d;
    };
    m_from = datePicker(tr("Start date"), true);
    m_to = datePicker(tr("End date"), false);
    field(tr("From Date"), m_from);
    field(tr("To Date"), m_to);
    m_sortBy = new QComboBox(m_filters);
    for (const auto &[label, key] : kSortChoices)
        m_sortBy->addItem(tr(label), QString::fromLatin1(key));
    m_direction = new QToolButton(m_filters);
    connect(m_sortBy, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        HistoryQuery q = m_query;
        q.sortBy = m_sortBy->itemData(index).toString();
        setQuery(q);
    });
    connect(m_direction, &QToolButton::clicked, this, [this] {
        HistoryQuery q = m_query;
        // Anything other than "asc" counts as descending, so a click from any other value gives
        // "asc". This button needs no m_showing guard, since showQuery only sets its text and that
        // emits no clicked.
        q.sortOrder = q.sortOrder == QLatin1String("asc") ? QStringLiteral("desc") : QStringLiteral("asc");
        setQuery(q);
    });
    field(tr("Sort By"), m_sortBy, m_direction);
    m_perPage = new QComboBox(m_filters);
    for (int size : kPageSizes)
        m_perPage->addItem(QString::number(size), size);
    // The page size can be set here and under the table. Both write m_query.pageSize, and
    // showQuery keeps the two combos in step.
    connect(m_perPage, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        HistoryQuery q = m_query;
        q.pageSize = m_perPage->itemData(index).toInt();
        setQuery(q);
    });
    field(tr("Per Page"), m_perPage);
    row->addStretch();
    m_filters->hide();
    column->addWidget(m_filters);
}

void HistoryPanel::buildPager(QVBoxLayout *column)
{
    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("HistoryPager"));
    auto *row = new QHBoxLayout(m_pager);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_pagerText = new QLabel(m_pager);
    m_pagerText->setProperty("role", "muted");
    row->addWidget(m_pagerText);
    row->addStretch();
    m_pageButtons = new QHBoxLayout;
    m_pageButtons->setSpacing(2);
    row->addLayout(m_pageButtons);
    row->addStretch();
    auto *perPage = new QLabel(tr("Rows per page:"), m_pager);
    perPage->setProperty("role", "muted");
    row->addWidget(perPage);
    m_pagerSize = new QComboBox(m_pager);
    m_pagerSize->setAccessibleName(tr("Rows per page"));
    perPage->setBuddy(m_pagerSize);
    for (int size : kPageSizes)
        m_pagerSize->addItem(QString::number(size), size);
    connect(m_pagerSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing)
            return;
        HistoryQuery q = m_query;
        q.pageSize = m_pagerSize->itemData(index).toInt();
        setQuery(q);
    });
    row->addWidget(m_pagerSize);
    column->addWidget(m_pager);
}

void HistoryPanel::buildFooter(QVBoxLayout *column)
{
    m_footer = new FigureFooter(FigureFooter::Fill::Packed, this);
    // The sums are the page's rows only: labelled so, next to the count of the whole filter.
    for (const char *key : kFooterLabels)
        m_footer->addFigure(QString::fromUtf8(key), tr(key));
    column->addWidget(m_footer);
}

void HistoryPanel::setQuery(const HistoryQuery &query)
{
    HistoryQuery next = query;
    // Widgets and chips are redrawn before loading, so they reflect the new query without waiting
    // for the server.
    next.page = 1; // any filter, sort or size change starts from the first page
    m_query = next;
    showQuery();
    load();
}

void HistoryPanel::setPage(int page)
{
    // Pages below 1 are refused. The upper bound applies only once an answer has set totalPages,
    // so before that any positive page is accepted. E.g. with 5 pages, setPage(6) does nothing.
    if (page < 1 || (m_pagination.totalPages > 0 && page > m_pagination.totalPages))
        return;
    // The filters stay as they are. The pager is redrawn by the showState call inside load().
    m_query.page = page;
    load();
}

void HistoryPanel::resetFilters()
{
    // A default HistoryQuery, which also resets sort, page size and page along with the filters.
    m_query = HistoryQuery{};
    showQuery();
    load();
}

void HistoryPanel::load()
{
    // The account is read now and its tag travels with the request, so the answer can be checked
    // against whichever account is current when it arrives.
    const AccountTag account = AccountScope::use(m_ctx).account();
    // Each call takes a new serial, and an answer is shown only if no newer load has started
    // since. E.g. with loads 7 and 8 both in flight, 7's answer arrives after 8 began and is
    // dropped.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    // With no account there is nothing to fetch: the loading flag is cleared and the panel shows
    // its empty state.
    if (account.isEmpty() || account.accountId.isEmpty()) {
        qCInfo(lcHistory) << "User not authenticated";
        m_loading = false;
        showState();
        return;
    }
    showState();
    const QPointer<HistoryPanel> self(this);
    AppContext &ctx = m_ctx;
    spawn([](AppContext &c, QPointer<HistoryPanel> panel, quint64 mine, AccountTag tag, QJsonObject params) -> QCoro::Task<> {
        QCoro::Task<QJsonValue> loading = c.store<OrderStore>().loadHistoryOrders(params);
        const QJsonValue answer = co_await std::move(loading);
        // Only the newest query's answer is shown, and only for the account it was asked for.
        if (!panel || mine != panel->m_loadSerial)
            co_return;
        if (!AccountScope::use(c).isCurrent(tag)) {
            qCInfo(lcHistory).noquote() << "History answer for another account dropped";
            co_return;
        }
        const ClosedPositionsPage page = readClosedPositionsPage(answer.toObject());
        // Each row's prices at its own symbol's digits.
        QList<ClosedPosition> rows = page.rows;
        for (ClosedPosition &row : rows)
            row.symbol = c.store<SymbolsStore>().withDigits(row.symbol);
        // Rows, pagination and the loading flag are all set before showState, which reads all
        // three.
        panel->m_model->setRows(rows);
        panel->m_pagination = {page.page, page.pageSize, page.totalItems, page.totalPages};
        panel->m_loading = false;
        panel->showState();
    }(ctx, self, serial, account, m_query.params(idForRequest(account.accountId))),
          [&ctx, self, serial](const std::exception &e) {
              qCWarning(lcHistory).noquote() << "Error loading history:" << e.what();
              // A failure of a superseded load, or of one whose panel is gone, is only logged: no
              // toast, and the rows on screen stay.
              if (!self || serial != self->m_loadSerial)
                  return;
              ctx.notifications().toastError(tr("Failed to load history"), tr("Error"), 3000);
              // A failing current load empties the table rather than leaving rows from an earlier
              // query under the new filters.
              self->m_model->setRows({});
              self->m_loading = false;
              self->showState();
          });
}

void HistoryPanel::clearForAccountChange()
{
    // Another account's trades, page and filters mean nothing here: start over on page 1.
    ++m_loadSerial; // an answer still on its way for the old account is dropped
    // Cancels any pending delayed reload; a timer id of 0 marks that none is pending.
    m_ctx.scheduler().cancel(m_refreshTimer);
    m_refreshTimer = 0;
    m_model->setRows({});
    m_pagination = HistoryPagination{};
    m_query = HistoryQuery{};
    m_loading = false;
    // Redraws the widgets and chips for the default query before the state.
    showQuery();
    showState();
}

void HistoryPanel::refreshSoon()
{
    // A close is announced by the panel and again by the stream: one reload for both.
    m_ctx.scheduler().cancel(m_refreshTimer);
    // Each call restarts the kRefreshDelayMs wait, so a burst of triggers gives one load after the
    // last of them. The id is cleared before loading so a later cancel doesn't target a finished
    // timer.
    m_refreshTimer = m_ctx.scheduler().singleShot(kRefreshDelayMs, this, [this] {
        m_refreshTimer = 0;
        load();
    });
}

void HistoryPanel::showQuery()
{
    m_showing = true;
    const auto &symbols = m_ctx.store<SymbolsStore>().tradeableSymbols();
    // The symbol combo is rebuilt only when its entry count differs from the store's symbols plus
    // the "All Symbols" entry, so repeated calls keep the existing items.
    if (m_symbol->count() != symbols.size() + 1) {
        m_symbol->clear();
        m_symbol->addItem(tr("All Symbols"), 0);
        for (const TradeableSymbol &s : symbols)
            m_symbol->addItem(s.code + QStringLiteral(" - ") + s.name, s.id);
    }
    const int symbolIndex = m_query.symbolId ? m_symbol->findData(*m_query.symbolId) : 0;
    // An id that isn't in the combo makes findData return -1, and max turns that into 0, "All
    // Symbols". The same clamp picks the first entry below for an unknown sort key or page size.
    m_symbol->setCurrentIndex(std::max(0, symbolIndex));
    m_from->setDate(m_query.fromDate.value_or(kNoDate));
    m_to->setDate(m_query.toDate.value_or(kNoDate));
    m_sortBy->setCurrentIndex(std::max(0, m_sortBy->findData(m_query.sortBy)));
    const bool ascending = m_query.sortOrder == QLatin1String("asc");
    m_direction->setText(ascending ? QStringLiteral("↑") : QStringLiteral("↓"));
    m_direction->setToolTip(ascending ? tr("Ascending") : tr("Descending"));
    m_direction->setAccessibleName(m_direction->toolTip());
    m_perPage->setCurrentIndex(std::max(0, m_perPage->findData(m_query.pageSize)));
    m_pagerSize->setCurrentIndex(std::max(0, m_pagerSize->findData(m_query.pageSize)));

    // Chips of the active filters; removing one clears it.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto chip = [this](const QString &text, std::function<void(HistoryQuery &)> clear) {
        // The "  ✕" suffix is three characters, which chipTexts cuts off to get back the label.
        auto *b = new QPushButton(text + QStringLiteral("  ✕"), this);
        b->setObjectName(QStringLiteral("HistoryChip"));
        b->setProperty("compact", true);
        b->setAccessibleName(tr("Remove filter %1").arg(text));
        b->setStyleSheet(QStringLiteral("QPushButton#HistoryChip { border-radius: 10px; padding: 2px 10px; }"));
        // Each chip keeps its own clear function. Clicking it removes only that filter and goes
        // through setQuery, so the page returns to 1.
        connect(b, &QPushButton::clicked, this, [this, clear] {
            HistoryQuery q = m_query;
            clear(q);
            setQuery(q);
        });
        m_chips->addWidget(b);
    };
    if (m_query.symbolId) {
        const TradeableSymbol *s = m_ctx.store<SymbolsStore>().findById(*m_query.symbolId);
        // A symbol the store doesn't know shows its id instead of a code.
        chip(s ? s->code : tr("Symbol #%1").arg(*m_query.symbolId), [](HistoryQuery &q) { q.symbolId.reset(); });
    }
    if (m_query.fromDate)
        chip(tr("From: %1").arg(shortDate(*m_query.fromDate)), [](HistoryQuery &q) { q.fromDate.reset(); });
    if (m_query.toDate)
        chip(tr("To: %1").arg(shortDate(*m_query.toDate)), [](HistoryQuery &q) { q.toDate.reset(); });
    m_filterToggle->setProperty("variant", m_query.hasFilters() ? QStringLiteral("primary") : QVariant());
    // Unpolish then polish makes the style sheet read the changed "variant" property again;
    // otherwise the button keeps its old look.
    m_filterToggle->style()->unpolish(m_filterToggle);
    m_filterToggle->style()->polish(m_filterToggle);
    m_showing = false;
}

void HistoryPanel::showState()
{
    // Empty means the current page has no rows, whether or not a load is running.
    const bool empty = m_model->rowCount() == 0;
    QList<Banner> banners;
    // The loading banner appears only when nothing is on screen. A reload over existing rows keeps
    // them in view with no banner.
    if (m_loading && empty)
        banners.append({ tr("⏳ Loading History"), tr("Fetching closed positions..."), Banner::Tone::Info, {} });
    m_banners->setBanners(banners);
    m_emptyText->setText(m_loading ? tr("Loading...") : tr("No closed positions found"));
    // Index 1 of the stack is the text label and index 0 the table.
    m_stack->setCurrentIndex(empty ? 1 : 0);
    // totalItems counts every entry the filter matches, not just this page.
    m_total->setText(tr("%1 trades").arg(m_pagination.totalItems) + QLatin1Char(' '));
    showPager();
    showFooter();
}

void HistoryPanel::showPager()
{
    m_pager->setVisible(m_pagination.totalPages > 1);
    // The page buttons are rebuilt from scratch on each state change.
    while (QLayoutItem *item = m_pageButtons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_pagination.totalPages <= 1)
        return;
    const int page = m_query.page;
    const int last = m_pagination.totalPages;
    // Only the current page's button is checkable, and it is checked. Buttons whose target lies
    // outside 1..last are disabled, and setPage refuses those pages anyway.
    const auto button = [this](const QString &text, const QString &name, int target, bool enabled, bool current = false) {
        auto *b = new QPushButton(text, m_pager);
        b->setProperty("compact", true);
        b->setAccessibleName(name);
        b->setEnabled(enabled);
        b->setCheckable(current);
        b->setChecked(current);
        b->setProperty("segment", true);
        connect(b, &QPushButton::clicked, this, [this, target] { setPage(target); });
        m_pageButtons->addWidget(b);
    };
    button(QStringLiteral("«"), tr("First page"), 1, page > 1);
    button(QStringLiteral("‹"), tr("Previous page"), page - 1, page > 1);
    // Shows up to five page numbers around the current page, shifted to stay inside 1..last. E.g.
    // page 2 of 10: from = max(1, min(0, 6)) = 1, giving pages 1–5. Page 9 of 10: from = min(7, 6)
    // = 6, giving pages 6–10.
    const int from = std::max(1, std::min(page - 2, last - 4));
    for (int p = from; p <= std::min(last, from + 4); ++p)
        button(QString::number(p), tr("Page %1").arg(p), p, true, p == page);
    button(QStringLiteral("›"), tr("Next page"), page + 1, page < last);
    button(QStringLiteral("»"), tr("Last page"), last, page < last);
    // The page comes from m_query and the page size from the server's answer. E.g. page 3 at 20
    // per page with 47 entries: first is 41, and the end is min(47, 60) = 47.
    const int first = (page - 1) * m_pagination.pageSize + 1;
    m_pagerText->setText(tr("Showing %1 to %2 of %3 entries")
                             .arg(first)
                             .arg(std::min(m_pagination.totalItems, first + m_pagination.pageSize - 1))
                             .arg(m_pagination.totalItems));
}

void HistoryPanel::showFooter()
{
    // The sums come from the model's current rows, so they cover this page only.
    const HistoryTotals t = historyTotals(m_model->rows());
    using D = FigureFooter::Direction;
    // Each label here must match a key that buildFooter gave to addFigure.
    m_footer->setFigure(QStringLiteral("Total Trades:"), QString::number(m_pagination.totalItems));
    // No "Page: 1 / 0" on an empty list.
    const bool paged = m_pagination.totalPages > 0;
    m_footer->setFigureVisible(QStringLiteral("Page:"), paged);
    m_footer->setFigure(QStringLiteral("Page:"), paged ? QStringLiteral("%1 / %2").arg(m_pagination.page).arg(m_pagination.totalPages) : QString());
    // Zero is neither gain nor loss: no colour. Fees are always a cost.
    const auto sign = [](double v) { return v > 0 ? D::Up : v < 0 ? D::Down : D::Neutral; };
    m_footer->setFigure(QStringLiteral("Page Fees:"), formatMoney(t.fees), t.fees != 0 ? D::Down : D::Neutral);
    m_footer->setFigure(QStringLiteral("Page Swap:"), formatMoney(t.swap), sign(t.swap));
    // Volume carries no gain or loss direction.
    m_footer->setFigure(QStringLiteral("Page Volume:"), formatMoney(t.volume));
    m_footer->setFigure(QStringLiteral("Page P&L:"), formatMoney(t.pnl), sign(t.pnl));
}

QStringList HistoryPanel::chipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_chips->itemAt(i)->widget()))
            texts << b->text().chopped(3);
    return texts;
}

QString HistoryPanel::footerValue(const QString &label) const
{
    // Looks the figure up by its untranslated key, e.g. "Page P&L:".
    return m_footer->value(label);
}

QString HistoryPanel::totalText() const
{
    return m_total->text();
}

} // namespace qb
