/*
 * Gives registered widgets an accessible press action through a Qt accessibility factory.
 * makeAccessiblePressable records a callback and role in a process-wide table and installs the
 * factory once. The factory builds a PressableInterface only for widgets in that table, and that
 * interface runs the callback when assistive technology presses.
 */
#include "AccessiblePress.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace qb {
namespace {

struct Pressable
{
    std::function<void()> press;
    QAccessible::Role role;
};

QHash<QObject *, Pressable> &registry()
{
    static QHash<QObject *, Pressable> table;
    return table;
}

class PressableInterface final : public QAccessibleWidget
{
public:
    PressableInterface(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    // Press comes first in the list, and only once, whatever the base class already offered.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        names.removeAll(pressAction());
        names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // The press runs only for a widget still in the table, enabled and with a callback.
        const auto it = registry().constFind(object());
        if (it != registry().cend() && widget()->isEnabled() && it->press)
            it->press();
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    const auto it = registry().constFind(object);
    // Null tells Qt this factory does not serve the object, so other factories or Qt's default
    // apply.
    if (it == registry().cend() || !object->isWidgetType())
        return nullptr;
    return new PressableInterface(static_cast<QWidget *>(object), it->role);
}

} // namespace

void makeAccessiblePressable(QWidget *widget, std::function<void()> press, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    registry().insert(widget, Pressable{std::move(press), role});
    QObject::connect(widget, &QObject::destroyed, [widget] { registry().remove(widget); });
}

} // namespace qb
