/*
 * Wraps a QListView around a model and a SymbolRow delegate that it creates and parents to itself.
 * The delegate's click and star signals, Enter, F and Space, and a context menu all end in
 * clickRow or toggleRow, which resolve the row through symbolAt, so an index outside the list
 * emits nothing. Every favourite path also checks that the layout shows a star. An event filter
 * installed on a chosen field moves the focus into the list on Down.
 */
#include "SymbolListView.h"

#include "SymbolListModel.h"

#include <client/app/AppContext.h>
#include <client/realtime/FavoritesStore.h>
#include <client/realtime/QuoteStore.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

namespace qb {

SymbolListView::SymbolListView(AppContext &ctx, SymbolRow::Layout layout, bool withFavorites, QWidget *parent)
    : QListView(parent)
    , m_model(
          new SymbolListModel(ctx.store<QuoteStore>(), withFavorites ? &ctx.store<FavoritesStore>() : nullptr, this))
    , m_row(new SymbolRow(ctx, std::move(layout), this))
{
    setModel(m_model);
    setItemDelegate(m_row);
    // Valid because sizeHint returns the same pitch for every row.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // One arrow step scrolls a third of the pitch: 20 px for a 60 px pitch.
    verticalScrollBar()->setSingleStep(m_row->layout().pitch / 3);
    setProperty("symbolList", true);

    connect(m_row, &SymbolRow::clicked, this, &SymbolListView::clickRow);
    connect(m_row, &SymbolRow::toggleFavorite, this, &SymbolListView::toggleRow);
}

void SymbolListView::clickRow(const QModelIndex &index)
{
    if (const TradeableSymbol *symbol = m_model->symbolAt(index.row()))
        Q_EMIT symbolClicked(*symbol);
}

void SymbolListView::toggleRow(const QModelIndex &index)
{
    if (!m_row->layout().star)
        return;
    if (const TradeableSymbol *symbol = m_model->symbolAt(index.row()))
        Q_EMIT favoriteToggled(*symbol);
}

void SymbolListView::takeFocusFrom(QWidget *field)
{
    m_field = field;
    field->installEventFilter(this);
}

bool SymbolListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        // An existing current row is kept, so returning to the list resumes where it was.
        if (!currentIndex().isValid())
            setCurrentIndex(m_model->index(0));
        setFocus(Qt::TabFocusReason);
        // Consumed so the field does not act on the same key.
        return true;
    }
    return QListView::eventFilter(watched, event);
}

void SymbolListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Only unmodified keys are handled; Shift+F and the like go to QListView's own handling.
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            clickRow(current);
            return;
        case Qt::Key_F:
        case Qt::Key_Space:
            // Without a star, F and Space fall through to QListView.
            if (m_row->layout().star) {
                toggleRow(current);
                return;
            }
            break;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void SymbolListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A keyboard-invoked menu uses the current row and opens at its centre.
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid() || !m_row->layout().star)
        return;
    setCurrentIndex(index);
    QMenu menu(this);
    const bool favorite = index.data(SymbolListModel::FavoriteRole).toBool();
    QAction *toggle = menu.addAction(SymbolRow::starToolTip(favorite));
    QAction *open = menu.addAction(tr("Show on chart"));
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    QAction *chosen = menu.exec(at);
    const QPersistentModelIndex still(index);
    if (chosen == toggle)
        toggleRow(still);
    else if (chosen == open)
        clickRow(still);
}

} // namespace qb
