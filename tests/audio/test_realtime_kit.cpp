#include "audio/realtime_kit.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <sys/resource.h>
#include <thread>

using namespace ondulo;

// RealtimeKit as the service answers, on a private bus: its limits as properties, and the
// threads it was asked for.
class FakeRealtimeKit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(int MinNiceLevel READ minNiceLevel)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rtTimeUSecMax)
public:
    int maxRealtimePriority() const { return 3; }
    int minNiceLevel() const { return -15; }
    qlonglong rtTimeUSecMax() const { return 200000; }

    qulonglong thread = 0;
    uint priority = 0;
    int nice = 0;

public slots:
    void MakeThreadRealtime(qulonglong t, uint p) {
        thread = t;
        priority = p;
    }
    void MakeThreadHighPriority(qulonglong t, int n) {
        thread = t;
        nice = n;
    }
};

class TestRealtimeKit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void grantedByTheService();
    void cleanupTestCase();

private:
    QProcess bus_;
};

// A bus of our own stands for the system's; the variable is read at the first use.
void TestRealtimeKit::initTestCase() {
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    QVERIFY2(bus_.waitForStarted(), "dbus-daemon is needed");
    QVERIFY(bus_.waitForReadyRead(5000));
    const QByteArray address = bus_.readLine().trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
}

void TestRealtimeKit::grantedByTheService() {
    FakeRealtimeKit kit;
    QDBusConnection bus = QDBusConnection::systemBus();
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerService("org.freedesktop.RealtimeKit1"));
    QVERIFY(
        bus.registerObject("/org/freedesktop/RealtimeKit1", &kit,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    // Asked from another thread (the audio thread asks for itself), answered on this one.
    bool realtime = false, high = false;
    std::thread asking([&] {
        realtime = realtime_kit::make_realtime(4242, 5);
        high = realtime_kit::make_high_priority(4343, -11);
    });
    QTRY_VERIFY(kit.nice != 0);
    asking.join();
    QVERIFY(realtime);
    QVERIFY(high);
    QCOMPARE(kit.priority, 3u); // lowered to the service's highest
    QCOMPARE(kit.nice, -11);    // within the service's lowest
    QCOMPARE(kit.thread, 4343ull);
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_RTTIME, &limit), 0);
    QCOMPARE(limit.rlim_max, rlim_t(200000)); // as the service requires
    bus.unregisterService("org.freedesktop.RealtimeKit1");
    // Without the service: no, at once.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!realtime_kit::make_realtime(4242, 5));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
}

void TestRealtimeKit::cleanupTestCase() {
    bus_.terminate();
    bus_.waitForFinished(3000);
}

QTEST_GUILESS_MAIN(TestRealtimeKit)
#include "test_realtime_kit.moc"
