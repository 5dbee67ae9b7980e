/*
 * Maps a tab type to the widget that shows it. create checks the type against the fixed keys list,
 * then builds the matching panel with the app context and the given parent. A type outside the
 * list gets a message view that names it and lists the available keys. Only the trade view reads
 * the tab's stored state and reports changes back through HostedViewInput::onUpdateState; the
 * other panels are built from the context alone.
 */
#include "PanelCatalog.h"

#include "SystemMenu.h"
#include "Layout.h"
#include "WidgetRegistry.h"

#include <client/accounts/AuthPanel.h>
#include <client/trading/HistoryPanel.h>
#include <client/trading/OrdersPanel.h>
#include <client/trading/PositionsPanel.h>
#include <client/trading/SymbolBookPanel.h>
#include <client/trading/SymbolSelectWithPrices.h>
#include <client/trading/SymbolSelectorPanel.h>
#include <client/trading/views/JournalPanel.h>
#include <client/charts/MultiChartPanel.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace qb {
namespace {

// Builds a vertically centred column of up to three labels, glyph, title and text, between two
// stretches. Each label gets a role property for styling, and an empty string skips its label, so
// a caller can leave any line out.
QWidget *messageView(const QString &glyph, const QString &title, const QString &text, QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setProperty("surface", "background");
    // Without WA_StyledBackground a plain QWidget does not paint a style-sheet background, so the
    // surface property would have no visible effect.
    view->setAttribute(Qt::WA_StyledBackground);
    auto *col = new QVBoxLayout(view);
    col->addStretch();
    for (const auto &[line, role] :
        { std::pair { glyph, "title" }, std::pair { title, "heading" }, std::pair { text, "muted" } }) {
        if (line.isEmpty())
            continue;
        auto *label = new QLabel(line, view);
        label->setProperty("role", role);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        col->addWidget(label);
    }
    col->addStretch();
    return view;
}

// The registry's title for the type, passed through tabTitleText; the raw type string when the
// registry has no entry for it.
QString viewTitle(const QString &type)
{
    if (const WidgetDefinition *w = findWidget(type))
        return tabTitleText(w->title);
    return type;
}

} // namespace

QStringList PanelCatalog::keys()
{
    return { QStringLiteral("systemMenu"), QStringLiteral("trade"), QStringLiteral("historical"),
        QStringLiteral("positions"), QStringLiteral("auth"), QStringLiteral("symbolBook"),
        QStringLiteral("symbolWithPrices"), QStringLiteral("symbolSelector"), QStringLiteral("orders"),
        QStringLiteral("terminalJournal") };
}

bool PanelCatalog::contains(const QString &type)
{
    // The key list is rebuilt on every call and searched linearly; it has ten entries.
    return keys().contains(type);
}

QString PanelCatalog::notFoundText(const QString &type)
{
    return QCoreApplication::translate("qb::PanelCatalog", "Component \"%1\" not found in catalog").arg(type);
}

QWidget *PanelCatalog::create(AppContext &ctx, const QString &type, const HostedViewInput &input, QWidget *parent)
{
    if (!contains(type)) {
        QWidget *view = messageView(QStringLiteral("⚠️"), notFoundText(type),
            QCoreApplication::translate("qb::PanelCatalog", " Available: %1").arg(keys().join(QStringLiteral(", "))), parent);
        // The object name marks the placeholder so it can be told apart from a real panel, for
        // example by a style sheet or findChild.
        view->setObjectName(QStringLiteral("NotFoundView"));
        return view;
    }
    if (type == QLatin1String("auth"))
        return new AuthPanel(ctx, parent);
    if (type == QLatin1String("systemMenu"))
        return new SystemMenu(ctx, parent);
    if (type == QLatin1String("positions"))
        return new PositionsPanel(ctx, parent);
    if (type == QLatin1String("trade")) {
        // Its charts come back with the layout: the tab's state is the panel's.
        MultiChartPanel *panel = MultiChartPanel::fromState(ctx, input.tabState, parent);
        // The lambda holds its own copy of the callback, and using panel as the context object
        // ends the connection with the panel. Without onUpdateState, chart changes are not
        // reported anywhere.
        if (input.onUpdateState)
            QObject::connect(panel, &MultiChartPanel::stateChanged, panel,
                             [panel, report = input.onUpdateState] { report(panel->state()); });
        return panel;
    }
    if (type == QLatin1String("orders"))
        return new OrdersPanel(ctx, parent);
    if (type == QLatin1String("historical"))
        return new HistoryPanel(ctx, parent);
    if (type == QLatin1String("terminalJournal"))
        return new JournalPanel(ctx, parent);
    if (type == QLatin1String("symbolBook"))
        return new SymbolBookPanel(ctx, parent);
    if (type == QLatin1String("symbolSelector"))
        return new SymbolSelectorPanel(ctx, parent);
    if (type == QLatin1String("symbolWithPrices")) {
        // On its own the chooser has no owner to keep a choice: it sits at the top of an empty panel.
        auto *view = new QWidget(parent);
        view->setProperty("surface", "background");
        view->setAttribute(Qt::WA_StyledBackground);
        auto *col = new QVBoxLayout(view);
        // AlignLeft keeps the chooser at its own width instead of the full panel width, and the
        // trailing stretch holds it at the top.
        col->setContentsMargins(8, 8, 8, 8);
        col->addWidget(new SymbolSelectWithPrices(ctx, view), 0, Qt::AlignLeft);
        col->addStretch();
        return view;
    }
    QWidget *view = messageView(QStringLiteral("🛠"), viewTitle(type), QCoreApplication::translate("qb::PanelCatalog", "Coming soon to this workspace."), parent);
    view->setObjectName(QStringLiteral("ComingSoonView"));
    return view;
}

} // namespace qb
