#include "form/shell/AssistiveTechnology.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace ostrel {

namespace {

const QString kAccessibilityBus = QStringLiteral("org.a11y.Bus");

// How long a question to the session bus may take before the answer counts as "no".
constexpr int kBusTimeoutMs = 2000;

// One boolean of the accessibility bus's status; false when it cannot be read.
bool AccessibilityStatus(QDBusConnection& bus, const QString& property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kAccessibilityBus, QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << property;
    const QDBusMessage reply = bus.call(get, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

bool AssistiveTechnologyListens()
{
    if (QAccessible::isActive())
        return true;
    if (!qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kAccessibilityBus))
        return false;
    return qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ||
           AccessibilityStatus(bus, QStringLiteral("ScreenReaderEnabled")) ||
           AccessibilityStatus(bus, QStringLiteral("IsEnabled"));
}

void ExposePagesToAssistiveTechnology()
{
    // The engine reads its switches from the environment when the first page is made.
    const QByteArray flag = QByteArrayLiteral("--force-renderer-accessibility");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(flag))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

} // namespace ostrel
