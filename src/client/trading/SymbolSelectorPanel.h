#pragma once

#include <client/app/EventBus.h>
#include <client/realtime/TradeableSymbol.h>

#include <QJsonValue>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace qb {

class AppContext;
class QuoteStore;
class SymbolListView;
class SymbolsStore;

/// Quick symbol search: filters the catalog at every keystroke, keeps the first rows'
/// quotes subscribed, and puts a chosen symbol on the selected chart with the trading panel open.
class SymbolSelectorPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSubscriptionLimit = 50;
    static constexpr int kSymbolChangeDelayMs = 150;
    static constexpr int kRowPitch = 44;

    explicit SymbolSelectorPanel(AppContext &ctx, QWidget *parent = nullptr);
    ~SymbolSelectorPanel() override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const QStringList &subscribedCodes() const { return m_subscribed; }
    [[nodiscard]] int targetChartId() const { return m_chartId; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] SymbolListView *listView() const { return m_list; }
    /// The page shown: "loading", "list" or "empty".
    [[nodiscard]] QString page() const;

private:
    void load();
    void refresh();
    void selectSymbol(const TradeableSymbol &symbol);

    AppContext &m_ctx;
    QuoteStore &m_quotes;
    SymbolsStore &m_catalog;
    QLineEdit *m_search;
    QStackedWidget *m_pages;
    QWidget *m_loadingPage;
    SymbolListView *m_list;
    QLabel *m_emptyLabel;

    bool m_loading = false;
    int m_chartId = 0;
    QStringList m_subscribed;
};

} // namespace qb
