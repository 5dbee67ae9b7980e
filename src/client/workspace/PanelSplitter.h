#pragma once

#include <QSplitter>

namespace qb {

/// A splitter whose dividers can be reached with Tab, are named for screen readers and move
/// with the arrow keys (10 px a press, 50 px with Shift), as they do by drag.
class PanelSplitter final : public QSplitter
{
    Q_OBJECT
public:
    static constexpr int kKeyStep = 10;
    static constexpr int kLargeKeyStep = 50;

    PanelSplitter(Qt::Orientation orientation, QString dividerName, QWidget *parent = nullptr);

    [[nodiscard]] const QString &dividerName() const { return m_dividerName; }

protected:
    QSplitterHandle *createHandle() override;

private:
    QString m_dividerName;
};

} // namespace qb
