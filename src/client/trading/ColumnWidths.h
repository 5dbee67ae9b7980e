#pragma once

#include <QStringList>

class QTableView;
class QWidget;

namespace qb {

/// At least `wanted`, and wide enough for each of `texts` in the bold the tables' headers and
/// key cells use, with room either side: no header or word (a side, a type) is cut, whatever
/// the language makes of it.
[[nodiscard]] int fittedColumnWidth(const QWidget *table, int wanted, const QStringList &texts);

/// `column` takes the width the other columns leave, but never less than `floor`: a narrow table
/// scrolls instead of squeezing it to nothing.
void stretchColumn(QTableView *table, int column, int floor);

} // namespace qb
