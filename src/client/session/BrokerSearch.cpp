/*
 * Builds the broker picker: a search field, a scrolling column of broker cards, a "No brokers
 * found" line and a busy overlay over the list. Each edit of the field goes to the broker store's
 * search-as-you-type. The widget redraws from the store whenever its broker list or loading flag
 * changes, or when a change names no field. Picking a card re-emits that card's broker as
 * brokerSelected; the widget itself selects nothing. The overlay floats outside the layout, so its
 * geometry is copied from the scroll area on each render while loading and on every resize.
 */
#include "BrokerSearch.h"

#include "BrokerStore.h"
#include "DetailBroker.h"

#include <client/app/AppContext.h>
#include <client/app/Spinner.h>

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

BrokerSearch::BrokerSearch(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_store(ctx.store<BrokerStore>())
{
    setObjectName(QStringLiteral("BrokerSearch"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *heading = new QLabel(tr("Select Broker"), this);
    heading->setProperty("role", "heading");
    auto *line = new QLabel(tr("Choose a broker to connect your trading account. You can add multiple accounts from different brokers."), this);
    line->setProperty("role", "muted");
    line->setWordWrap(true);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr("Search brokers (min 3 characters)"));
    m_field->setAccessibleName(tr("Search brokers"));
    m_field->setClearButtonEnabled(true);
    // The clear button is an icon: give it a name screen readers can say.
    for (QToolButton *clear : m_field->findChildren<QToolButton *>()) {
        clear->setAccessibleName(tr("Clear search"));
        clear->setToolTip(tr("Clear search"));
    }
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addWidget(m_field);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The cards take focus themselves; the area around them is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAccessibleName(tr("Brokers found"));
    m_results = new QWidget(scroll);
    m_results->setObjectName(QStringLiteral("ScrollContent"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 4, 0);
    m_resultsLayout->setSpacing(8);
    // The stretch stays last so the cards pack at the top. render keeps it by removing items until
    // one is left and by inserting each card just before it.
    m_resultsLayout->addStretch();
    scroll->setWidget(m_results);
    layout->addWidget(scroll, 1);

    m_empty = new QLabel(tr("No brokers found"), this);
    m_empty->setProperty("role", "muted");
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    // Parented to this widget but never added to the layout, so it floats. It is placed over the
    // scroll area by hand in render and resizeEvent.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("BusyOverlay"));
    m_overlay->setAttribute(Qt::WA_StyledBackground);
    auto *busy = new QHBoxLayout(m_overlay);
    busy->addStretch();
    busy->addWidget(new Spinner(16, m_overlay));
    auto *busyText = new QLabel(tr("Searching brokers..."), m_overlay);
    busyText->setProperty("role", "muted");
    busy->addWidget(busyText);
    busy->addStretch();

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_store.searchAsYouType(text); });
    // An empty field name is taken as a change to the whole state, so it also rebuilds. Changes to
    // other fields, such as the error, are ignored here.
    connect(&m_store, &Store::changed, this, [this](const QString &field) {
        if (field.isEmpty() || field == QLatin1String("brokers") || field == QLatin1String("loading"))
            render();
    });
    // Draws once at construction, since the store may already hold a list before any edit.
    render();
}

void BrokerSearch::render()
{
    // The field stays live while a search runs: keys typed meanwhile start a newer one.
    const bool loading = m_store.loading();
    m_overlay->setVisible(loading);
    if (loading) {
        m_overlay->setGeometry(m_scroll->geometry());
        // raise keeps the overlay painted above the scroll area whatever the stacking order is.
        m_overlay->raise();
    }

    // Rebuild the cards (the list is at most ten entries).
    while (m_resultsLayout->count() > 1) {
        QLayoutItem *item = m_resultsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QJsonArray brokers = m_store.brokers();
    for (const auto &b : brokers) {
        auto *card = new DetailBroker(m_ctx, b.toObject(), true, m_results);
        connect(card, &DetailBroker::selected, this, &BrokerSearch::brokerSelected);
        // Inserting at count() - 1 puts each card before the stretch, so cards keep the store's
        // order.
        m_resultsLayout->insertWidget(m_resultsLayout->count() - 1, card);
    }
    // Shows only after a real search came back empty. For example, with "ab" typed (2 characters,
    // below the minimum of 3) no search ran, so the label stays hidden. It also stays hidden while
    // a search is loading.
    m_empty->setVisible(brokers.isEmpty() && m_field->text().size() >= BrokerStore::kMinSearchLength && !loading);
}

void BrokerSearch::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the floating overlay aligned after the layout moves the scroll area. The geometry is
    // set even while the overlay is hidden, so it is right when it next shows.
    m_overlay->setGeometry(m_scroll->geometry());
}

} // namespace qb
