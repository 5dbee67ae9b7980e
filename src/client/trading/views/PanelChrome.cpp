/*
 * Builds the chrome around a trading panel: a BannerStack that turns a list of Banner values into
 * framed rows above the content, and a FigureFooter that lays captioned figures out in a grid
 * below it. BannerStack compares the incoming list with the shown one through looksLike and
 * rebuilds its frames only when they differ, but it always keeps the newest list so that button
 * clicks reach the current callbacks by index. FigureFooter keeps its figures in insertion order
 * and finds them by key. Its arrange method re-places the visible figures in as many columns as
 * the width left after the trailing controls can hold.
 */
#include "PanelChrome.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {
namespace {

// Maps a tone to the string set on the frame's "tone" property; a value outside the enum falls
// back to "info".
const char *toneName(Banner::Tone tone)
{
    switch (tone) {
    case Banner::Tone::Info: return "info";
    case Banner::Tone::Warning: return "warning";
    case Banner::Tone::Error: return "error";
    case Banner::Tone::Success: return "success";
    }
    return "info";
}

// Neutral maps to an empty string, so setFigure compares and sets the "direction" property the
// same way for every direction; a value outside the enum also gives empty.
const char *directionName(FigureFooter::Direction direction)
{
    switch (direction) {
    case FigureFooter::Direction::Up: return "up";
    case FigureFooter::Direction::Down: return "down";
    case FigureFooter::Direction::Warn: return "warn";
    case FigureFooter::Direction::Neutral: return "";
    }
    return "";
}

} // namespace

// Compares title, text and tone, and when both banners have an action also compares its text,
// accessible name and tooltip; run is never compared. The has_value check comes first, so
// other.action is engaged whenever action is before it is dereferenced.
bool Banner::looksLike(const Banner &other) const
{
    if (title != other.title || text != other.text || tone != other.tone || action.has_value() != other.action.has_value())
        return false;
    return !action
        || (action->text == other.action->text && action->accessibleName == other.action->accessibleName
            && action->toolTip == other.action->toolTip);
}

BannerStack::BannerStack(Arrangement arrangement, QWidget *parent)
    : QWidget(parent)
    , m_arrangement(arrangement)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("PanelBanners"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(4);
    // No empty strip (and no layout gap) above the panel while all is well.
    hide();
}

// Example: a panel passes the same two banners on each tick with fresh lambdas. Then same is true,
// m_banners takes the new lambdas and the frames stay. If one title changes, every frame is
// dropped and rebuilt from index 0.
void BannerStack::setBanners(const QList<Banner> &banners)
{
    // std::equal is only reached when the sizes match, so it never reads past the end of
    // m_banners.
    const bool same = banners.size() == m_banners.size()
        && std::equal(banners.begin(), banners.end(), m_banners.begin(),
            [](const Banner &a, const Banner &b) { return a.looksLike(b); });
    m_banners = banners; // the newest callbacks, also when nothing is rebuilt
    if (same)
        return;
    // An action may end up here from its own button's click: the old frames go later.
    for (QWidget *frame : std::as_const(m_frames)) {
        m_column->removeWidget(frame);
        frame->hide();
        // Taking the frame out of this stack's children at once, while deleteLater defers its
        // destruction to the event loop.
        frame->setParent(nullptr);
        frame->deleteLater();
    }
    m_frames.clear();
    // Each frame gets its index into m_banners, so its button looks up the current callback when
    // clicked instead of holding one.
    for (int i = 0; i < m_banners.size(); ++i) {
        QWidget *frame = build(m_banners.at(i), i);
        m_column->addWidget(frame);
        m_frames.append(frame);
    }
    // An empty list hides the whole stack again, as the constructor leaves it.
    setVisible(!m_banners.isEmpty());
}

// Reads the titles back from the built frames through the BannerTitle object name, so the result
// reflects what is on screen.
QStringList BannerStack::titles() const
{
    QStringList out;
    for (const QWidget *frame : m_frames)
        if (const auto *title = frame->findChild<QLabel *>(QStringLiteral("BannerTitle")))
            out << title->text();
    return out;
}

// Inline puts the text beside the title with stretch 1; Stacked puts it word-wrapped under the
// title. The button's lambda captures only the index, not the Banner.
QWidget *BannerStack::build(const Banner &banner, int index)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("PanelBanner"));
    frame->setProperty("tone", toneName(banner.tone));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 6, 10, 6);
    auto *title = new QLabel(banner.title, frame);
    title->setObjectName(QStringLiteral("BannerTitle"));
    title->setProperty("role", "heading");
    auto *text = new QLabel(banner.text, frame);
    text->setProperty("role", "muted");
    if (m_arrangement == Arrangement::Inline) {
        row->addWidget(title);
        row->addWidget(text, 1);
    } else {
        text->setWordWrap(true);
        auto *column = new QVBoxLayout;
        column->addWidget(title);
        column->addWidget(text);
        row->addLayout(column, 1);
    }
    if (banner.action) {
        auto *button = new QPushButton(banner.action->text, frame);
        button->setProperty("compact", true);
        button->setAccessibleName(banner.action->accessibleName);
        button->setToolTip(banner.action->toolTip);
        connect(button, &QPushButton::clicked, this, [this, index] {
            // Skips the click when the list no longer has this index, or when the banner at it has
            // no action.
            if (index >= m_banners.size() || !m_banners.at(index).action)
                return;
            // A copy: the action may replace the banners, and this callback with them.
            const std::function<void()> run = m_banners.at(index).action->run;
            if (run)
                run();
        });
        row->addWidget(button);
    }
    return frame;
}

// Spread gives the grid stretch 1 so its columns share the width. Packed gives it 0 and adds a
// stretch after it, so the figures stay at the left and trailing widgets added later sit at the
// right end.
FigureFooter::FigureFooter(Fill fill, QWidget *parent)
    : QFrame(parent)
    , m_fill(fill)
    , m_row(new QHBoxLayout(this))
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("FigureFooter"));
    m_row->setContentsMargins(10, 6, 10, 6);
    m_row->setSpacing(18);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(18);
    m_grid->setVerticalSpacing(4);
    m_row->addLayout(m_grid, fill == Fill::Spread ? 1 : 0);
    if (fill == Fill::Packed)
        m_row->addStretch(1);
}

// Each caption and value pair lives in its own widget, so arrange can move it between grid cells
// as one piece; the arrange is forced because the number of shown figures changed.
void FigureFooter::addFigure(const QString &key, const QString &caption, const QString &initial, const char *role)
{
    auto *pair = new QWidget(this);
    auto *line = new QHBoxLayout(pair);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto *name = new QLabel(caption, pair);
    name->setProperty("role", "muted");
    auto *value = new QLabel(initial, pair);
    value->setProperty("mono", true);
    if (role)
        value->setProperty("role", role);
    // Read as the figure with its caption, so a screen reader says the number itself.
    value->setAccessibleName(caption + QLatin1Char(' ') + initial);
    line->addWidget(name);
    line->addWidget(value);
    // In Spread mode the stretch keeps caption and value together at the left of their cell.
    if (m_fill == Fill::Spread)
        line->addStretch(1);
    m_figures.append({ key, caption, pair, value });
    arrange(true);
}

// Trailing widgets join the outer row after the grid, and trailingWidth reserves their width
// before columns are counted.
void FigureFooter::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    m_row->addWidget(widget);
    m_trailing.append(widget);
    arrange(true);
}

// A linear search by key; the returned pointer points into m_figures and only stays valid until
// that list changes.
const FigureFooter::Figure *FigureFooter::find(const QString &key) const
{
    const auto it = std::find_if(m_figures.begin(), m_figures.end(), [&key](const Figure &f) { return f.key == key; });
    return it == m_figures.end() ? nullptr : &*it;
}

// Unknown keys are ignored.
void FigureFooter::setFigure(const QString &key, const QString &text, Direction direction)
{
    const Figure *figure = find(key);
    if (!figure)
        return;
    QLabel *value = figure->value;
    // Only a change in character count is taken as a width change; text of the same length skips
    // the re-arrange.
    const bool wider = value->text().size() != text.size();
    value->setText(text);
    value->setAccessibleName(figure->caption + QLatin1Char(' ') + text);
    const char *name = directionName(direction);
    // Unpolish followed by polish makes the style re-read the changed dynamic property; this runs
    // only when the direction actually changed.
    if (value->property("direction").toString() != QLatin1String(name)) {
        value->setProperty("direction", name);
        value->style()->unpolish(value);
        value->style()->polish(value);
    }
    // Figures grow with the account: re-fit the columns when a width may have changed.
    if (wider)
        arrange(false);
}

// Does nothing for an unknown key or when the pair's explicit hidden state already matches.
void FigureFooter::setFigureVisible(const QString &key, bool visible)
{
    const Figure *figure = find(key);
    if (!figure || figure->pair->isHidden() == !visible)
        return;
    figure->pair->setVisible(visible);
    arrange(true);
}

QString FigureFooter::value(const QString &key) const
{
    const Figure *figure = find(key);
    return figure ? figure->value->text() : QString();
}

QLabel *FigureFooter::valueLabel(const QString &key) const
{
    const Figure *figure = find(key);
    return figure ? figure->value : nullptr;
}

// The widest size hint among the visible pairs; every column is counted as if each pair were this
// wide.
int FigureFooter::widestPair() const
{
    int widest = 0;
    for (const Figure &f : m_figures)
        if (!f.pair->isHidden())
            widest = std::max(widest, f.pair->sizeHint().width());
    return widest;
}

// Each visible trailing widget counts its size hint plus one row spacing for the gap before it.
int FigureFooter::trailingWidth() const
{
    int width = 0;
    for (const QWidget *widget : m_trailing)
        if (!widget->isHidden())
            width += widget->sizeHint().width() + m_row->spacing();
    return width;
}

QSize FigureFooter::minimumSizeHint() const
{
    // As narrow as one column: the figures wrap, so a narrow dock may shrink the panel.
    const QMargins m = m_row->contentsMargins();
    // Example: margins of 10 and 10, a widest pair of 120 and one trailing button of 60 with
    // spacing 18 give 10 + 120 + 78 + 10 = 218.
    return { m.left() + widestPair() + trailingWidth() + m.right(), QFrame::minimumSizeHint().height() };
}

// A resize re-arranges without force, so the grid is only refilled when the column count changes.
void FigureFooter::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange(false);
}

// Example: width 500, margins 10 and 10, no trailing widgets, spacing 18 and a widest pair of 120
// give (480 + 18) / 138 = 3 columns. The result is clamped between 1 and the shown count, so two
// figures give 2 columns.
void FigureFooter::arrange(bool force)
{
    QList<QWidget *> shown;
    for (const Figure &f : std::as_const(m_figures))
        if (!f.pair->isHidden())
            shown.append(f.pair);
    const QMargins m = m_row->contentsMargins();
    const int spacing = m_grid->horizontalSpacing();
    const int available = width() - m.left() - m.right() - trailingWidth();
    const int columns
        = std::clamp((available + spacing) / std::max(1, widestPair() + spacing), 1, std::max(1, int(shown.size())));
    if (!force && columns == m_columns)
        return;
    m_columns = columns;
    // Every pair is removed, hidden ones included, so a pair that was just hidden leaves no cell
    // behind.
    for (const Figure &f : std::as_const(m_figures))
        m_grid->removeWidget(f.pair);
    // Row-major placement: with 3 columns the fifth shown figure (index 4) lands in row 1, column
    // 1.
    for (int i = 0; i < shown.size(); ++i)
        m_grid->addWidget(shown.at(i), i / columns, i % columns);
    // Lets the enclosing layout pick up the new size hints.
    updateGeometry();
}

} // namespace qb
