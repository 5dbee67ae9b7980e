#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QSplitter;

namespace qb {

/// A node of a split arrangement: one chart position, or children side by side ("vertical") or
/// stacked top to bottom ("horizontal", the dividing line being horizontal).
struct LayoutNode
{
    QString type; // "single" or "split"
    QList<int> chartIds; // "single": the chart position it shows
    QString direction; // "split": "horizontal" or "vertical"
    QList<LayoutNode> children;
    std::optional<double> size; // percent of the parent; 50 when missing

    [[nodiscard]] static LayoutNode single(int position, std::optional<double> size = 50);
    [[nodiscard]] static LayoutNode split(const QString &direction, QList<LayoutNode> children,
                                          std::optional<double> size = std::nullopt);
    /// The chart positions it shows, in reading order.
    [[nodiscard]] QList<int> positions() const;
    friend bool operator==(const LayoutNode &, const LayoutNode &) = default;
};

/// One of the arrangements the trade panel offers.
struct ChartLayout
{
    QString id;
    QString label; // on its button
    QString description;
    int chartCount = 1;
    LayoutNode tree;
};

/// The five arrangements, in the order of their buttons.
[[nodiscard]] const QList<ChartLayout> &chartLayouts();
[[nodiscard]] const ChartLayout *findChartLayout(const QString &id);

/// Lays chart widgets out as a layout tree, in nested splitters whose dividers the user drags.
/// The charts belong to the caller: rebuilding hands the same widgets to the new arrangement.
class DynamicLayout final : public QWidget
{
    Q_OBJECT
public:
    /// The widget for a chart position.
    using ChartProvider = std::function<QWidget *(int position)>;

    explicit DynamicLayout(QWidget *parent = nullptr);

    /// Replaces the arrangement. Widgets of the previous one that the provider does not hand out
    /// again stay hidden children of this view until their owner deletes them.
    void setTree(const LayoutNode &tree, const ChartProvider &provider);
    [[nodiscard]] const LayoutNode &tree() const { return m_tree; }
    /// The outermost splitter (none for a single chart).
    [[nodiscard]] QSplitter *rootSplitter() const;
    /// Every splitter, outermost first (depth first, in the tree's order).
    [[nodiscard]] QList<QSplitter *> splitters() const;
    /// Each splitter's shares of its length, in the order of `splitters`.
    [[nodiscard]] QList<QList<double>> shares() const;
    /// Applies shares `shares` gave; a list that does not fit the arrangement is ignored.
    void applyShares(const QList<QList<double>> &shares);

Q_SIGNALS:
    /// The user moved a divider.
    void dividerMoved();

private:
    QWidget *build(const LayoutNode &node, const ChartProvider &provider, QWidget *parent);

    LayoutNode m_tree;
    QWidget *m_root = nullptr;
};

} // namespace qb
