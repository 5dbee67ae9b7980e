#pragma once

#include <client/app/Store.h>

#include <QList>

namespace qb {

class AppContext;

/// Store "symbolFavorites": the starred symbol ids in the order they were starred, for every
/// account and broker alike. Persisted; a window reads the saved list when it first uses it.
class FavoritesStore final : public Store
{
    Q_OBJECT
public:
    static constexpr auto id = "symbolFavorites";
    static constexpr int kVersion = 1;

    explicit FavoritesStore(AppContext &ctx);

    [[nodiscard]] const QList<int> &favoriteSymbolIds() const { return m_ids; }
    [[nodiscard]] int favoritesCount() const { return int(m_ids.size()); }
    [[nodiscard]] bool isFavorite(int symbolId) const { return m_ids.contains(symbolId); }

    void addFavorite(int symbolId);
    void removeFavorite(int symbolId);
    void toggleFavorite(int symbolId);
    void clearFavorites();

private:
    void store(QList<int> ids);

    QList<int> m_ids;
};

} // namespace qb
