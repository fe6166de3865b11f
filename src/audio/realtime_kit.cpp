/*
 * Asks RealtimeKit over the system D-Bus to raise one thread's scheduling, with blocking calls.
 * Both entry points take the same path: connect, read the service's limit, clamp the wanted level
 * to it, then send the request; a failure at any step returns false. The real-time path also
 * lowers this process's RLIMIT_RTTIME before it asks.
 */
#include "audio/realtime_kit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <algorithm>
#include <optional>
#include <sys/resource.h>

namespace ondulo::realtime_kit {

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

std::optional<QDBusConnection> systemBus() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

// A property of the service, or nothing when it does not answer.
std::optional<qlonglong> property(QDBusConnection& bus, const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // The interface that owns the property has the same name as the service, so `kService` is
    // passed again here.
    get << kService << QString::fromLatin1(name);
    const QDBusMessage reply = bus.call(get, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value =
        reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

// `level` must already hold the exact integer type the method takes, since D-Bus matches argument
// types strictly: quint32 for real-time, qint32 for nice. An error reply or a timeout counts as a
// refusal.
bool ask(QDBusConnection& bus, const char* method, std::int64_t thread, const QVariant& level) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QString::fromLatin1(method));
    call << QVariant::fromValue(static_cast<qulonglong>(thread)) << level;
    return bus.call(call, QDBus::Block, kTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool make_realtime(std::int64_t thread, int priority) {
    auto bus = systemBus();
    if (!bus)
        return false;
    const auto highest = property(*bus, "MaxRealtimePriority");
    const auto cpuLimit = property(*bus, "RTTimeUSecMax");
    if (!highest || !cpuLimit || *highest < 1)
        return false;
    // The service grants real-time only to a process whose real-time CPU time is limited to
    // at most what it allows, so that a runaway thread cannot hold the machine.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    const auto allowed = static_cast<rlim_t>(*cpuLimit);
    // The soft limit may not exceed the hard one, so both are set: soft 150000, hard unlimited and
    // 200000 allowed give 150000 and 200000. The lowered limits stay even if the request is then
    // refused.
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > allowed) {
        limit.rlim_cur = std::min(limit.rlim_cur, allowed);
        limit.rlim_max = allowed;
        if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return false;
    }
    const auto granted = static_cast<quint32>(std::min<qlonglong>(priority, *highest));
    return ask(*bus, "MakeThreadRealtime", thread, QVariant::fromValue(granted));
}

bool make_high_priority(std::int64_t thread, int nice) {
    auto bus = systemBus();
    if (!bus)
        return false;
    const auto lowest = property(*bus, "MinNiceLevel");
    if (!lowest)
        return false;
    // A larger nice value is a weaker priority, hence the maximum: -11 wanted with -5 as the
    // lowest allowed gives -5.
    const auto granted = static_cast<qint32>(std::max<qlonglong>(nice, *lowest));
    return ask(*bus, "MakeThreadHighPriority", thread, QVariant::fromValue(granted));
}

} // namespace ondulo::realtime_kit
