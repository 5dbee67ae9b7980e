#include "Keycaps.h"

#include "Shortcuts.h"

#include <client/app/AppContext.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

Keycaps::Keycaps(AppContext &ctx, QWidget *parent)
    : QToolButton(parent)
    , m_ctx(ctx)
{
    setObjectName(QStringLiteral("Keycaps"));
    auto &shortcuts = ctx.store<Shortcuts>();
    Shortcut help;
    for (const Shortcut &s : shortcuts.table())
        if (s.key == QLatin1String("/"))
            help = s;
    setText(QStringLiteral("⌨ Atajos  ") + shortcutDisplay(help, shortcuts.isMac()));
    setAccessibleName(QStringLiteral("Atajos"));
    setCheckable(true);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &Keycaps::togglePanel);
    ctx.bus().on(QStringLiteral("shortcuts:toggle-panel"), this, [this](const QJsonValue &) { togglePanel(); });
}

void Keycaps::togglePanel()
{
    if (!m_panel)
        m_panel = buildPanel();
    const bool open = !m_panel->isVisible();
    if (open) {
        QWidget *host = m_panel->parentWidget();
        m_panel->adjustSize();
        const int height = std::min(500, m_panel->sizeHint().height());
        m_panel->setGeometry(host->width() - 600 - 16, host->height() - height - 56, 600, height);
        m_panel->raise();
    }
    m_panel->setVisible(open);
    setChecked(open);
}

QFrame *Keycaps::buildPanel()
{
    auto &shortcuts = m_ctx.store<Shortcuts>();
    QWidget *host = window();
    auto *panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("ShortcutHelp"));
    panel->setProperty("frame", "panel");
    panel->setAccessibleName(QStringLiteral("Atajos de Teclado"));
    panel->setAutoFillBackground(true); // opaque over the panels below it
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(16, 12, 16, 12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("⌨️ Atajos de Teclado "), panel);
    title->setProperty("role", "heading");
    auto *close = new QToolButton(panel);
    close->setText(QStringLiteral(" ✕ "));
    close->setAccessibleName(QStringLiteral("Cerrar"));
    connect(close, &QToolButton::clicked, this, &Keycaps::togglePanel);
    header->addWidget(title, 1);
    header->addWidget(close);
    col->addLayout(header);

    auto *scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *groups = new QWidget(scroll);
    groups->setObjectName(QStringLiteral("ScrollContent"));
    auto *grid = new QGridLayout(groups);
    const std::pair<const char *, const char *> categories[] = {
        {"widgets", " 📦 Widgets "}, {"layouts", " 🎨 Layouts "}, {"navigation", " 🧭 Navegación "}, {"general", " ⚙️ General "}};
    int index = 0;
    for (const auto &[category, heading] : categories) {
        auto *box = new QWidget(groups);
        auto *list = new QGridLayout(box);
        list->setContentsMargins(0, 0, 0, 8);
        auto *label = new QLabel(QString::fromUtf8(heading), box);
        label->setProperty("role", "heading");
        list->addWidget(label, 0, 0, 1, 2);
        int row = 1;
        for (const Shortcut &s : shortcuts.table()) {
            if (s.category != QLatin1String(category))
                continue;
            list->addWidget(new QLabel(s.description, box), row, 0);
            auto *keys = new QLabel(shortcutDisplay(s, shortcuts.isMac()), box);
            keys->setProperty("mono", true);
            list->addWidget(keys, row++, 1, Qt::AlignRight);
        }
        grid->addWidget(box, index / 2, index % 2, Qt::AlignTop);
        ++index;
    }
    scroll->setWidget(groups);
    col->addWidget(scroll, 1);
    Shortcut help;
    for (const Shortcut &s : shortcuts.table())
        if (s.key == QLatin1String("/"))
            help = s;
    auto *tip = new QLabel(QStringLiteral(" 💡 Tip: Presiona ") + shortcutDisplay(help, shortcuts.isMac()) +
                               QStringLiteral(" en cualquier momento para ver esta ayuda "),
                           panel);
    tip->setProperty("role", "muted");
    col->addWidget(tip);
    panel->hide();
    return panel;
}

} // namespace qb
