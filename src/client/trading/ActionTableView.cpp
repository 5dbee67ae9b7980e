/*
 * Gives ActionTableView its own accessibility tree. The constructor installs, once per process, a
 * factory that wraps each view in TableAccessible. TableAccessible exposes a grid of
 * (rows+1)×(columns+1) children numbered row*(columns+1)+column, with the corner at 0, column
 * headers in row 0 and row headers in column 0. Children are TableItem objects built on demand and
 * cached by number as registered ids. Each cell holds a persistent model index so it follows its
 * record, and structural model changes drop the cache. Cells offer the view's per-column
 * CellActions, followed by a selection toggle.
 */
#include "ActionTableView.h"

#include <QAccessibleWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

namespace qb {
namespace {

// The children are laid out as Qt's own table lays them out (a header row, then one row per
// model row, each led by its row header), so the view's focus and selection events, which
// name children by that layout, reach the right cell.
class TableItem final : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    enum Kind { Corner, ColumnHeader, RowHeader, Cell };

    // row and column are model coordinates, one less than the grid position, so a header gets -1
    // on the axis it does not use. Example: grid row 0, column 3 becomes ColumnHeader with section
    // 2. Only cells hold a model index.
    TableItem(ActionTableView *view, Kind kind, int row, int column)
        : m_view(view)
        , m_kind(kind)
        , m_section(kind == RowHeader ? row : column)
    {
        if (kind == Cell)
            m_index = view->model()->index(row, column, view->rootIndex());
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int section() const { return m_section; }
    [[nodiscard]] const QPersistentModelIndex &index() const { return m_index; }

    // Fails once the view is destroyed (the QPointer nulls), once it has no model, or once a
    // cell's persistent index has gone invalid because its row or column was removed.
    bool isValid() const override { return m_view && m_view->model() && (m_kind != Cell || m_index.isValid()); }
    // Items are not QObjects; they are found through the ids that TableAccessible registers for
    // them.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    // Cells give a Name from AccessibleTextRole, falling back to DisplayRole, and a Description
    // from AccessibleDescriptionRole. Headers give only a Name with the same fallback, read from
    // headerData. The corner gives no text.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (m_kind == Cell) {
            if (t == QAccessible::Name) {
                const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
                return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
            }
            if (t == QAccessible::Description)
                return m_index.data(Qt::AccessibleDescriptionRole).toString();
            return {};
        }
        if (m_kind == Corner || t != QAccessible::Name)
            return {};
        const Qt::Orientation o = m_kind == ColumnHeader ? Qt::Horizontal : Qt::Vertical;
        const QString spoken = m_view->model()->headerData(m_section, o, Qt::AccessibleTextRole).toString();
        return spoken.isEmpty() ? m_view->model()->headerData(m_section, o, Qt::DisplayRole).toString() : spoken;
    }

    // Returns screen coordinates. A cell's visualRect is in viewport coordinates and is shifted by
    // the viewport's global origin. A header section spans its viewport position along the header
    // and the header's full thickness across it. The corner has no area.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        switch (m_kind) {
        case Cell: {
            const QRect r = m_view->visualRect(m_index);
            return r.translated(m_view->viewport()->mapToGlobal(QPoint(0, 0)));
        }
        case ColumnHeader: {
            const QHeaderView *h = m_view->horizontalHeader();
            return QRect(h->sectionViewportPosition(m_section), 0, h->sectionSize(m_section), h->height())
                .translated(h->mapToGlobal(QPoint(0, 0)));
        }
        case RowHeader: {
            const QHeaderView *h = m_view->verticalHeader();
            return QRect(0, h->sectionViewportPosition(m_section), h->width(), h->sectionSize(m_section))
                .translated(h->mapToGlobal(QPoint(0, 0)));
        }
        case Corner: break;
        }
        return {};
    }

    // The corner has no table role of its own, so it is reported as a plain Pane.
    QAccessible::Role role() const override
    {
        switch (m_kind) {
        case Cell: return QAccessible::Cell;
        case ColumnHeader: return QAccessible::ColumnHeader;
        case RowHeader: return QAccessible::RowHeader;
        case Corner: break;
        }
        return QAccessible::Pane;
    }

    // Headers report only whether they are invisible, and the corner always is. A cell is
    // invisible when its visualRect is empty, offscreen when that rect misses the viewport, and
    // disabled when it cannot be pressed.
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        if (m_kind != Cell) {
            const QHeaderView *h = m_kind == RowHeader ? m_view->verticalHeader() : m_view->horizontalHeader();
            st.invisible = m_kind == Corner || h->isHidden();
            return st;
        }
        const QRect r = m_view->visualRect(m_index);
        st.invisible = r.isEmpty();
        st.offscreen = !m_view->viewport()->rect().intersects(r);
        st.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
        st.selected = isSelected();
        st.focusable = true;
        st.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        st.disabled = !pressable();
        if (m_view->selectionMode() == QAbstractItemView::MultiSelection || m_view->selectionMode() == QAbstractItemView::ExtendedSelection)
            st.multiSelectable = true;
        return st;
    }

    // Only cells offer the table-cell and action interfaces; headers and the corner answer
    // nothing.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (m_kind != Cell)
            return nullptr;
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Table cell
    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    // Column headers sit in grid row 0, so model column 2 maps to child 3.
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        QAccessibleInterface *t = parent();
        return t ? QList<QAccessibleInterface *> { t->child(m_index.column() + 1) } : QList<QAccessibleInterface *> {};
    }
    // Row headers lead each grid row. With 4 model columns, the grid is 5 wide, so model row 1
    // maps to child (1+1)*5 = 10.
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        QAccessibleInterface *t = parent();
        const int columns = m_view->model()->columnCount(m_view->rootIndex()) + 1;
        return t ? QList<QAccessibleInterface *> { t->child((m_index.row() + 1) * columns) } : QList<QAccessibleInterface *> {};
    }
    int columnIndex() const override { return isValid() ? m_index.column() : -1; }
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Actions: the row buttons' own, then Qt's selection toggle.
    QStringList actionNames() const override
    {
        QStringList names;
        if (isValid())
            for (const auto &a : m_view->cellActions(m_index.column()))
                names << a.name;
        names << toggleAction();
        return names;
    }
    // A name that matches no column action falls back to Qt's default wording for standard action
    // names.
    QString localizedActionName(const QString &name) const override
    {
        if (isValid())
            for (const auto &a : m_view->cellActions(m_index.column()))
                if (a.name == name)
                    return a.label;
        return QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString &name) const override { return localizedActionName(name); }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The first column action whose name matches decides the outcome: if the cell cannot be
    // pressed or the action has no run, nothing happens and the toggle is not tried. A name
    // matching no column action falls through to the toggle check.
    void doAction(const QString &name) override
    {
        if (!isValid())
            return;
        for (const auto &a : m_view->cellActions(m_index.column())) {
            if (a.name != name)
                continue;
            if (!pressable() || !a.run)
                return;
            // The action may change the model and with it this interface: nothing of it is
            // used once the action runs.
            const auto run = a.run;
            const QModelIndex index = m_index;
            run(index);
            return;
        }
        if (name == toggleAction())
            toggleSelection();
    }

private:
    // Both the view and the item must be enabled; this value also feeds the disabled flag in
    // state().
    [[nodiscard]] bool pressable() const
    {
        return m_view->isEnabled() && m_index.flags().testFlag(Qt::ItemIsEnabled);
    }

    // Follows the view's selection behaviour, so under SelectRows the whole row flips. A selected
    // cell is deselected; otherwise it is selected, and SingleSelection clears everything else
    // first.
    void toggleSelection()
    {
        QItemSelectionModel *selection = m_view->selectionModel();
        if (!selection || m_view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        QItemSelectionModel::SelectionFlags span = QItemSelectionModel::NoUpdate;
        if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
            span = QItemSelectionModel::Rows;
        else if (m_view->selectionBehavior() == QAbstractItemView::SelectColumns)
            span = QItemSelectionModel::Columns;
        if (isSelected()) {
            selection->select(m_index, QItemSelectionModel::Deselect | span);
            return;
        }
        const bool single = m_view->selectionMode() == QAbstractItemView::SingleSelection;
        selection->select(m_index, (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) | span);
    }

    // Held weakly, so an item that outlives its view reports invalid instead of dangling.
    QPointer<ActionTableView> m_view;
    Kind m_kind;
    int m_section;
    QPersistentModelIndex m_index;
};

class TableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableAccessible(ActionTableView *view)
        : QAccessibleWidget(view, QAccessible::Table)
    {
    }
    // Deletes every cached child interface, so no registered item outlives its table.
    ~TableAccessible() override { clearChildren(); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Example: 3 model rows and 4 columns give (3+1)*(4+1) = 20 children.
    int childCount() const override
    {
        const QAbstractItemModel *m = model();
        return m ? (rowCount() + 1) * (columnCount() + 1) : 0;
    }

    // Decodes a child number into a grid position. With 4 model columns, each grid row is 5 wide,
    // so child 12 is grid row 2, column 2: the Cell for model row 1, column 1. Children 0 to 4 are
    // the corner and the column headers.
    QAccessibleInterface *child(int logical) const override
    {
        if (!model() || logical < 0 || logical >= childCount())
            return nullptr;
        const int columns = columnCount() + 1;
        const int row = logical / columns;
        const int column = logical % columns;
        const TableItem::Kind kind = column == 0 ? (row == 0 ? TableItem::Corner : TableItem::RowHeader)
                                                 : (row == 0 ? TableItem::ColumnHeader : TableItem::Cell);
        // Headers are reused as cached. A cached cell is reused only while its index still points
        // into the same model at this grid position; otherwise it is deleted and rebuilt below.
        if (const auto it = m_children.constFind(logical); it != m_children.cend()) {
            auto *item = static_cast<TableItem *>(QAccessible::accessibleInterface(it.value()));
            // A cell follows its record when rows move; the one now here is another.
            if (item && (kind != TableItem::Cell
                    || (item->index().isValid() && item->index().model() == model() && item->index().row() == row - 1
                        && item->index().column() == column - 1)))
                return item;
            QAccessible::deleteAccessibleInterface(it.value());
            m_children.erase(it);
        }
        // Qt's registry owns the new item; the table keeps only its id, keyed by child number.
        auto *item = new TableItem(view(), kind, row - 1, column - 1);
        m_children.insert(logical, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    // The inverse of child(): for the same model and layout, it yields the number under which
    // child() built the item. Items that are invalid or belong to another table answer -1.
    int indexOfChild(const QAccessibleInterface *iface) const override
    {
        const auto *item = dynamic_cast<const TableItem *>(iface);
        if (!item || !item->isValid() || item->parent() != this)
            return -1;
        const int columns = columnCount() + 1;
        switch (item->kind()) {
        case TableItem::Corner: return 0;
        case TableItem::ColumnHeader: return item->section() + 1;
        case TableItem::RowHeader: return (item->section() + 1) * columns;
        case TableItem::Cell: return (item->index().row() + 1) * columns + item->index().column() + 1;
        }
        return -1;
    }

    // A point in the viewport maps to the cell under it, or nothing between cells. A point in the
    // visible horizontal header maps to that column's header. Points on the vertical header or the
    // corner find nothing.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!model())
            return nullptr;
        const QPoint global(x, y);
        const QPoint inViewport = view()->viewport()->mapFromGlobal(global);
        if (view()->viewport()->rect().contains(inViewport)) {
            const QModelIndex index = view()->indexAt(inViewport);
            return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
        }
        const QHeaderView *header = view()->horizontalHeader();
        const QPoint inHeader = header->mapFromGlobal(global);
        if (header->isVisible() && header->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            return column >= 0 ? child(column + 1) : nullptr;
        }
        return nullptr;
    }

    // A focused child exists only while the view itself has focus and has a valid current index.
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // Table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    // Converts model coordinates to a child number, so cells come from the same cache as child();
    // out-of-range coordinates give nullptr.
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &index : selectedIndexes())
            cells << cellAt(index.row(), index.column());
        return cells;
    }
    // Reads headerData with its default display role, not the accessible-text role that header
    // items speak.
    QString columnDescription(int column) const override
    {
        return model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int row) const override { return model() ? model()->headerData(row, Qt::Vertical).toString() : QString(); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return model() ? model()->columnCount(view()->rootIndex()) : 0; }
    int rowCount() const override { return model() ? model()->rowCount(view()->rootIndex()) : 0; }
    // selectedColumns(0) returns only columns whose every row is selected, so a partly selected
    // column is not counted.
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (QItemSelectionModel *s = view()->selectionModel())
            for (const QModelIndex &index : s->selectedColumns(0))
                columns << index.column();
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (QItemSelectionModel *s = view()->selectionModel())
            for (const QModelIndex &index : s->selectedRows(0))
                rows << index.row();
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        QItemSelectionModel *s = view()->selectionModel();
        return s && s->isColumnSelected(column, view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        QItemSelectionModel *s = view()->selectionModel();
        return s && s->isRowSelected(row, view()->rootIndex());
    }
    bool selectRow(int row) override { return select(row, QItemSelectionModel::Rows, true); }
    bool selectColumn(int column) override { return select(column, QItemSelectionModel::Columns, true); }
    bool unselectRow(int row) override { return select(row, QItemSelectionModel::Rows, false); }
    bool unselectColumn(int column) override { return select(column, QItemSelectionModel::Columns, false); }

    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Cells keep their records through data changes; anything that moves rows or
        // columns renumbers the children.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            clearChildren();
    }

private:
    [[nodiscard]] ActionTableView *view() const { return static_cast<ActionTableView *>(widget()); }
    [[nodiscard]] QAbstractItemModel *model() const { return view() ? view()->model() : nullptr; }
    [[nodiscard]] QModelIndexList selectedIndexes() const
    {
        QItemSelectionModel *s = view()->selectionModel();
        return s ? s->selectedIndexes() : QModelIndexList {};
    }

    // Serves selectRow, selectColumn and their unselect forms. It addresses the line's first cell
    // with the Rows or Columns flag, so the whole row or column changes. It refuses, returning
    // false, when there is no selection model or model, under NoSelection, or when the line is out
    // of range.
    bool select(int at, QItemSelectionModel::SelectionFlag span, bool on)
    {
        QItemSelectionModel *s = view()->selectionModel();
        if (!s || !model() || view()->selectionMode() == QAbstractItemView::NoSelection)
            return false;
        const QModelIndex index = span == QItemSelectionModel::Rows ? model()->index(at, 0, view()->rootIndex())
                                                                     : model()->index(0, at, view()->rootIndex());
        if (!index.isValid())
            return false;
        QItemSelectionModel::SelectionFlags flags = span;
        if (!on)
            flags |= QItemSelectionModel::Deselect;
        else if (view()->selectionMode() == QAbstractItemView::SingleSelection)
            flags |= QItemSelectionModel::ClearAndSelect;
        else
            flags |= QItemSelectionModel::Select;
        s->select(index, flags);
        return true;
    }

    // Deleting through the registry also frees each item; later child() calls rebuild them on
    // demand.
    void clearChildren()
    {
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
        m_children.clear();
    }

    // Mutable because the const child() fills the cache.
    mutable QHash<int, QAccessible::Id> m_children;
};

// Other objects get nullptr, so Qt falls back to its other factories for them.
QAccessibleInterface *actionTableFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<ActionTableView *>(object))
        return new TableAccessible(view);
    return nullptr;
}

} // namespace

// The function-local static runs installFactory only once per process, however many views are
// built, and C++ makes that initialisation thread-safe.
ActionTableView::ActionTableView(QWidget *parent)
    : QTableView(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(actionTableFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Cells look their column's actions up through cellActions at every call, so actions set here are
// used without rebuilding any accessible children.
void ActionTableView::setCellActions(int column, QList<CellAction> actions)
{
    m_actions.insert(column, std::move(actions));
}

} // namespace qb
