/*
 * A push button that names the selected symbol and opens a popup frame holding a filter field
 * above a list of the catalog's tradeable symbols. The button's text, tooltip and "empty" style
 * follow the selected id through refreshText, which runs again when the id, the placeholder or the
 * catalog changes. Pressing the button clears the filter, rebuilds the list, sizes the popup to
 * between one and eight rows and places it below the button, or above it when there is no room
 * below. A click, or Return in the filter, hides the popup, returns focus to the button and emits
 * symbolChosen without changing the selected id.
 */
#include "SymbolSelectWithPrices.h"

#include "SymbolFigures.h"
#include "SymbolListModel.h"
#include "SymbolListView.h"

#include <client/app/AppContext.h>
#include <client/app/Spinner.h>
#include <client/realtime/SymbolsStore.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {
namespace {

// Row pitch of the options; showPopup also sizes the popup from it, so it must stay equal to the
// pitch passed to the list's Layout.
constexpr int kOptionPitch = 40;
// The popup grows by one row per match up to this many rows; beyond that the list scrolls.
constexpr int kVisibleOptions = 8;
// The popup is never narrower than this, even under a narrower chooser.
constexpr int kPopupMinimumWidth = 360;

} // namespace

SymbolSelectWithPrices::SymbolSelectWithPrices(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_catalog(ctx.store<SymbolsStore>())
    , m_placeholder(tr("Select Symbol"))
{
    setObjectName(QStringLiteral("SymbolSelectWithPrices"));
    setMinimumWidth(kDefaultMinimumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_button = new QPushButton(this);
    m_button->setProperty("variant", "select");
    m_button->setAccessibleDescription(tr("Choose a symbol"));
    // The button paints its own text; this inner layout only pushes the spinner and chevron to the
    // right edge with the stretch.
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(0, 0, 8, 0);
    inside->addStretch();
    m_spinner = new Spinner(12, m_button);
    m_spinner->hide();
    inside->addWidget(m_spinner);
    m_chevron = new QLabel(QStringLiteral("▾"), m_button);
    m_chevron->setProperty("role", "muted");
    // Clicks on the chevron pass through to the button, so the whole button opens the popup.
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_chevron);
    row->addWidget(m_button);

    // As a Qt::Popup the frame is its own top-level window that closes on a click outside it, so
    // showPopup places it in global coordinates.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("SymbolSelectPopup"));
    m_popup->setProperty("frame", "panel");
    auto *col = new QVBoxLayout(m_popup);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(6);
    m_filter = new QLineEdit(m_popup);
    m_filter->setPlaceholderText(tr("Search symbols..."));
    m_filter->setAccessibleName(tr("Search symbols"));
    m_filter->setClearButtonEnabled(true);
    col->addWidget(m_filter);
    // Pitch and drawn height are equal, so options have no gap between them, and no star is drawn.
    m_options = new SymbolListView(
        ctx, SymbolRow::Layout { kOptionPitch, kOptionPitch, false, tr("Sprd") }, false, m_popup);
    m_options->setAccessibleName(tr("Symbols"));
    col->addWidget(m_options, 1);

    // Both filters route key presses to eventFilter: Escape works from either widget, arrows and
    // Return only from the filter field.
    m_filter->installEventFilter(this);
    m_options->installEventFilter(this);
    connect(m_button, &QPushButton::clicked, this, &SymbolSelectWithPrices::showPopup);
    connect(m_filter, &QLineEdit::textChanged, this, &SymbolSelectWithPrices::applyFilter);
    connect(
        m_options, &SymbolListView::symbolClicked, this, [this](const TradeableSymbol &symbol) { choose(symbol.id); });
    // The selected symbol's name may only now be in the catalog, so the text is refreshed; a
    // closed popup's list is rebuilt later, by showPopup.
    connect(&m_catalog, &SymbolsStore::symbolsChanged, this, [this] {
        refreshText();
        if (isPopupVisible())
            applyFilter();
    });
    refreshText();
}

void SymbolSelectWithPrices::setSelectedId(int symbolId)
{
    // The id is not checked against the catalog: an unknown id shows the placeholder until the
    // catalog brings that symbol.
    m_selectedId = symbolId;
    refreshText();
}

void SymbolSelectWithPrices::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    refreshText();
}

void SymbolSelectWithPrices::setLoading(bool loading)
{
    // Only the spinner and chevron change; the button stays clickable while loading.
    m_loading = loading;
    m_spinner->setVisible(loading);
    m_chevron->setVisible(!loading);
}

QString SymbolSelectWithPrices::text() const
{
    // Ids of 0 or below mean nothing is selected and are not looked up; a symbol with an empty
    // name shows its code.
    const TradeableSymbol *symbol = m_selectedId > 0 ? m_catalog.findById(m_selectedId) : nullptr;
    if (!symbol)
        return m_placeholder;
    return symbol->name.isEmpty() ? symbol->code : symbol->name;
}

bool SymbolSelectWithPrices::isPopupVisible() const
{
    return m_popup->isVisible();
}

void SymbolSelectWithPrices::refreshText()
{
    const TradeableSymbol *symbol = m_selectedId > 0 ? m_catalog.findById(m_selectedId) : nullptr;
    m_button->setText(text());
    m_button->setToolTip(symbol ? symbol->description : QString());
    m_button->setAccessibleName(text());
    // The placeholder reads as a hint, not as a value.
    m_button->setProperty("empty", symbol == nullptr);
    // A dynamic property change does not restyle a widget by itself; unpolish and polish make
    // stylesheet rules on "empty" apply again.
    m_button->style()->unpolish(m_button);
    m_button->style()->polish(m_button);
}

void SymbolSelectWithPrices::applyFilter()
{
    // Only trimmed here: a filter of spaces shows every symbol.
    const QString needle = m_filter->text().trimmed();
    QList<TradeableSymbol> shown;
    for (const TradeableSymbol &symbol : m_catalog.tradeableSymbols())
        if (needle.isEmpty() || symbolMatches(symbol, needle))
            shown.append(symbol);
    SymbolListModel &model = m_options->symbolModel();
    model.setSymbols(std::move(shown));
    const int selectedRow = model.rowOfId(m_selectedId);
    // The current row is the selected symbol when it is listed, otherwise the first row.
    m_options->setCurrentIndex(model.index(selectedRow >= 0 ? selectedRow : 0));
}

void SymbolSelectWithPrices::showPopup()
{
    // Clearing a non-empty filter already runs applyFilter through textChanged; the explicit call
    // covers a filter that was empty already.
    m_filter->clear();
    applyFilter();
    // Clamped so no matches still leave one row. With a 6-pixel margin and spacing, a 28-pixel
    // filter and 3 matches: 6 + 28 + 6 + 3 × 40 + 2 + 6 = 168.
    const int rows = std::clamp(m_options->symbolModel().rowCount(), 1, kVisibleOptions);
    const QMargins margins = m_popup->layout()->contentsMargins();
    const int height = margins.top() + m_filter->sizeHint().height() + m_popup->layout()->spacing()
        + rows * kOptionPitch + 2 + margins.bottom();
    const int width = std::max(this->width(), kPopupMinimumWidth);
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    if (const QScreen *screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        // Opens upwards only when it overflows the bottom and fits above; otherwise it stays
        // below, even if clipped.
        if (at.y() + height > free.bottom() && mapToGlobal(QPoint(0, 0)).y() - height >= free.top())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - height); // no room below: open upwards
        // Keeps the right edge on screen; the inner max keeps the upper bound at or above
        // free.left() so std::clamp's precondition holds, and a popup wider than the screen hugs
        // the left edge.
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() - width)));
    }
    m_popup->setGeometry(QRect(at, QSize(width, height)));
    m_popup->show();
    // Focus goes to the filter so typing filters at once; the selected row is then scrolled to the
    // middle.
    m_filter->setFocus(Qt::PopupFocusReason);
    m_options->scrollTo(m_options->currentIndex(), QAbstractItemView::PositionAtCenter);
}

void SymbolSelectWithPrices::hidePopup()
{
    m_popup->hide();
}

void SymbolSelectWithPrices::choose(int symbolId)
{
    hidePopup();
    m_button->setFocus(Qt::PopupFocusReason);
    // The owner decides whether this becomes the selected id through setSelectedId.
    Q_EMIT symbolChosen(symbolId);
}

bool SymbolSelectWithPrices::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Escape is consumed from the filter or the list, closing the popup and giving focus back to
    // the button.
    if (key->key() == Qt::Key_Escape) {
        hidePopup();
        m_button->setFocus(Qt::PopupFocusReason);
        return true;
    }
    if (watched != m_filter)
        return QWidget::eventFilter(watched, event);
    SymbolListModel &model = m_options->symbolModel();
    const int rows = model.rowCount();
    const int current = m_options->currentIndex().row();
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Moves one row without wrapping. With no current row (-1), Down gives 0 and Up gives
        // clamp(-2, 0, rows - 1) = 0.
        if (rows > 0) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            m_options->setCurrentIndex(model.index(std::clamp(current + step, 0, rows - 1)));
        }
        // Consumed even with an empty list, so the arrows never reach the line edit.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a current row, Return takes the first row; a null symbol chooses nothing, yet
        // the key is still consumed.
        if (const TradeableSymbol *symbol = model.symbolAt(current >= 0 ? current : 0))
            choose(symbol->id);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace qb
