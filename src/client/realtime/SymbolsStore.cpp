/*
 * Keeps the current account's catalogue of tradeable symbols as a list plus a hash from code to
 * list index, filled by getTradeableSymbols from the symbols endpoint after each element passes
 * through fromJson. The account scope empties the catalogue on a change and, when one was held or
 * loading, reloads it once the new account is in place; an answer that arrives for an earlier
 * account is dropped. Symbols the server sent without usable digits are marked by
 * watchQuoteDecimals, whose QuoteStore connection in m_quoteWatch raises their digits as quotes
 * show more decimals.
 */
#include "SymbolsStore.h"

#include <client/app/JsonNumber.h>

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/Tasks.h>
#include <client/records/AccountScope.h>
#include <client/realtime/PriceFormat.h>
#include <client/realtime/QuoteStore.h>

#include <QJsonArray>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcSymbols, "qb.symbols")

namespace qb {
namespace {

} // namespace

SymbolsStore::SymbolsStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), QJsonObject { { QStringLiteral("isLoading"), false } }, nullptr)
    , m_ctx(ctx)
{
    // Each broker has its own catalogue, with its own ids: another account never trades from
    // the previous one's list.
    AccountScope::use(ctx).enrol(
        this,
        [this] {
            // A load still on its way belongs to the previous account: the new one reloads.
            m_reloadForNewAccount = m_loaded || isLoading();
            m_loaded = false;
            m_symbols.clear();
            // The quote watch reaches m_symbols through m_byCode indices, so it is dropped
            // together with both containers and no quote updates a catalogue that no longer
            // exists.
            QObject::disconnect(m_quoteWatch);
            m_byCode.clear();
            set(QStringLiteral("isLoading"), false);
            Q_EMIT symbolsChanged();
        },
        [this] {
            // This second callback runs once the new account is in place; the flag is reset first
            // so one account change starts at most one reload.
            if (!m_reloadForNewAccount)
                return;
            m_reloadForNewAccount = false;
            // The reload runs detached, so a failure only logs here and leaves the catalogue empty
            // until another load.
            spawn(getTradeableSymbols(), [](const std::exception &e) {
                qCWarning(lcSymbols).noquote() << "❌ Error reloading symbols for the new account:" << e.what();
            });
        });
}

std::optional<TradeableSymbol> SymbolsStore::fromJson(const QJsonValue &element)
{
    const QJsonObject object = element.toObject();
    const auto symbolId = jsonNumber(object.value(QLatin1String("id")));
    const QString code = object.value(QLatin1String("code")).toString();
    // Example: an id of 12.0 passes; 12.5 fails the trunc test, 0 or -3 fail the lower bound, 3e9
    // exceeds int, and a missing id or an empty code is rejected too.
    if (!symbolId || code.isEmpty() || *symbolId != std::trunc(*symbolId) || *symbolId < 1
        || *symbolId > std::numeric_limits<int>::max())
        return std::nullopt;
    TradeableSymbol symbol;
    symbol.id = int(*symbolId);
    symbol.code = code;
    symbol.name = object.value(QLatin1String("displayName")).toString();
    symbol.description = object.value(QLatin1String("description")).toString();
    // Missing or non-numeric volume and tick fields become 0 instead of rejecting the symbol.
    symbol.volumeMin = jsonNumber(object.value(QLatin1String("volumeMin"))).value_or(0);
    symbol.volumeMax = jsonNumber(object.value(QLatin1String("volumeMax"))).value_or(0);
    symbol.tickSize = jsonNumber(object.value(QLatin1String("tickSize"))).value_or(0);
    // Digits are kept only in 0..10; a value such as 12 or -1 leaves the default from
    // TradeableSymbol.
    if (const auto digits = jsonNumber(object.value(QLatin1String("digits"))); digits && *digits >= 0 && *digits <= 10)
        symbol.digits = int(*digits);
    return symbol;
}

QCoro::Task<QJsonValue> SymbolsStore::getTradeableSymbols(QJsonObject params)
{
    set(QStringLiteral("isLoading"), true);
    // Taken before the await, so the check after it compares the account the request was made for
    // with the one current when the answer lands.
    const AccountTag asked = AccountScope::use(m_ctx).account();
    QJsonValue answer;
    try {
        ApiCall call;
        call.method = &endpoint("symbols", "getSymbols");
        call.params = std::move(params);
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        answer = co_await std::move(request);
    } catch (const RequestError &e) {
        set(QStringLiteral("isLoading"), false);
        // Both catch paths reset isLoading before rethrowing, otherwise the flag would stay true
        // after a failed call; status and body of the request error are carried over.
        throw RequestError(QStringLiteral("Failed to load symbols: ") + e.message(), e.status(), e.body());
    } catch (const std::exception &e) {
        set(QStringLiteral("isLoading"), false);
        throw RequestError(QStringLiteral("Failed to load symbols: ") + QString::fromUtf8(e.what()));
    }

    // isLoading is left alone here: the scope's clear already set it false, and the new account's
    // reload may since have set it true.
    if (!asked.isEmpty() && !AccountScope::use(m_ctx).isCurrent(asked)) {
        qCInfo(lcSymbols).noquote() << "Symbols answer for another account dropped";
        co_return answer;
    }
    // The answer is {data, meta}; a bare list is taken as the data itself.
    const QJsonValue data = answer.isArray() ? answer : answer.toObject().value(QLatin1String("data"));
    if (!data.isArray()) {
        set(QStringLiteral("isLoading"), false);
        throw RequestError(QStringLiteral("Failed to load symbols: Invalid response format"));
    }
    QList<TradeableSymbol> symbols;
    QHash<QString, qsizetype> byCode;
    int skipped = 0;
    for (const QJsonValue &element : data.toArray()) {
        auto symbol = fromJson(element);
        if (!symbol) {
            ++skipped;
            continue;
        }
        // The index is the position the symbol is about to take; a repeated code overwrites the
        // earlier entry, so findByCode returns the last such symbol while findById returns the
        // first with its id.
        byCode.insert(symbol->code, symbols.size());
        symbols.append(std::move(*symbol));
    }
    if (skipped > 0)
        qCWarning(lcSymbols).noquote() << "⚠️ Symbols without a usable id or code ignored:" << skipped;
    // The list and hash are replaced together only after the whole answer parsed, so a failure
    // above leaves the previous catalogue in place.
    m_symbols = std::move(symbols);
    m_byCode = std::move(byCode);
    m_loaded = true;
    // Runs after the replacement because it marks entries of the new list and reconnects for it.
    watchQuoteDecimals();
    set(QStringLiteral("isLoading"), false);
    Q_EMIT symbolsChanged();
    co_return answer;
}

const TradeableSymbol *SymbolsStore::findByCode(const QString &code) const
{
    auto it = m_byCode.constFind(code);
    // The pointer points into m_symbols and is valid only until the list is replaced or cleared.
    return it == m_byCode.constEnd() ? nullptr : &m_symbols.at(it.value());
}

const TradeableSymbol *SymbolsStore::findById(int symbolId) const
{
    // A linear scan over the list, unlike the hashed lookup by code.
    for (const TradeableSymbol &symbol : m_symbols)
        if (symbol.id == symbolId)
            return &symbol;
    return nullptr;
}

int SymbolsStore::priceDigits(const QString &code) const
{
    const TradeableSymbol *symbol = findByCode(code);
    // A code outside the catalogue gets the digits of a default SymbolRef.
    return symbol ? symbol->ref().priceDigits() : SymbolRef{}.priceDigits();
}

void SymbolsStore::watchQuoteDecimals()
{
    // Any earlier watch is dropped so a catalogue has at most one connection.
    QObject::disconnect(m_quoteWatch);
    bool unknown = false;
    for (TradeableSymbol &symbol : m_symbols)
        if (symbol.digits < 0) {
            symbol.digitsFromQuotes = true;
            unknown = true;
        }
    // When every symbol has digits from the server, no connection is made.
    if (!unknown)
        return;
    qCInfo(lcSymbols).noquote() << "Symbols without digits are written with the decimals of their quotes";
    QuoteStore &quotes = m_ctx.store<QuoteStore>();
    m_quoteWatch = connect(&quotes, &QuoteStore::quotePublished, this, [this, &quotes](const QString &code) {
        auto it = m_byCode.constFind(code);
        if (it == m_byCode.constEnd())
            return;
        TradeableSymbol &symbol = m_symbols[it.value()];
        if (!symbol.digitsFromQuotes)
            return;
        const std::optional<Quote> quote = quotes.getPrice(code);
        if (!quote)
            return;
        // The feed's own prices: the account's mark-up may add decimals of its own.
        const int decimals = std::max(decimalsOf(quote->bidLP), decimalsOf(quote->askLP));
        // Digits only grow: with digits at 3 and a quote of bid 1.23456, ask 1.2345, decimals is
        // 5, so digits becomes 5 and digitsChanged is emitted; a later quote with 4 decimals
        // changes nothing.
        if (decimals <= symbol.digits)
            return;
        symbol.digits = decimals;
        Q_EMIT digitsChanged(code);
    });
}

int SymbolsStore::symbolIdForCode(const QString &code) const
{
    const TradeableSymbol *symbol = findByCode(code);
    // Codes the catalogue lacks map to kFallbackSymbolId.
    return symbol ? symbol->id : kFallbackSymbolId;
}

} // namespace qb
