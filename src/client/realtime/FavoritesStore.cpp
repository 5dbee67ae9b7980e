/*
 * Keeps the starred symbol ids in memory and mirrors every change into the persisted store. The
 * constructor seeds the defaults, reads the saved list through readIds and logs how many entries
 * it dropped. Each mutation builds a new list, and store replaces m_ids and patches the whole
 * saved record, version included. An add of an existing id or a remove of an absent one returns
 * early, so nothing is written.
 */
#include "FavoritesStore.h"

#include <client/app/AppContext.h>

#include <QJsonArray>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcFavorites, "qb.favorites")

namespace qb {
namespace {

const QString kIds = QStringLiteral("favoriteSymbolIds");

/// Whole positive ids, first occurrence kept; anything else in a damaged saved state is dropped.
QList<int> readIds(const QJsonValue &value, int *dropped)
{
    QList<int> ids;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        // Example: [3, 3.5, "7", 0, 3] keeps [3] and counts four drops: a fraction, text, a value
        // below 1 and a repeat.
        const double d = element.toDouble(-1);
        if (!element.isDouble() || d != std::trunc(d) || d < 1 || d > std::numeric_limits<int>::max()
            || ids.contains(int(d))) {
            ++*dropped;
            continue;
        }
        ids.append(int(d));
    }
    // A saved value that exists but is not an array counts as one drop; a missing key is a fresh
    // state, not damage.
    if (!value.isArray() && !value.isUndefined())
        ++*dropped;
    return ids;
}

} // namespace

FavoritesStore::FavoritesStore(AppContext &ctx)
    : Store(QString::fromLatin1(id), QJsonObject { { QStringLiteral("version"), kVersion }, { kIds, QJsonArray {} } },
        ctx.storage())
{
    int dropped = 0;
    m_ids = readIds(get(kIds), &dropped);
    if (dropped > 0)
        qCWarning(lcFavorites).noquote() << "⚠️ Favoritos guardados inválidos descartados:" << dropped;
}

void FavoritesStore::store(QList<int> ids)
{
    m_ids = std::move(ids);
    QJsonArray array;
    for (int symbolId : std::as_const(m_ids))
        array.append(symbolId);
    // The version goes out with every write, together with the full id list in starring order.
    patch({ { QStringLiteral("version"), kVersion }, { kIds, array } });
}

void FavoritesStore::addFavorite(int symbolId)
{
    if (m_ids.contains(symbolId))
        return;
    QList<int> ids = m_ids;
    ids.append(symbolId);
    store(std::move(ids));
}

void FavoritesStore::removeFavorite(int symbolId)
{
    if (!m_ids.contains(symbolId))
        return;
    QList<int> ids = m_ids;
    ids.removeAll(symbolId);
    store(std::move(ids));
}

void FavoritesStore::toggleFavorite(int symbolId)
{
    if (isFavorite(symbolId))
        removeFavorite(symbolId);
    else
        addFavorite(symbolId);
}

void FavoritesStore::clearFavorites()
{
    store({});
}

} // namespace qb
