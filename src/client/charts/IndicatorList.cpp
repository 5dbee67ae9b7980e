/*
 * Builds the floating indicator popup: a header with the active count and a clear-all button, then
 * a section of switch rows for overlay indicators and one for panel indicators, each row a
 * hand-painted IndicatorRow. Flipping a row asks ChartIndicators to enable or disable that
 * indicator. Its indicatorsChanged signal then drives refresh, which rewrites the count and resets
 * every known row's switch from the indicator list. The popup holds a reference to
 * ChartIndicators, so that object has to outlive it; the popup deletes itself when closed.
 */
#include "IndicatorList.h"

#include <client/app/Language.h>

#include "ChartIndicators.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {
const QColor kOverlayAccent(0x3b, 0x82, 0xf6); // blue: drawn over the prices
const QColor kPanelAccent(0x8b, 0x5c, 0xf6); // purple: a pane of its own
// Row height feeds sizeHint; the switch size places the track and knob, and the text rectangle
// keeps kSwitchWidth + 24 pixels free at the right so name and description never run under the
// switch.
constexpr int kRowHeight = 48;
constexpr int kSwitchWidth = 34;
constexpr int kSwitchHeight = 18;
} // namespace

// The untranslated id is what row(), refresh and the toggled handler match on, and it also names
// the object as "IndicatorRow_" plus the id.
IndicatorRow::IndicatorRow(const PanelIndicator &entry, QColor accent, QWidget *parent)
    : QAbstractButton(parent)
    , m_id(entry.id)
    , m_description(language::knownText("qb::ChartIndicators", entry.description))
    , m_accent(accent)
{
    // Names and descriptions stay as written in the indicator list (log lines name them); shown translated.
    const QString name = language::knownText("qb::ChartIndicators", entry.name);
    setObjectName(QStringLiteral("IndicatorRow_") + entry.id);
    setText(name);
    setCheckable(true);
    // Set before addSection connects toggled, so the starting state never reaches ChartIndicators.
    setChecked(entry.enabled);
    setAccessibleName(name);
    setAccessibleDescription(m_description);
    setToolTip(m_description);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Hover events make the row repaint on enter and leave, which the underMouse tint in
    // paintEvent needs.
    setAttribute(Qt::WA_Hover);
}

QSize IndicatorRow::sizeHint() const
{
    // The popup's fixed width minus the 12-pixel left and right margins of its column layout.
    return {IndicatorList::kWidth - 24, kRowHeight};
}

void IndicatorRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so a 1-pixel pen falls on whole pixels and the border is not clipped
    // at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPalette &pal = palette();
    QColor fill = Qt::transparent;
    QColor edge = Qt::transparent;
    // The checked tint wins over the hover tint; focus only replaces the edge with the full
    // accent.
    if (isChecked()) {
        fill = m_accent;
        fill.setAlphaF(0.14);
        edge = m_accent;
        edge.setAlphaF(0.55);
    } else if (underMouse()) {
        fill = pal.color(QPalette::Text);
        fill.setAlphaF(0.06);
    }
    if (hasFocus())
        edge = m_accent;
    // A fully transparent edge drops the pen, so an unchecked, unfocused, unhovered row draws
    // nothing visible.
    p.setPen(edge.alpha() ? QPen(edge, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);

    // The switch at the right.
    const QRectF track(width() - 12 - kSwitchWidth, (height() - kSwitchHeight) / 2.0, kSwitchWidth, kSwitchHeight);
    QColor off = pal.color(QPalette::Text);
    off.setAlphaF(0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? m_accent : off);
    p.drawRoundedRect(track, kSwitchHeight / 2.0, kSwitchHeight / 2.0);
    // Knob diameter is 18 - 4 = 14, leaving 2 pixels around it; checked, it sits at track.right()
    // - 16, otherwise at track.left() + 2.
    const double knob = kSwitchHeight - 4;
    const double knobX = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(knobX, track.top() + 2, knob, knob));

    // Name over description.
    const QRect text = rect().adjusted(12, 6, -(kSwitchWidth + 24), -6);
    QFont name = font();
    name.setWeight(QFont::DemiBold);
    p.setFont(name);
    p.setPen(isChecked() ? m_accent : pal.color(QPalette::Text));
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, this->text());
    QFont small = font();
    // One and a half points smaller, never below 7: a 9-point font gives 7.5, an 8-point one gives
    // 7.
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 1.5));
    p.setFont(small);
    p.setPen(pal.color(QPalette::Disabled, QPalette::Text));
    // Only the description is elided; the name is drawn at full length.
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, QFontMetrics(small).elidedText(m_description, Qt::ElideRight, text.width()));
}

// The Qt::Popup flag makes this a top-level popup that closes on a click outside or Escape.
IndicatorList::IndicatorList(ChartIndicators &indicators, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_indicators(indicators)
    , m_count(new QLabel(this))
    , m_clear(new QPushButton(tr("Limpiar todo"), this))
{
    setObjectName(QStringLiteral("IndicatorList"));
    setProperty("frame", "panel");
    setAccessibleName(tr("Indicadores"));
    // The press that closes the list is not replayed: the toolbar button closes it, not reopens it.
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(tr("Indicadores"), this);
    title->setProperty("role", "heading");
    m_count->setProperty("role", "muted");
    titles->addWidget(title);
    titles->addWidget(m_count);
    header->addLayout(titles, 1);
    m_clear->setProperty("variant", "link");
    m_clear->setCursor(Qt::PointingHandCursor);
    // Only the model changes here; the count and the switches follow through indicatorsChanged and
    // refresh.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_indicators.clearAllIndicators(); });
    header->addWidget(m_clear, 0, Qt::AlignTop);
    column->addLayout(header);

    // Overlay rows come first in m_rows, so popup focuses the first overlay row when there is one.
    addSection(column, tr("En el gráfico"), indicators.overlayIndicators(), kOverlayAccent);
    addSection(column, tr("Panel separado"), indicators.panelIndicators(), kPanelAccent);

    // Connected once the rows exist, then run once to fill the count and the switches.
    connect(&indicators, &ChartIndicators::indicatorsChanged, this, &IndicatorList::refresh);
    refresh();
}

void IndicatorList::addSection(QVBoxLayout *column, const QString &title, const QList<PanelIndicator> &list, QColor accent)
{
    auto *heading = new QLabel(title.toUpper(), this);
    heading->setProperty("role", "muted");
    QFont f = heading->font();
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->setFont(f);
    heading->setContentsMargins(2, 8, 0, 2);
    column->addWidget(heading);
    for (const PanelIndicator &entry : list) {
        auto *row = new IndicatorRow(entry, accent, this);
        // The row's state is written only when it differs from the entry, so a state the model
        // already holds is not sent back; an id the model no longer knows is ignored.
        connect(row, &QAbstractButton::toggled, this, [this, row](bool on) {
            if (const PanelIndicator *e = m_indicators.find(row->indicatorId()); e && e->enabled != on)
                m_indicators.setEnabled(row->indicatorId(), on);
        });
        column->addWidget(row);
        m_rows.append(row);
    }
}

IndicatorRow *IndicatorList::row(const QString &id) const
{
    // First row with a matching id, or nullptr.
    for (IndicatorRow *r : m_rows)
        if (r->indicatorId() == id)
            return r;
    return nullptr;
}

QString IndicatorList::countText() const
{
    return m_count->text();
}

void IndicatorList::refresh()
{
    const int active = m_indicators.activeIndicatorsCount();
    m_count->setText(tr("%1 activos").arg(active));
    // The clear button shows only while at least one indicator is on.
    m_clear->setVisible(active > 0);
    // A failed apply switches its entry off again; the switches follow the lists.
    for (IndicatorRow *r : m_rows)
        if (const PanelIndicator *e = m_indicators.find(r->indicatorId())) {
            // Blocking the row's signals keeps the toggled handler from writing this state back to
            // the model.
            const QSignalBlocker quiet(r);
            r->setChecked(e->enabled);
            r->update();
        }
}

void IndicatorList::popup(QWidget *anchor)
{
    // Sized first so width() and height() below are the content's size.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (const QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the popup inside the available area; std::max keeps the upper bound above the
        // lower one when the popup is larger than the screen, where it then sticks to the left or
        // top. On a 1920-wide screen at x 0, right() is 1919, so an anchor at x 1800 moves to 1919
        // - 340 = 1579.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    // Focus lands on the first row, so Space flips it at once.
    if (!m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::PopupFocusReason);
}

} // namespace qb
