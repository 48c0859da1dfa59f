#include "accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

namespace {

constexpr const char *AlertProperty = "moravelAlert";

class AccessibleAlert : public QAccessibleWidget
{
public:
    explicit AccessibleAlert(QLabel *label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *alertFactory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (label && label->property(AlertProperty).toBool())
        return new AccessibleAlert(label);
    return nullptr;
}

} // namespace

namespace Accessibility {

void MakeAlert(QLabel *label)
{
    static const bool installed = [] {
        QAccessible::installFactory(alertFactory);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(AlertProperty, true);
    // Building the label may already have made it the interface of a plain
    // label; drop that, so the next query makes the alert.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
}

void Announce(QLabel *alert)
{
    QAccessibleEvent event(alert, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace Accessibility
