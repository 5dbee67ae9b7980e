#pragma once

#include <QAccessible>

#include <functional>

class QWidget;

namespace qb {

/// Makes a custom clickable widget (a card, a painted row) a button to assistive
/// technology: its press action runs `press`, which must do what a click does. Call it
/// before the widget is named: an interface made earlier would be kept.
void makeAccessiblePressable(QWidget *widget, std::function<void()> press, QAccessible::Role role = QAccessible::Button);

} // namespace qb
