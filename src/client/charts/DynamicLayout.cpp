/*
 * Describes chart arrangements as trees of single and split nodes, lists the fixed presets, and
 * builds nested QSplitters from a tree, filling each leaf with a widget from a provider. setTree
 * moves the current chart widgets out, hidden and parented to this widget, before deleting the old
 * splitters, so the provider can hand them back. shares and applyShares read and write each
 * splitter's sizes as fractions in the depth-first order of splitters(), so a saved list fits only
 * a tree of the same shape. An accessibility factory, installed once per process, makes chart
 * dividers read as splitters.
 */
#include "DynamicLayout.h"

#include <QAccessibleWidget>
#include <QSplitter>

#include <functional>
#include <QVBoxLayout>

namespace qb {
namespace {

/// A chart divider is a splitter to a screen reader, not a bare grip.
QAccessibleInterface *dividerAccessible(const QString &className, QObject *object)
{
    // Qt asks the factory about each class, and nullptr leaves the default interface in place.
    if (className != QLatin1String("QSplitterHandle") || !object || !object->isWidgetType())
        return nullptr;
    auto *handle = static_cast<QSplitterHandle *>(object);
    // Only handles of splitters named as build names them qualify.
    if (!handle->splitter() || handle->splitter()->objectName() != QLatin1String("ChartSplitter"))
        return nullptr;
    return new QAccessibleWidget(handle, QAccessible::Splitter);
}

} // namespace

LayoutNode LayoutNode::single(int position, std::optional<double> size)
{
    LayoutNode n;
    n.type = QStringLiteral("single");
    n.chartIds = {position};
    n.size = size;
    return n;
}

LayoutNode LayoutNode::split(const QString &direction, QList<LayoutNode> children, std::optional<double> size)
{
    LayoutNode n;
    n.type = QStringLiteral("split");
    n.direction = direction;
    n.children = std::move(children);
    n.size = size;
    return n;
}

QList<int> LayoutNode::positions() const
{
    // A split node concatenates its children's positions depth-first, so the grid preset gives [0,
    // 1, 2, 3].
    if (type == QLatin1String("single"))
        return chartIds;
    QList<int> all;
    for (const LayoutNode &child : children)
        all += child.positions();
    return all;
}

const QList<ChartLayout> &chartLayouts()
{
    // Built once on the first call and static, so the references and the pointers returned by
    // findChartLayout stay valid.
    static const QList<ChartLayout> layouts = [] {
        using N = LayoutNode;
        // "horizontal" stacks charts top to bottom because build turns it into a Qt::Vertical
        // splitter.
        const QString rows = QStringLiteral("horizontal"); // stacked top to bottom
        const QString columns = QStringLiteral("vertical"); // side by side
        // The names are only marked for translation here. In build, a child with no size counts as
        // 50.
        return QList<ChartLayout>{
            {QStringLiteral("single"), QStringLiteral("1"), QStringLiteral(QT_TRANSLATE_NOOP("qb::DynamicLayout", "1 gráfico")), 1, N::single(0, std::nullopt)},
            {QStringLiteral("vertical"), QStringLiteral("2V"), QStringLiteral(QT_TRANSLATE_NOOP("qb::DynamicLayout", "2 gráficos (vertical)")), 2,
             N::split(rows, {N::single(0), N::single(1)})},
            {QStringLiteral("horizontal"), QStringLiteral("2H"), QStringLiteral(QT_TRANSLATE_NOOP("qb::DynamicLayout", "2 gráficos (horizontal)")), 2,
             N::split(columns, {N::single(0), N::single(1)})},
            {QStringLiteral("three"), QStringLiteral("3"), QStringLiteral(QT_TRANSLATE_NOOP("qb::DynamicLayout", "3 gráficos")), 3,
             N::split(rows, {N::single(0), N::split(columns, {N::single(1), N::single(2)}, 50)})},
            {QStringLiteral("grid"), QStringLiteral("4"), QStringLiteral(QT_TRANSLATE_NOOP("qb::DynamicLayout", "4 gráficos (grid 2x2)")), 4,
             N::split(rows, {N::split(columns, {N::single(0), N::single(1)}, 50), N::split(columns, {N::single(2), N::single(3)}, 50)})},
        };
    }();
    return layouts;
}

const ChartLayout *findChartLayout(const QString &id)
{
    // Returns nullptr for an unknown id.
    for (const ChartLayout &layout : chartLayouts())
        if (layout.id == id)
            return &layout;
    return nullptr;
}

DynamicLayout::DynamicLayout(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DynamicLayout"));
    // A function-local static is initialised once, even across threads, so every DynamicLayout
    // shares a single install.
    static const bool installed = [] {
        QAccessible::installFactory(dividerAccessible);
        return true;
    }();
    (void)installed;
    // The column only ever holds m_root.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

QList<QSplitter *> DynamicLayout::splitters() const
{
    QList<QSplitter *> out;
    // A std::function allows the recursion. Only splitters are descended into, in pre-order, and
    // chart widgets end the walk.
    const std::function<void(QWidget *)> walk = [&](QWidget *w) {
        if (auto *splitter = qobject_cast<QSplitter *>(w)) {
            out << splitter;
            for (int i = 0; i < splitter->count(); ++i)
                walk(splitter->widget(i));
        }
    };
    walk(m_root);
    return out;
}

QList<QList<double>> DynamicLayout::shares() const
{
    QList<QList<double>> out;
    for (QSplitter *splitter : splitters()) {
        const QList<int> sizes = splitter->sizes();
        double total = 0;
        for (int size : sizes)
            total += size;
        QList<double> row;
        for (int size : sizes)
            row << (total > 0 ? size / total : 1.0 / double(sizes.size()));
        out << row;
    }
    return out;
}

void DynamicLayout::applyShares(const QList<QList<double>> &shares)
{
    const QList<QSplitter *> all = splitters();
    // Every check runs before any splitter is touched, so a mismatch changes nothing.
    if (shares.size() != all.size())
        return;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QList<double> &row = shares.at(i);
        if (row.size() != all.at(i)->count())
            return;
        for (double share : row)
            if (!(share > 0.02 && share < 0.98))
                return; // a divider pushed to an edge hides a chart
    }
    for (qsizetype i = 0; i < all.size(); ++i) {
        QList<int> sizes;
        for (double share : shares.at(i))
            sizes << int(share * 10000);
        all.at(i)->setSizes(sizes);
    }
}

QSplitter *DynamicLayout::rootSplitter() const
{
    return qobject_cast<QSplitter *>(m_root);
}

void DynamicLayout::setTree(const LayoutNode &tree, const ChartProvider &provider)
{
    // The charts leave the old splitters before those go, so they survive the rebuild.
    if (m_root) {
        layout()->removeWidget(m_root);
        // Walks the splitters only: a chart's own inner widgets are not charts.
        QList<QWidget *> charts;
        const std::function<void(QWidget *)> collect = [&](QWidget *w) {
            if (auto *splitter = qobject_cast<QSplitter *>(w)) {
                for (int i = 0; i < splitter->count(); ++i)
                    collect(splitter->widget(i));
            } else if (w != m_root) {
                charts << w;
            }
        };
        collect(m_root);
        for (QWidget *w : std::as_const(charts)) {
            w->hide();
            // Reparenting to this widget keeps the charts alive when the splitters are deleted,
            // and they stay hidden until build shows them again.
            w->setParent(this);
        }
        if (!qobject_cast<QSplitter *>(m_root)) {
            m_root->hide(); // a single chart is the root itself
            m_root->setParent(this);
        } else {
            // Deleting the root splitter also deletes its nested splitters and handles, but the
            // charts have already been moved out.
            delete m_root;
        }
    }
    m_tree = tree;
    m_root = build(tree, provider, this);
    if (m_root) {
        layout()->addWidget(m_root);
        m_root->show();
    }
}

QWidget *DynamicLayout::build(const LayoutNode &node, const ChartProvider &provider, QWidget *parent)
{
    if (node.type != QLatin1String("split")) {
        // A leaf uses its first chart id. When the provider returns nullptr, the parent splitter
        // skips that child.
        QWidget *chart = node.chartIds.isEmpty() ? nullptr : provider(node.chartIds.first());
        if (chart) {
            chart->setParent(parent);
            chart->show();
        }
        return chart;
    }
    // A "horizontal" direction becomes Qt::Vertical, which stacks its children.
    auto *splitter = new QSplitter(node.direction == QLatin1String("horizontal") ? Qt::Vertical : Qt::Horizontal, parent);
    splitter->setObjectName(QStringLiteral("ChartSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    splitter->setAccessibleName(node.direction == QLatin1String("horizontal") ? tr("Charts stacked") : tr("Charts side by side"));
    QList<int> sizes;
    for (const LayoutNode &child : node.children) {
        if (QWidget *w = build(child, provider, splitter)) {
            splitter->addWidget(w);
            // A size of 50 gives a stretch and size of 5000, so two children of 50 split the
            // length in halves.
            const int share = int(child.size.value_or(50) * 100);
            splitter->setStretchFactor(splitter->count() - 1, share);
            sizes << share;
        }
    }
    // Shares of the parent; the splitter scales them to its length.
    splitter->setSizes(sizes);
    // QSplitter never shows handle 0, so naming starts at 1.
    for (int i = 1; i < splitter->count(); ++i)
        splitter->handle(i)->setAccessibleName(tr("Chart divider"));
    // Every divider drag in any nested splitter is forwarded to dividerMoved.
    connect(splitter, &QSplitter::splitterMoved, this, &DynamicLayout::dividerMoved);
    return splitter;
}

} // namespace qb
