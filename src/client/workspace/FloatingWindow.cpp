/*
 * Hosts one detached tab in a window of its own: a header that drags the window, showing the tab's
 * title and a return button, over the view PanelCatalog creates for the tab's type. The window
 * reads the tab's saved state from LayoutStore when built and keeps every update from the view
 * both in m_state and in its store. On return it passes that state through requestReattach before
 * closing itself.
 */
#include "FloatingWindow.h"

#include "LayoutStore.h"
#include "PanelCatalog.h"
#include "WidgetRegistry.h"

#include <client/app/AppContext.h>
#include <client/app/ModalWindows.h>
#include <client/app/Tasks.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcFloating, "qb.floating")

namespace qb {

// Prefers the stored tab's non-empty title, then the registered widget's title, then the raw type
// string.
QString detachedTitle(AppContext &ctx, const QString &type, const QString &tabId)
{
    // The stored layout still holds the tab while its window opens.
    if (const Tab *tab = ctx.store<LayoutStore>().currentLayout().tab(tabId); tab && !tab->title.isEmpty())
        return tabTitleText(tab->title);
    const WidgetDefinition *widget = findWidget(type);
    return widget ? tabTitleText(widget->title) : type;
}

FloatingWindow::FloatingWindow(AppContext &ctx, QString type, QString tabId, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_type(std::move(type))
    , m_tabId(std::move(tabId))
    , m_bar(new QWidget(this))
    , m_header(new QLabel(detachedTitle(ctx, m_type, m_tabId), m_bar))
    , m_return(new QPushButton(tr(" ↩ Regresar "), m_bar))
{
    setObjectName(QStringLiteral("FloatingWindow"));
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", "background");
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_bar->setObjectName(QStringLiteral("FloatingHeader"));
    m_bar->setProperty("surface", "surface");
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(40);
    m_bar->setCursor(Qt::OpenHandCursor);
    m_bar->installEventFilter(this); // the header drags the window; the button does not
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 0, 8, 0);
    m_header->setProperty("role", "heading");
    row->addWidget(m_header, 1);
    m_return->setToolTip(tr("Volver al panel principal"));
    m_return->setAccessibleName(tr("Regresar"));
    m_return->setProperty("compact", true);
    m_return->setCursor(Qt::PointingHandCursor);
    connect(m_return, &QPushButton::clicked, this, &FloatingWindow::returnToMain);
    row->addWidget(m_return);
    col->addWidget(m_bar);

    // The state the main window kept for the tab; the view's changes stay in this window.
    LayoutStore &layout = ctx.store<LayoutStore>();
    m_state = layout.getTabState(m_tabId);
    // A type the catalog does not contain gets no view, and m_view stays null.
    if (PanelCatalog::contains(m_type)) {
        HostedViewInput input;
        // The view receives the tab id and type as props and the saved state as its starting
        // state.
        input.props = QJsonObject{{QStringLiteral("id"), m_tabId}, {QStringLiteral("type"), m_type}};
        input.tabState = m_state;
        input.onUpdateState = [this](const QJsonObject &state) {
            m_state = state;
            m_ctx.store<LayoutStore>().saveTabState(m_tabId, state); // this window's own store: never written to storage
        };
        m_view = PanelCatalog::create(ctx, m_type, input, this);
        m_view->setParent(this);
        // Stretch 1 gives the view all the height below the 40-pixel header.
        col->addWidget(m_view, 1);
    } else {
        col->addStretch(1); // no such view: the header alone
    }
}

// The reattach request is stored first; if that fails, the window stays open and only a warning is
// logged. Otherwise the close runs in a spawned coroutine that takes the context as an argument
// instead of capturing this, and it logs any error string it gets back.
void FloatingWindow::returnToMain()
{
    const WidgetDefinition *widget = findWidget(m_type);
    // Falls back to the type as the title when the widget is not registered.
    const QString title = widget ? widget->title : m_type;
    if (!m_ctx.store<LayoutStore>().requestReattach(m_tabId, m_type, title, m_state)) {
        qCWarning(lcFloating).noquote() << "Error reattaching window: the request could not be stored";
        return;
    }
    AppContext &ctx = m_ctx;
    spawn([](AppContext &c) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> closing = closeOwnWindow(c);
        if (const std::optional<QString> error = co_await std::move(closing))
            qCWarning(lcFloating).noquote() << "Error reattaching window:" << *error;
    }(ctx));
}

bool FloatingWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A left press on the header hands the move to the window system through startSystemMove; with
    // no native window handle nothing happens. The event still passes on to the base filter.
    if (watched == m_bar && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton)
            if (QWindow *handle = window()->windowHandle())
                handle->startSystemMove();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qb
