#pragma once

#include <QHash>
#include <QList>
#include <QTableView>

#include <functional>

namespace qb {

/// A table whose cells in some columns are row buttons (close, modify, cancel). Qt's own
/// accessible cells only select; here those cells also offer their buttons' actions, so a
/// screen reader's press does what a click does.
class ActionTableView final : public QTableView
{
    Q_OBJECT
public:
    struct CellAction
    {
        QString name;  // the action's key; QAccessibleActionInterface::pressAction() for the main one
        QString label; // what assistive technology reads
        std::function<void(const QModelIndex &index)> run;
    };

    explicit ActionTableView(QWidget *parent = nullptr);
    /// The actions of every cell in `column`; the first should be the press.
    void setCellActions(int column, QList<CellAction> actions);
    [[nodiscard]] QList<CellAction> cellActions(int column) const { return m_actions.value(column); }

private:
    QHash<int, QList<CellAction>> m_actions;
};

} // namespace qb
