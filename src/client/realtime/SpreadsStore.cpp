#include "SpreadsStore.h"

#include <client/app/JsonNumber.h>

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSpreads, "qb.spreads")

namespace qb {
namespace {

const QString kSymbol = QStringLiteral("symbol");
const QString kBalance = QStringLiteral("spread_balance");
const QString kRaw = QStringLiteral("spread_real_raw");
const QString kPoints = QStringLiteral("spread_real_points");

} // namespace

SpreadsStore::SpreadsStore(AppContext &ctx)
    : Store(QString::fromLatin1(id),
        QJsonObject { { QStringLiteral("isLoading"), false }, { QStringLiteral("isLoaded"), false },
            { QStringLiteral("error"), QJsonValue::Null } },
        nullptr)
    , m_ctx(ctx)
{
}

QString SpreadsStore::normalizeSymbol(const QString &symbol)
{
    QString out = symbol;
    return out.remove(QLatin1Char('-')).toUpper();
}

QCoro::Task<> SpreadsStore::loadSpreads()
{
    patch({ { QStringLiteral("isLoading"), true }, { QStringLiteral("error"), QJsonValue::Null } });
    try {
        ApiCall call { &endpoint("spreads", "getAccountSpreads"), {}, std::nullopt, {} };
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        if (!answer.isArray())
            throw RequestError(QStringLiteral("Invalid response format"));

        QHash<QString, AccountSpread> spreads;
        int skipped = 0;
        for (const QJsonValue &element : answer.toArray()) {
            const QJsonObject object = element.toObject();
            const QString symbol = normalizeSymbol(object.value(kSymbol).toString());
            if (symbol.isEmpty()) {
                ++skipped;
                continue;
            }
            AccountSpread spread;
            spread.symbol = symbol;
            spread.spreadRealRaw = jsonNumber(object.value(kRaw)).value_or(0);
            spread.spreadRealPoints = jsonNumber(object.value(kPoints)).value_or(0);
            spread.record = object;
            spread.record.insert(kSymbol, symbol);
            // The server sends the balance in percent.
            if (const auto percent = jsonNumber(object.value(kBalance))) {
                spread.spreadBalance = *percent / 100;
                spread.record.insert(kBalance, spread.spreadBalance);
            }
            spreads.insert(symbol, std::move(spread));
        }
        if (skipped > 0)
            qCWarning(lcSpreads).noquote() << "⚠️ [Spreads Store] Entradas sin símbolo ignoradas:" << skipped;
        m_spreads = std::move(spreads);
        patch({ { QStringLiteral("isLoaded"), true }, { QStringLiteral("isLoading"), false } });
        Q_EMIT spreadsChanged();
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        set(QStringLiteral("error"), message.isEmpty() ? QStringLiteral("Failed to load spreads") : message);
        set(QStringLiteral("isLoading"), false);
        qCWarning(lcSpreads).noquote() << "❌ [Spreads Store] Error cargando spreads:" << error();
        throw;
    }
}

void SpreadsStore::clearSpreads()
{
    m_spreads.clear();
    patch({ { QStringLiteral("isLoaded"), false }, { QStringLiteral("error"), QJsonValue::Null } });
    Q_EMIT spreadsChanged();
}

const AccountSpread *SpreadsStore::getSpreadBySymbol(const QString &symbol) const
{
    auto it = m_spreads.constFind(symbol);
    return it == m_spreads.constEnd() ? nullptr : &it.value();
}

double SpreadsStore::getTotalSpreadRaw(const QString &symbol) const
{
    const AccountSpread *spread = getSpreadBySymbol(symbol);
    return spread ? spread->spreadRealRaw : 0;
}

double SpreadsStore::getTotalSpreadPoints(const QString &symbol) const
{
    const AccountSpread *spread = getSpreadBySymbol(symbol);
    return spread ? spread->spreadRealPoints : 0;
}

double SpreadsStore::getSpreadBalance(const QString &symbol) const
{
    const AccountSpread *spread = getSpreadBySymbol(symbol);
    return spread ? spread->spreadBalance : 0.5;
}

} // namespace qb
