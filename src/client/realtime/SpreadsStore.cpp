/*
 * Keeps the current account's spread mark-ups keyed by normalized symbol. followSession reacts to
 * AuthStore changes by clearing the old map and starting loadSpreads, which fills the map and the
 * isLoading, isLoaded and error fields. The getters read the map and fall back to neutral values
 * for unknown symbols. A running counter keeps isLoading true while any overlapping load is
 * pending, and a load whose account has since changed drops its answer.
 */
#include "SpreadsStore.h"

#include <client/app/JsonNumber.h>

#include <client/api/ApiRequest.h>
#include <client/api/RequestError.h>
#include <client/app/AppContext.h>
#include <client/app/Tasks.h>
#include <client/session/AuthStore.h>

#include "AccountTag.h"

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
    // Taking the tag at construction means a session already present starts no load here; only a
    // later change does.
    m_followed = currentAccountTag(ctx);
    connect(&ctx.store<AuthStore>(), &Store::changed, this, [this](const QString &field) {
        // An empty field name triggers the check as well as a login or token change.
        if (field.isEmpty() || field == QLatin1String("loggedUser") || field == QLatin1String("token"))
            followSession();
    });
}

void SpreadsStore::followSession()
{
    const QString tag = currentAccountTag(m_ctx);
    if (tag == m_followed)
        return;
    m_followed = tag;
    // The previous account's mark-up must not price the next one, not even until its own arrive.
    if (hasSpreads() || isLoaded())
        clearSpreads();
    // No load starts when logged out or when one for this same account is already running.
    if (tag.isEmpty() || m_loadingFor == tag)
        return;
    // The load logs its own failure and keeps it in `error`.
    spawn(loadSpreads(), [](const std::exception &) {});
}

QString SpreadsStore::normalizeSymbol(const QString &symbol)
{
    QString out = symbol;
    // For example, "eur-usd" becomes "EURUSD".
    return out.remove(QLatin1Char('-')).toUpper();
}

QCoro::Task<> SpreadsStore::loadSpreads()
{
    const QString tag = currentAccountTag(m_ctx);
    // m_loadingFor and m_running are set before the first await, so followSession sees the load in
    // progress.
    m_loadingFor = tag;
    ++m_running;
    patch({ { QStringLiteral("isLoading"), true }, { QStringLiteral("error"), QJsonValue::Null } });
    try {
        ApiCall call;
        call.method = &endpoint("spreads", "getAccountSpreads");
        QCoro::Task<QJsonValue> request = apiRequest(m_ctx, std::move(call));
        const QJsonValue answer = co_await std::move(request);
        // The tag is read again after the await: if the account changed meanwhile, the answer
        // belongs to the old account and is not stored.
        if (currentAccountTag(m_ctx) != tag) {
            qCInfo(lcSpreads).noquote() << "[Spreads Store] Answer for a previous session dropped";
            if (--m_running == 0) {
                m_loadingFor.clear();
                set(QStringLiteral("isLoading"), false);
            }
            co_return;
        }
        if (!answer.isArray())
            throw RequestError(QStringLiteral(QT_TRANSLATE_NOOP("qb::ApiErrors", "Invalid response format")));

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
                // Example: a server value of 60 is stored as 0.6, both in the struct and in the
                // kept record.
                spread.spreadBalance = *percent / 100;
                spread.record.insert(kBalance, spread.spreadBalance);
            }
            spreads.insert(symbol, std::move(spread));
        }
        if (skipped > 0)
            qCWarning(lcSpreads).noquote() << "⚠️ [Spreads Store] Entradas sin símbolo ignoradas:" << skipped;
        m_spreads = std::move(spreads);
        m_loadedFor = tag;
        const bool last = --m_running == 0;
        if (last)
            m_loadingFor.clear();
        // isLoading stays true while another overlapping load is still running.
        patch({ { QStringLiteral("isLoaded"), true }, { QStringLiteral("isLoading"), !last } });
        Q_EMIT spreadsChanged();
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        const bool last = --m_running == 0;
        if (last)
            m_loadingFor.clear();
        // A failure of a session that has ended says nothing about the present one.
        if (currentAccountTag(m_ctx) == tag)
            set(QStringLiteral("error"), message.isEmpty() ? QStringLiteral("Failed to load spreads") : message);
        set(QStringLiteral("isLoading"), !last);
        qCWarning(lcSpreads).noquote() << "❌ [Spreads Store] Error cargando spreads:"
                                       << (message.isEmpty() ? QStringLiteral("Failed to load spreads") : message);
        // Rethrown so the task fails; followSession's spawn handler swallows it.
        throw;
    }
}

void SpreadsStore::clearSpreads()
{
    m_spreads.clear();
    m_loadedFor.clear();
    patch({ { QStringLiteral("isLoaded"), false }, { QStringLiteral("error"), QJsonValue::Null } });
    Q_EMIT spreadsChanged();
}

const AccountSpread *SpreadsStore::getSpreadBySymbol(const QString &symbol) const
{
    auto it = m_spreads.constFind(symbol);
    // The pointer points into the hash and is only valid until m_spreads is next replaced or
    // cleared.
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
    // Unknown symbols get an even 0.5 split, the same default a tick uses.
    return spread ? spread->spreadBalance : 0.5;
}

} // namespace qb
