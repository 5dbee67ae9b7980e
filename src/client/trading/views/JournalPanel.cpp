/*
 * A panel that shows the trading journal in a table through JournalModel, with an entry count and
 * Copy and Clear buttons in a footer, and a placeholder text while the journal is empty. Column
 * widths are set once in the constructor from the words each column can show, except Account,
 * which fitAccounts widens as rows arrive. The panel follows the model's insert, remove and reset
 * signals to refresh the count, the buttons and the placeholder, and to keep the view at the
 * bottom only when it was already there. The button, the context menu and Ctrl+C through
 * eventFilter all go through copy.
 */
#include "JournalPanel.h"

#include "JournalModel.h"

#include <client/app/AppContext.h>
#include <client/app/NotificationService.h>
#include <client/app/ThemeStore.h>
#include <client/trading/ColumnWidths.h>
#include <client/trading/OrderTypes.h>
#include <client/trading/desk/TradingJournal.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace qb {
namespace {

// The vertical header is fixed, so every row keeps this height.
constexpr int kRowHeight = 26;
// The padding is added to the measured sample text in the figure columns.
constexpr int kCellPadding = 20; // the item's margins either side, as the theme pads cells

} // namespace

JournalPanel::JournalPanel(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_journal(TradingJournal::use(ctx))
    , m_model(new JournalModel(
          m_journal, [&ctx] { return ctx.store<ThemeStore>().currentTheme().colors; }, this))
    , m_table(new QTableView(this))
    , m_stack(new QStackedWidget(this))
    , m_emptyText(new QLabel(tr("No trading activity in this session yet"), this))
    , m_count(new QLabel(this))
    , m_copy(new QPushButton(tr("Copy"), this))
    , m_clear(new QPushButton(tr("Clear"), this))
{
    setObjectName(QStringLiteral("JournalPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    m_table->setModel(m_model);
    m_table->setAccessibleName(tr("Trading journal"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    // The lambda connected below builds the custom context menu.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setHighlightSections(false);
    // The filter lets eventFilter take Ctrl+C before the table handles it.
    m_table->installEventFilter(this);

    // Wide enough for every word a column can show, in the interface language.
    using A = JournalEntry::Action;
    using R = JournalEntry::Result;
    QStringList actions, results, sides;
    // Every action, result and side/type text is gathered so that each column fits its longest
    // translation.
    for (A a : { A::Open, A::Close, A::ChangeLevels, A::Modify, A::Cancel, A::Connection })
        actions << JournalModel::actionText(a);
    for (R r : { R::Sent, R::Done, R::Refused, R::Unknown, R::AlreadyGone, R::Dropped, R::Connecting, R::Connected,
             R::Reconnecting, R::Disconnected })
        results << JournalModel::resultText(r);
    for (Side side : { Side::Buy, Side::Sell })
        for (OrderType type : kOrderTypes)
            sides << sideAndTypeText(side, type);
    const QFontMetrics figures(JournalModel::figureFont());
    const auto header = [this](int c) { return m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); };
    // The sample text is measured in the figure font, the padding is added, and the total is
    // passed with the column's header to fittedColumnWidth.
    const auto figureWidth = [&](int c, const QString &widest) {
        return fittedColumnWidth(m_table, figures.horizontalAdvance(widest) + kCellPadding, { header(c) });
    };
    // The sample strings use the widest layout each figure column shows, for example twelve
    // characters for the time.
    m_table->setColumnWidth(JournalModel::Time, figureWidth(JournalModel::Time, QStringLiteral("00:00:00.000")));
    m_table->setColumnWidth(JournalModel::Account, fittedColumnWidth(m_table, 120, { header(JournalModel::Account) }));
    // The header is appended to the list, so the header text is fitted along with the values.
    m_table->setColumnWidth(
        JournalModel::Action, fittedColumnWidth(m_table, 70, actions << header(JournalModel::Action)));
    m_table->setColumnWidth(JournalModel::Symbol, fittedColumnWidth(m_table, 70, { header(JournalModel::Symbol) }));
    m_table->setColumnWidth(
        JournalModel::SideType, fittedColumnWidth(m_table, 90, sides << header(JournalModel::SideType)));
    m_table->setColumnWidth(JournalModel::Volume, figureWidth(JournalModel::Volume, QStringLiteral("0000.00")));
    m_table->setColumnWidth(JournalModel::Price, figureWidth(JournalModel::Price, QStringLiteral("00000.000")));
    m_table->setColumnWidth(
        JournalModel::Result, fittedColumnWidth(m_table, 80, results << header(JournalModel::Result)));
    // Reason is handed to stretchColumn instead of receiving a fixed width.
    stretchColumn(m_table, JournalModel::Reason, 220);

    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setProperty("role", "muted");
    m_emptyText->setWordWrap(true);
    // The table is page 0 and the placeholder is page 1; showState relies on this order.
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_emptyText);
    col->addWidget(m_stack, 1);

    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("FigureFooter")); // the footer look of the other trading tables
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    auto *countLabel = new QLabel(tr("Entries:"), footer);
    countLabel->setProperty("role", "muted");
    m_count->setProperty("mono", true);
    m_count->setAccessibleName(tr("Entries:"));
    row->addWidget(countLabel);
    row->addWidget(m_count);
    row->addStretch();
    // The buttons are created with the panel as parent and moved into the footer here.
    for (QPushButton *button : { m_copy, m_clear }) {
        button->setParent(footer);
        button->setProperty("compact", true);
        button->setAccessibleName(button->text());
        row->addWidget(button);
    }
    m_copy->setToolTip(tr("Copy the selected rows, or the whole journal, as tab-separated text"));
    m_clear->setToolTip(tr("Remove every entry of this session's journal"));
    col->addWidget(footer);

    connect(m_copy, &QPushButton::clicked, this, &JournalPanel::copy);
    connect(m_clear, &QPushButton::clicked, &m_journal, &TradingJournal::clear);
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // The menu deletes itself when closed, so each right-click builds a new one. The shortcut
        // on the copy action is only shown in the menu, because the key itself is handled by
        // eventFilter.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *copyAction = menu->addAction(tr("Copy"), this, &JournalPanel::copy);
        copyAction->setShortcut(QKeySequence::Copy);
        menu->addAction(tr("Clear"), &m_journal, &TradingJournal::clear);
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });

    // Like a log: new entries are followed only while the view is at the bottom, so a trader
    // reading back is not pulled away.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar *bar = m_table->verticalScrollBar();
        // Whether to follow is decided before the rows arrive; afterwards the maximum grows and
        // the view would no longer appear to be at the bottom.
        m_follow = bar->value() >= bar->maximum();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Accounts are fitted and the state is refreshed before the scroll, so the view scrolls
        // with the new layout.
        fitAccounts(first, last);
        showState();
        if (m_follow)
            m_table->scrollToBottom();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &JournalPanel::showState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &JournalPanel::showState);
    // The rows the model copied at construction raise no insert signal, so they are fitted here.
    if (m_model->rowCount() > 0)
        fitAccounts(0, m_model->rowCount() - 1);
    showState();
}

QString JournalPanel::copiedText() const
{
    QList<int> rows;
    // selectedRows returns one index per fully selected row; with no selection the list is empty,
    // and tabSeparated then copies every row.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    return m_model->tabSeparated(rows);
}

void JournalPanel::copy()
{
    // An empty journal copies nothing and shows no toast.
    if (m_model->rowCount() == 0)
        return;
    const QString text = copiedText();
    QApplication::clipboard()->setText(text);
    // The count is the number of line breaks minus the header line; three rows give four breaks,
    // so the toast reports 3. The toast is shown for 2000 ms.
    m_ctx.notifications().toastInfo(
        tr("Rows copied to the clipboard: %1").arg(text.count(QLatin1Char('\n')) - 1), tr("Copied"), 2000);
}

bool JournalPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The table's own Ctrl+C copies one cell: here it copies the rows, as the button does.
    if (watched == m_table && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting ShortcutOverride makes the key arrive here as a KeyPress instead of firing a
        // shortcut. copy runs only on the KeyPress, so one key press copies once.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            copy();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void JournalPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show scrolls to the bottom; later shows keep the reader's position.
    if (!m_shown) {
        m_shown = true;
        m_table->scrollToBottom(); // opened mid-session: the latest entries first
    }
}

void JournalPanel::showState()
{
    const int rows = m_model->rowCount();
    // Page 1 is the placeholder, shown when there are no rows.
    m_stack->setCurrentIndex(rows == 0 ? 1 : 0);
    m_count->setText(QString::number(rows));
    m_copy->setEnabled(rows > 0);
    m_clear->setEnabled(rows > 0);
}

void JournalPanel::fitAccounts(int first, int last)
{
    // Accounts are few and their tags long: the column grows to the widest one seen, never cut.
    QStringList texts;
    // The account texts of the new rows are collected, and duplicates are removed before
    // measuring.
    for (int r = first; r <= last; ++r)
        texts << m_model->text(r, JournalModel::Account);
    texts.removeDuplicates();
    const int wanted = fittedColumnWidth(m_table, m_table->columnWidth(JournalModel::Account), texts);
    // The column is only ever widened, never narrowed.
    if (wanted > m_table->columnWidth(JournalModel::Account))
        m_table->setColumnWidth(JournalModel::Account, wanted);
}

} // namespace qb
