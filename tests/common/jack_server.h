#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A JACK server on its dummy backend (no sound card), under a name of its own.
class JackServer {
public:
    /// Whether this machine has the JACK server and its example clients.
    static bool installed() {
        return !QStandardPaths::findExecutable("jackd").isEmpty() &&
               !QStandardPaths::findExecutable("jack_midiseq").isEmpty();
    }

    explicit JackServer(const QString& name) : name_(name) {
        qputenv("JACK_DEFAULT_SERVER", name.toUtf8());
        start();
    }
    /// The server dies at once (kill -9), its clients with it.
    void kill() {
        for (QProcess* p : {&client_, &server_}) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    /// A new server under the same name.
    void start() {
        server_.start("jackd", {"--name", name_, "-d", "dummy", "-r", "48000", "-p", "256"});
    }
    ~JackServer() {
        for (QProcess* p : {&client_, &server_}) {
            p->terminate();
            p->waitForFinished(3000);
        }
    }
    bool ready() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QProcess list;
            list.start("jack_lsp", {});
            list.waitForFinished(2000);
            if (list.exitCode() == 0 && list.readAllStandardOutput().contains("system:"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    /// A sequencer playing middle C for a quarter of every half second, port "seq:out".
    void playSequencer() {
        client_.start("jack_midiseq", {"seq", "24000", "0", "60", "12000"});
        QTest::qWait(300);
    }

private:
    QString name_;
    QProcess server_;
    QProcess client_;
};
