/*
 * Declares the history view of closed positions. HistoryModel exposes one page of ClosedPosition
 * rows as a fixed set of table columns and reads its colors through a ThemeColors callback.
 * HistoryPanel keeps the HistoryQuery and HistoryPagination it works from, and its setQuery,
 * setPage, resetFilters and load calls are the ways to change them. historyTotals sums fees, swap,
 * volume and P&L over the rows of one page.
 */
#pragma once

#include "PendingOrders.h"

#include <client/records/ClosedPosition.h>

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class QToolButton;

namespace qb {

class AppContext;
class BannerStack;
class FigureFooter;
struct ThemeColors;

/// The server's paging of the history.
struct HistoryPagination
{
    // Pages count from 1 by this default, not from 0.
    int page = 1;
    int pageSize = 50;
    int totalItems = 0;
    int totalPages = 0;
};

/// Sums over the rows of the page shown; a missing value counts as 0.
struct HistoryTotals
{
    double fees = 0;
    double swap = 0;
    double volume = 0;
    double pnl = 0;
};
[[nodiscard]] HistoryTotals historyTotals(const QList<ClosedPosition> &rows);

/// One page of closed positions.
class HistoryModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // ColumnCount stays last, so its value, 14, is the number of real columns; a new column must
    // go before it to be counted.
    enum Column { Ticket, Symbol, Type, Volume, Entry, Exit, Sl, Tp, Opened, Closed, Comment, Swap, Commission, Profit, ColumnCount };

    // Takes a function that returns ThemeColors rather than a ThemeColors value, so each call can
    // yield the colors current at that moment.
    explicit HistoryModel(std::function<ThemeColors()> colors, QObject *parent = nullptr);
    void setRows(const QList<ClosedPosition> &rows);
    // The reference points at the model's own list, so a later setRows changes what a held
    // reference sees.
    [[nodiscard]] const QList<ClosedPosition> &rows() const { return m_rows; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ClosedPosition> m_rows;
    std::function<ThemeColors()> m_colors;
};

/// The logged-in account's closed positions, filtered, sorted and paged by the server.
class HistoryPanel final : public QWidget
{
    Q_OBJECT
public:
    // The default pageSize of 50 in HistoryPagination is one of these sizes.
    static constexpr int kPageSizes[] = {10, 25, 50, 100, 200};
    // A delay in milliseconds.
    static constexpr int kRefreshDelayMs = 300;

    explicit HistoryPanel(AppContext &ctx, QWidget *parent = nullptr);

    [[nodiscard]] const HistoryQuery &query() const { return m_query; }
    [[nodiscard]] const HistoryPagination &pagination() const { return m_pagination; }
    [[nodiscard]] HistoryModel *model() const { return m_model; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QWidget *pager() const { return m_pager; }
    [[nodiscard]] QWidget *filterArea() const { return m_filters; }
    [[nodiscard]] QStringList chipTexts() const;
    [[nodiscard]] QString footerValue(const QString &label) const;
    [[nodiscard]] QString totalText() const;

    /// A filter or sort change: back to page 1, then load.
    void setQuery(const HistoryQuery &query);
    void setPage(int page);
    void resetFilters();
    void load();

private:
    void buildTopBar(QVBoxLayout *column);
    void buildFilters(QVBoxLayout *column);
    void buildPager(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    void showQuery();
    void showState();
    void showPager();
    void showFooter();
    void clearForAccountChange();
    /// Reloads shortly: a position was closed, so the history has a new row.
    void refreshSoon();

    AppContext &m_ctx;
    HistoryQuery m_query;
    HistoryPagination m_pagination;
    bool m_loading = false;
    quint64 m_loadSerial = 0;
    quint64 m_refreshTimer = 0;
    // Unlike the pointers below, these five have no nullptr default, so the constructor must set
    // them before anything reads them.
    HistoryModel *m_model;
    QTableView *m_table;
    QStackedWidget *m_stack;
    QLabel *m_emptyText;
    BannerStack *m_banners;
    // These start as nullptr.
    QPushButton *m_filterToggle = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QLabel *m_total = nullptr;
    QWidget *m_filters = nullptr;
    QComboBox *m_symbol = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_sortBy = nullptr;
    QToolButton *m_direction = nullptr;
    QComboBox *m_perPage = nullptr;
    QWidget *m_pager = nullptr;
    QHBoxLayout *m_pageButtons = nullptr;
    QComboBox *m_pagerSize = nullptr;
    QLabel *m_pagerText = nullptr;
    FigureFooter *m_footer = nullptr;
    bool m_showing = false; // the controls follow the query without asking for loads
};

} // namespace qb
