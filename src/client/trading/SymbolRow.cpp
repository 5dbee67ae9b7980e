/*
 * Paints each symbol row as a card or a flat line and handles its clicks and star tooltip.
 * geometry() is the only layout source: paint, editorEvent and helpEvent call it with the same
 * rect and font, so the star's hit area matches what is drawn. It sizes the bid, spread and ask
 * columns from the model's widest figure lengths in a monospaced font. It then either puts the
 * name and description left of three right-aligned columns or, when fewer than 72 px would remain
 * for the name, moves the figures to a second line and may shrink them. Bid and ask are coloured
 * by the sign of the last change.
 */
#include "SymbolRow.h"

#include "SymbolListModel.h"

#include <client/app/AppContext.h>
#include <client/app/ThemeStore.h>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qb {
namespace {

constexpr int kPadding = 8;
constexpr int kStarSize = 14;
constexpr int kColumnGap = 12;
// Below this width for name and description the figures move to a second line.
constexpr int kMinNameWidth = 72;

// Point-sized fonts scale directly; a pixel-sized font reports point size -1, so its pixel size is
// scaled, rounded and held at 8 or more, e.g. 13 px × 0.8 = 10.4 gives 10 px.
QFont scaled(QFont font, qreal factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(std::max(8, int(std::lround(font.pixelSize() * factor))));
    return font;
}

QFont nameFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont smallFont(const QFont &base)
{
    return scaled(base, 0.88);
}

QFont captionFont(const QFont &base)
{
    return scaled(base, 0.8);
}

/// Figures tick in place: fixed-width digits, never the proportional UI font.
QFont figureFont(const QFont &base)
{
    QFont font = scaled(base, 0.95);
    // Families are tried in order; the hint and fixed pitch ask for any monospaced font if neither
    // is installed.
    font.setFamilies({ QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono") });
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// Ten points alternate between the outer radius and an inner one at 45% of it, 36° apart, starting
// straight up, all shifted 1 px down. A 14 px box gives radii 7 and 3.15.
QPainterPath starPath(const QRectF &box)
{
    QPainterPath path;
    const QPointF centre = box.center();
    const qreal outer = box.width() / 2.0;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        const qreal angle = std::numbers::pi / 5.0 * i - std::numbers::pi / 2.0;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + 1 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

} // namespace

SymbolRow::SymbolRow(AppContext &ctx, Layout layout, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_ctx(ctx)
    , m_layout(std::move(layout))
{
}

QString SymbolRow::starToolTip(bool favorite)
{
    return favorite ? tr("Remove from favorites") : tr("Add to favorites");
}

// For a model that is not a SymbolListModel, widths fall back to 9 and 4 characters, the model's
// minimums.
SymbolRow::Geometry SymbolRow::geometry(const QRect &itemRect, const QFont &font, const QAbstractItemModel *model) const
{
    const auto *symbols = qobject_cast<const SymbolListModel *>(model);
    const int priceChars = symbols ? symbols->priceChars() : 9;
    const int spreadChars = symbols ? symbols->spreadChars() : 4;
    Geometry g;
    // A card is drawn when the pitch exceeds the height: inset 4 px at each side and centred in
    // the pitch, e.g. pitch 60 and height 45 leave 7 px above (15 / 2 in integers).
    const bool card = m_layout.pitch > m_layout.height;
    const int side = card ? 4 : 0;
    g.card = QRect(itemRect.left() + side, itemRect.top() + (m_layout.pitch - m_layout.height) / 2,
        itemRect.width() - 2 * side, m_layout.height);
    const QRect inner = g.card.adjusted(kPadding, 0, -kPadding, 0);

    const QFontMetrics mono(figureFont(font));
    const QFontMetrics caption(captionFont(font));
    // Digits all share one width in the monospaced font, so a run of '0' measures any figure of
    // that length; the spread column is at least as wide as its caption.
    const int priceWidth = mono.horizontalAdvance(QString(priceChars, QLatin1Char('0')));
    const int spreadWidth = std::max(caption.horizontalAdvance(m_layout.spreadLabel),
        mono.horizontalAdvance(QString(spreadChars, QLatin1Char('0'))));
    const int widths[3] = { priceWidth, spreadWidth, priceWidth };

    int left = inner.left();
    if (m_layout.star)
        left += kStarSize + kPadding;
    const int figuresWidth = widths[0] + widths[1] + widths[2] + 2 * kColumnGap;
    // Example: item width 320 with a star gives inner right 307 and left 34; with prices 72 px and
    // spread 40 px the figures need 208, leaving 307 − 208 − 12 − 34 = 53 < 72, so the row stacks.
    // At width 400 the same sums leave 133 and it stays on one line.
    g.stacked = inner.right() - figuresWidth - kColumnGap - left < kMinNameWidth;

    // The card splits into an upper and lower half with 3 px kept clear at top and bottom.
    const int half = g.card.height() / 2;
    const QRect upper(left, g.card.top() + 3, inner.right() - left + 1, half - 3);
    const QRect lower(left, g.card.top() + half, inner.right() - left + 1, g.card.height() - half - 3);
    if (m_layout.star) {
        // Stacked rows centre the star on the first line, others on the whole card.
        const int centreY = g.stacked ? upper.center().y() : g.card.center().y();
        g.star = QRect(inner.left(), centreY - kStarSize / 2, kStarSize, kStarSize);
    }

    if (g.stacked) {
        // Name, description and spread on the first line; bid at the left and ask at the right
        // of the second, smaller when even they do not fit.
        const QRect line(inner.left(), lower.top(), inner.width(), lower.height());
        const int bidCaption = caption.horizontalAdvance(tr("Bid")) + 4;
        const int askCaption = caption.horizontalAdvance(tr("Ask")) + 4;
        const int spreadCaption = caption.horizontalAdvance(m_layout.spreadLabel) + 4;
        const int pair = 2 * priceWidth + kColumnGap;
        // Bid and ask shrink together so both fit with a gap, but never below 70%: a 150 px line
        // against a 168 px pair gives about 0.89.
        if (pair > line.width())
            g.figureScale = std::max(0.7, qreal(line.width()) / pair);
        const QFontMetrics figures(scaled(figureFont(font), g.figureScale));
        const int price = figures.horizontalAdvance(QString(priceChars, QLatin1Char('0')));
        const int spread = figures.horizontalAdvance(QString(spreadChars, QLatin1Char('0')));
        // Captions need both lines to fit with them; if either does not, paint skips all three.
        g.captionsShown = 2 * price + bidCaption + askCaption + kColumnGap <= line.width()
            && spread + spreadCaption + kMinNameWidth <= upper.width();
        const int bidLeft = line.left() + (g.captionsShown ? bidCaption : 0);
        g.captions[0] = QRect(line.left(), line.top(), bidCaption, line.height());
        g.figures[0] = QRect(bidLeft, line.top(), price, line.height());
        g.figures[2] = QRect(line.right() + 1 - price, line.top(), price, line.height());
        g.captions[2] = QRect(g.figures[2].left() - askCaption, line.top(), askCaption, line.height());
        g.figures[1] = QRect(upper.right() + 1 - spread, upper.top(), spread, upper.height());
        g.captions[1] = QRect(g.figures[1].left() - spreadCaption, upper.top(), spreadCaption, upper.height());
        const int nameRight = (g.captionsShown ? g.captions[1].left() : g.figures[1].left()) - kColumnGap;
        g.name = QRect(left, upper.top(), std::max(0, nameRight - left), upper.height());
        return g;
    }

    // Columns are placed right to left: ask, spread, bid, each with its caption on the upper half
    // and its figure on the lower. With widths 72, 40, 72 and right edge 388: ask at 316, spread
    // at 264, bid at 180, leaving the name 168 − 34 = 134 px.
    int right = inner.right() + 1;
    for (int i = 2; i >= 0; --i) {
        g.captions[i] = QRect(right - widths[i], upper.top(), widths[i], upper.height());
        g.figures[i] = QRect(right - widths[i], lower.top(), widths[i], lower.height());
        right -= widths[i] + kColumnGap;
    }
    g.name = QRect(left, upper.top(), right - left, upper.height());
    g.description = QRect(left, lower.top(), right - left, lower.height());
    return g;
}

// Only the pitch is used; the list stretches every item to its own width.
QSize SymbolRow::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The list gives every item its full width; only the pitch matters.
    return { 120, m_layout.pitch };
}

void SymbolRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = m_ctx.store<ThemeStore>().currentTheme();
    const ThemeColors &k = theme.colors;
    const QString figures[3] = { index.data(SymbolListModel::BidRole).toString(),
        index.data(SymbolListModel::SpreadRole).toString(), index.data(SymbolListModel::AskRole).toString() };
    const Geometry g = geometry(option.rect, option.font, index.model());
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;
    QColor tint = k.primary;
    // The selection tint is stronger on a dark theme (alpha 70) than a light one (40).
    tint.setAlpha(theme.isDark() ? 70 : 40);

    painter->save();
    // Keeps the antialiased star and the card border inside this item.
    painter->setClipRect(option.rect);
    if (m_layout.pitch > m_layout.height) {
        painter->setPen(selected || focused ? k.primary : k.border);
        painter->setBrush(selected ? tint : (hovered ? k.surfaceAlt : k.surface));
        // Shrunk by 1 px so the 1 px pen's right and bottom edges stay inside the card.
        painter->drawRect(g.card.adjusted(0, 0, -1, -1));
    } else {
        if (selected || hovered)
            painter->fillRect(option.rect, selected ? tint : k.surfaceAlt);
        painter->setPen(focused ? k.primary : k.border);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

    if (m_layout.star) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath star = starPath(QRectF(g.star));
        if (index.data(SymbolListModel::FavoriteRole).toBool()) {
            painter->setPen(QPen(k.warning, 1.2));
            painter->setBrush(k.warning);
        } else {
            painter->setPen(QPen(k.textMuted, 1.2));
            painter->setBrush(Qt::NoBrush);
        }
        painter->drawPath(star);
        painter->restore();
    }

    QString name = index.data(SymbolListModel::NameRole).toString();
    // Like accessibleText, falls back to the code when the name is empty.
    if (name.isEmpty())
        name = index.data(SymbolListModel::CodeRole).toString();
    const QString description = index.data(SymbolListModel::DescriptionRole).toString();
    const QFont boldFont = nameFont(option.font);
    const QFont descriptionFont = smallFont(option.font);
    const QFontMetrics boldMetrics(boldFont);
    const QFontMetrics descriptionMetrics(descriptionFont);

    painter->setFont(boldFont);
    painter->setPen(k.text);
    const QString shownName = boldMetrics.elidedText(name, Qt::ElideRight, g.name.width());
    painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter, shownName);
    painter->setFont(descriptionFont);
    painter->setPen(k.textMuted);
    if (g.stacked) {
        // Stacked rows have no description rect; the description follows the drawn name 6 px later
        // in the same rect.
        const int used = boldMetrics.horizontalAdvance(shownName) + 6;
        const QRect rest = g.name.adjusted(used, 0, 0, 0);
        if (rest.width() > 32) // a lone letter and an ellipsis say nothing
            painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                descriptionMetrics.elidedText(description, Qt::ElideRight, rest.width()));
    } else {
        painter->drawText(g.description, Qt::AlignLeft | Qt::AlignVCenter,
            descriptionMetrics.elidedText(description, Qt::ElideRight, g.description.width()));
    }

    const QString captions[3] = { tr("Bid"), m_layout.spreadLabel, tr("Ask") };
    const int direction = index.data(SymbolListModel::DirectionRole).toInt();
    const QFont figureText = scaled(figureFont(option.font), g.figureScale);
    const QFont captionText = captionFont(option.font);
    const QFontMetrics figureMetrics(figureText);
    const QFontMetrics captionMetrics(captionText);
    for (int i = 0; i < 3; ++i) {
        // Zero and no-spread texts are drawn muted and never coloured.
        const bool empty = figures[i] == QLatin1String("0.00000") || figures[i] == QLatin1String("-");
        QColor colour = empty ? k.textMuted : k.text;
        // Bid and ask turn green on a rise and red on a fall; the spread stays the plain text
        // colour.
        if (!empty && i != 1 && direction != 0)
            colour = direction > 0 ? k.success : k.error;
        painter->setFont(figureText);
        painter->setPen(colour);
        painter->drawText(g.figures[i], Qt::AlignRight | Qt::AlignVCenter, figures[i]);
        if (!g.captionsShown)
            continue; // the figure matters more than its caption
        painter->setFont(captionText);
        painter->setPen(k.textMuted);
        // Stacked captions sit to the left of their figures, so they align left; side-by-side
        // captions sit above and align right with the figures.
        painter->drawText(g.captions[i], (g.stacked ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, captions[i]);
    }
    painter->restore();
}

// Acts on left-button release only, and consumes it. The star's hit area is padded 4 px on each
// side (22 × 22 around a 14 px star); a release anywhere else counts as a row click.
bool SymbolRow::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Geometry g = geometry(option.rect, option.font, model);
    if (m_layout.star && g.star.adjusted(-4, -4, 4, 4).contains(mouse->position().toPoint())) {
        Q_EMIT toggleFavorite(index);
        return true;
    }
    Q_EMIT clicked(index);
    return true;
}

// Only the padded star area gets its own tooltip; elsewhere the default delegate handles the help
// event.
bool SymbolRow::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && m_layout.star
        && geometry(option.rect, option.font, index.model()).star.adjusted(-4, -4, 4, 4).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), starToolTip(index.data(SymbolListModel::FavoriteRole).toBool()), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace qb
