// What assistive technology finds in a window, read through Qt's accessibility interfaces as a
// screen reader's bridge reads them: the showing controls and their names and roles.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testsupport {

/// A node of the accessible tree as a screen reader meets it.
struct AccessibleNode
{
    QAccessibleInterface* node = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString objectName; ///< of the widget behind it ("" for parts that are not objects)
};

/// Every node below `root` that is not invisible, depth first, the root not included.
inline QList<AccessibleNode> ShowingNodes(QObject* root)
{
    QList<AccessibleNode> nodes;
    QList<QAccessibleInterface*> pending;
    if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(root))
        pending.append(top);
    bool first = true;
    while (!pending.isEmpty()) {
        QAccessibleInterface* node = pending.takeFirst();
        if (!node || !node->isValid() || node->state().invisible)
            continue;
        if (!first) {
            const QObject* object = node->object();
            nodes.append({node, node->role(), node->text(QAccessible::Name),
                          object ? object->objectName() : QString()});
        }
        first = false;
        QList<QAccessibleInterface*> children;
        for (int i = 0; i < node->childCount(); ++i)
            children.append(node->child(i));
        pending = children + pending;
    }
    return nodes;
}

/// Whether a node of this role is something the operator reads or works, so that a screen
/// reader must be able to say what it is.
inline bool IsControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::ProgressBar:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

/// The showing controls below `root` that have no name, each as "role object-name".
inline QStringList UnnamedControls(QObject* root)
{
    QStringList unnamed;
    for (const AccessibleNode& node : ShowingNodes(root)) {
        if (IsControlRole(node.role) && node.name.trimmed().isEmpty())
            unnamed << QStringLiteral("role 0x%1 %2")
                           .arg(int(node.role), 0, 16)
                           .arg(node.objectName.isEmpty() ? QStringLiteral("(no object)")
                                                          : node.objectName);
    }
    return unnamed;
}

/// The node of a widget: its role and name.
inline AccessibleNode NodeOf(QObject* object)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(object);
    if (!node)
        return {};
    return {node, node->role(), node->text(QAccessible::Name), object->objectName()};
}

} // namespace testsupport
