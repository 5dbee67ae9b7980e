#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

namespace qb {

class AppContext;

/// Paints one symbol of a SymbolListModel: an optional star, the name in bold over the
/// description, then the bid, spread and ask columns in the monospace font. The star is
/// hit-tested here, so a star press never counts as a click on the row.
class SymbolRow final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Layout
    {
        int pitch = 60; // item height in the list
        int height = 45; // drawn height; the rest of the pitch is space between rows
        bool star = true;
        QString spreadLabel = QStringLiteral("Spread");
    };

    /// What goes where inside one item; `stacked` splits the figures over both lines when the
    /// item is too narrow for one.
    struct Geometry
    {
        QRect card;
        QRect star;
        QRect name;
        QRect description;
        QRect captions[3];
        QRect figures[3];
        bool stacked = false;
        bool captionsShown = true;
        qreal figureScale = 1.0; // below 1 when the figures only fit smaller
    };

    SymbolRow(AppContext &ctx, Layout layout, QObject *parent = nullptr);

    [[nodiscard]] const Layout &layout() const { return m_layout; }
    /// Figure columns as wide as `model` asks for (the narrowest without one).
    [[nodiscard]] Geometry geometry(
        const QRect &itemRect, const QFont &font, const QAbstractItemModel *model = nullptr) const;

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    [[nodiscard]] static QString starToolTip(bool favorite);

Q_SIGNALS:
    void toggleFavorite(const QModelIndex &index);
    void clicked(const QModelIndex &index);

private:
    AppContext &m_ctx;
    Layout m_layout;
};

} // namespace qb
