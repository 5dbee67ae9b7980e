#pragma once

#include <client/app/EventBus.h>
#include <client/app/Scheduler.h>
#include <client/realtime/TradeableSymbol.h>

#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

class QLineEdit;
class QStackedWidget;

namespace qb {

class AppContext;
class FavoritesStore;
class QuoteStore;
class SymbolListView;

/// The symbol book: the catalog with favourites on top, searchable, with live figures. Quotes
/// are subscribed only for the rows near the visible part of the list.
class SymbolBookPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowPitch = 60;
    static constexpr int kRowHeight = 45;
    static constexpr int kVisibleRows = 10;
    static constexpr int kMarginRows = 10;
    static constexpr int kSubscriptionCap = 30;
    static constexpr int kSearchDelayMs = 300;

    explicit SymbolBookPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~SymbolBookPanel() override;

    /// List positions [first, last) whose quotes are wanted at this scroll offset.
    [[nodiscard]] static std::pair<int, int> subscriptionWindow(int count, int offsetPx);

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const QString &appliedSearch() const { return m_appliedSearch; }
    /// The codes this panel has subscribed, in list order.
    [[nodiscard]] const QStringList &subscribedCodes() const { return m_wanted; }
    [[nodiscard]] int targetChartId() const { return m_chartId; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] SymbolListView *listView() const { return m_list; }
    /// The page shown: "loading", "list" or "empty".
    [[nodiscard]] QString page() const;

private:
    void load();
    void finishLoading(bool ok, const QString &error);
    void onTyped(const QString &text);
    void applySearch();
    /// Rebuilds the shown list; `toTop` for a change of favourites or search.
    void rebuild(bool toTop);
    void updateSubscriptions();
    void toggleFavorite(const TradeableSymbol &symbol);
    void selectSymbol(const TradeableSymbol &symbol);

    AppContext &m_ctx;
    QuoteStore &m_quotes;
    FavoritesStore &m_favorites;
    QLineEdit *m_search;
    QStackedWidget *m_pages;
    SymbolListView *m_list;
    QWidget *m_loadingPage;
    QWidget *m_emptyPage;

    QList<TradeableSymbol> m_symbols;
    bool m_loading = true;
    QString m_typedSearch;
    QString m_appliedSearch;
    int m_chartId = 0;
    QStringList m_wanted;
    Scheduler::TimerId m_searchTimer = 0;
};

} // namespace qb
