#pragma once

#include "TradeableSymbol.h"

#include <client/app/Store.h>

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qb {

class AppContext;

/// Store "symbols": the catalog of symbols the logged-in account may trade, in memory only.
class SymbolsStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "symbols";
    /// The id used for a code the catalog does not know.
    static constexpr int kFallbackSymbolId = 1;

    explicit SymbolsStore(AppContext &ctx);

    [[nodiscard]] const QList<TradeableSymbol> &tradeableSymbols() const { return m_symbols; }
    [[nodiscard]] bool isLoading() const { return get(QStringLiteral("isLoading")).toBool(); }

    /// GET /md/symbols; the catalog becomes the answer's `data` list. On failure the list
    /// keeps its content and the error raised names the cause.
    QCoro::Task<QJsonValue> getTradeableSymbols(QJsonObject params = {});

    /// Null when the catalog has no such code (codes match exactly).
    [[nodiscard]] const TradeableSymbol *findByCode(const QString &code) const;
    [[nodiscard]] const TradeableSymbol *findById(int symbolId) const;
    /// Decimals prices of `code` are written with: the catalogue's digits, else as many as its
    /// quotes have carried, else 5.
    [[nodiscard]] int priceDigits(const QString &code) const;
    /// `symbol` with the digits its prices are written with.
    [[nodiscard]] SymbolRef withDigits(SymbolRef symbol) const
    {
        symbol.digits = priceDigits(symbol.code);
        return symbol;
    }
    /// The catalog id of `code`, or 1 when the catalog does not have it.
    [[nodiscard]] int symbolIdForCode(const QString &code) const;

    /// One element of the server's answer as the catalog keeps it; nothing without a usable id and code.
    [[nodiscard]] static std::optional<TradeableSymbol> fromJson(const QJsonValue &element);

Q_SIGNALS:
    void symbolsChanged();
    /// A symbol without digits from the server showed a quote with more decimals than before.
    void digitsChanged(const QString &code);

private:
    /// Digits of symbols the server sent none for follow the decimals of their quotes.
    void watchQuoteDecimals();

    AppContext &m_ctx;
    QMetaObject::Connection m_quoteWatch;
    QList<TradeableSymbol> m_symbols;
    QHash<QString, qsizetype> m_byCode;
    bool m_loaded = false;
    bool m_reloadForNewAccount = false;
};

} // namespace qb
