/*
 * Implements a status bar tool button whose pop-up menu picks a theme, toggles theme
 * auto-detection and the confirm-before-close setting, and saves, loads or resets layouts. The
 * menu is rebuilt from the stores each time it is about to show, so it reflects the current theme,
 * settings and saved layouts. The button's text follows the current layout's name through
 * LayoutStore::layoutChanged. The stores are held by reference from the context and must outlive
 * the button.
 */
#include "LayoutManager.h"

#include "LayoutStore.h"

#include <client/app/AccessiblePress.h>
#include <client/app/Language.h>
#include <client/app/AppContext.h>
#include <client/app/LocalStorage.h>
#include <client/app/SettingsStore.h>
#include <client/app/ThemeStore.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

LayoutManager::LayoutManager(AppContext &ctx, QWidget *parent)
    : QToolButton(parent)
    , m_ctx(ctx)
    , m_layout(ctx.store<LayoutStore>())
    , m_theme(ctx.store<ThemeStore>())
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("LayoutManager"));
    // InstantPopup opens the menu on press, with no separate arrow part.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMenu(m_menu);
    m_menu->setMinimumWidth(256);
    // Rebuilding on aboutToShow recreates every action, so lambdas that capture ids always match
    // the stores' current contents.
    connect(m_menu, &QMenu::aboutToShow, this, &LayoutManager::rebuildMenu);
    connect(&m_layout, &LayoutStore::layoutChanged, this, &LayoutManager::refreshText);
    // Qt 6.4 offers "ShowMenu" for an instant pop-up but ignores it: a press opens the menu.
    makeAccessiblePressable(this, [this] { openMenu(); }, QAccessible::ButtonMenu);
    refreshText();
    // Also built once here, so menu() has content before the first opening.
    rebuildMenu();
}

void LayoutManager::refreshText()
{
    const QString name = m_layout.currentLayout().name;
    // An unnamed layout shows "Layout". Built-in names go through layoutNameText to appear in the
    // current language.
    setText(QStringLiteral("▦ ") + (name.isEmpty() ? tr("Layout") : layoutNameText(name)));
    setAccessibleName(tr("Layout and theme menu"));
}

void LayoutManager::openMenu()
{
    rebuildMenu();
    // The menu pops up with its bottom at the button's top: the y offset is the menu's own height.
    m_menu->popup(mapToGlobal(QPoint(0, -m_menu->sizeHint().height())));
}

void LayoutManager::rebuildMenu()
{
    // clear deletes the previous actions, and their connections go with them.
    m_menu->clear();
    m_menu->addSection(tr("🎨 Temas"));
    const QString current = m_theme.currentThemeId();
    for (const Theme &theme : m_theme.availableThemes()) {
        QAction *action = m_menu->addAction(theme.icon + QLatin1Char(' ') + language::knownText("qb::Theme", theme.name) +
                                            (theme.id == current ? QStringLiteral("  ✓") : QString()));
        // The id is copied into the lambda, so it does not depend on the theme list after a
        // rebuild.
        const QString id = theme.id;
        // Choosing a theme keeps the pop-over open, so themes can be compared. The menu is
        // rebuilt after this action's signal has returned: rebuilding deletes the action.
        connect(action, &QAction::triggered, this, [this, id] {
            m_theme.setTheme(id);
            QMetaObject::invokeMethod(this, [this] {
                rebuildMenu();
                m_menu->popup(mapToGlobal(QPoint(0, -m_menu->sizeHint().height())));
            }, Qt::QueuedConnection);
        });
    }
    QAction *autoDetect = m_menu->addAction(tr("Auto-detectar tema del sistema"));
    autoDetect->setCheckable(true);
    autoDetect->setChecked(m_theme.autoDetect());
    connect(autoDetect, &QAction::toggled, this, [this](bool on) { m_theme.setAutoDetect(on); });

    m_menu->addSection(tr("Trading"));
    auto &settings = m_ctx.store<SettingsStore>();
    QAction *confirmClose = m_menu->addAction(tr("Confirm before closing a position"));
    confirmClose->setCheckable(true);
    confirmClose->setChecked(settings.confirmClosePosition());
    // settings is captured by reference, so the SettingsStore must outlive this menu's actions.
    connect(confirmClose, &QAction::toggled, this, [&settings](bool on) { settings.setConfirmClosePosition(on); });

    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Guardar Layout")), &QAction::triggered, this, &LayoutManager::askToSaveLayout);
    m_menu->addSection(tr("Layouts Guardados"));
    // With nothing saved, a disabled placeholder fills the section.
    if (m_layout.savedLayouts().isEmpty()) {
        m_menu->addAction(tr("Sin layouts guardados"))->setEnabled(false);
    } else {
        for (const Layout &saved : m_layout.savedLayouts()) {
            const QString id = saved.id;
            // Each saved layout loads by its id, so two layouts with the same name stay distinct.
            connect(m_menu->addAction(layoutNameText(saved.name)), &QAction::triggered, this, [this, id] { m_layout.loadLayout(id); });
        }
    }
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Layout por Defecto")), &QAction::triggered, this,
            [this] { m_layout.resetToDefaultLayout(); });
    connect(m_menu->addAction(tr("Reset Completo")), &QAction::triggered, this, &LayoutManager::fullReset);
}

void LayoutManager::askToSaveLayout()
{
    // The dialog is owned by the window and deletes itself when closed. open() shows it
    // window-modal and returns at once.
    auto *dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Guardar Layout"));
    dialog->setModal(true);
    dialog->setMinimumWidth(360);
    auto *col = new QVBoxLayout(dialog);
    auto *title = new QLabel(tr("Guardar Layout"), dialog);
    title->setProperty("role", "heading");
    auto *name = new QLineEdit(dialog);
    name->setPlaceholderText(tr("Nombre del layout..."));
    name->setAccessibleName(tr("Nombre del layout"));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(tr(" Cancelar "), dialog);
    auto *save = new QPushButton(tr(" Guardar "), dialog);
    save->setProperty("variant", "primary");
    // Save starts disabled and then follows whether the trimmed text is empty.
    save->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    col->addWidget(title);
    col->addWidget(name);
    col->addLayout(buttons);

    // commit checks for a whitespace-only name again, because pressing Return fires returnPressed
    // even while Save is disabled.
    const auto commit = [this, dialog, name] {
        const QString text = name->text().trimmed();
        if (text.isEmpty())
            return;
        m_layout.saveLayout(text);
        dialog->accept();
    };
    connect(name, &QLineEdit::textChanged, save, [save](const QString &text) { save->setEnabled(!text.trimmed().isEmpty()); });
    // The dialog is the context object of these connections, so they end when it is deleted.
    connect(name, &QLineEdit::returnPressed, dialog, commit);
    connect(save, &QPushButton::clicked, dialog, commit);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->open();
    name->setFocus();
}

void LayoutManager::fullReset()
{
    // Without storage nothing is removed, and the reload below reads nothing, which produces the
    // default layout.
    if (LocalStorage *storage = m_ctx.storage())
        for (const char *key : {LayoutStore::kCurrentLayoutKey, LayoutStore::kTabStatesKey, LayoutStore::kSavedLayoutsKey})
            storage->remove(QString::fromLatin1(key));
    // What a reload of the window would read: nothing stored, so the default layout.
    m_layout.loadFromStorage();
}

} // namespace qb
