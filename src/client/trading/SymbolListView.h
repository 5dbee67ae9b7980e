#pragma once

#include "SymbolRow.h"

#include <client/realtime/TradeableSymbol.h>

#include <QListView>

namespace qb {

class AppContext;
class SymbolListModel;

/// A list of symbol rows with uniform items. Enter acts as a click on the current row; F,
/// Space or the context menu toggle its favourite when the rows carry a star.
class SymbolListView final : public QListView
{
    Q_OBJECT
public:
    SymbolListView(AppContext &ctx, SymbolRow::Layout layout, bool withFavorites, QWidget *parent = nullptr);

    [[nodiscard]] SymbolListModel &symbolModel() const { return *m_model; }
    [[nodiscard]] SymbolRow &row() const { return *m_row; }
    /// Down in `field` moves the focus into the list.
    void takeFocusFrom(QWidget *field);

Q_SIGNALS:
    void symbolClicked(const qb::TradeableSymbol &symbol);
    void favoriteToggled(const qb::TradeableSymbol &symbol);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void clickRow(const QModelIndex &index);
    void toggleRow(const QModelIndex &index);

    SymbolListModel *m_model;
    SymbolRow *m_row;
    QWidget *m_field = nullptr;
};

} // namespace qb
