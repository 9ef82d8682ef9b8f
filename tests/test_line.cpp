// A line of benches on one PostgreSQL server, started here: four benches of
// two emulated programmers each burn serial numbers at once, one is killed
// (kill -9) at each step of a number's life and at a random moment, and the
// chips themselves are the evidence.
// Then a kill -9 at each fixed step of a number's life, for the counter
// file and both bases.
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>
#include <random>

#include "tests/support/PostgresServer.h"
#include "tests/support/Terminal.h"

namespace {
const QString kCli = QStringLiteral(PROGRAMADOR_CLI);

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString sqlite(const QString& base, const QString& sql) {
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {base, sql});
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The serial column of a CSV record's correct lines.
QStringList correctInRecord(const QString& record) {
    const QList<QByteArray> lines = contentsOf(record).trimmed().split('\n');
    const QList<QByteArray> header = lines.value(0).split(',');
    QStringList serials;
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.value(header.indexOf("resultado")) == "correcto")
            serials << QString::fromUtf8(fields.value(header.indexOf("serie")));
    }
    return serials;
}

int serialIn(const QString& chip) {
    QFile file(chip);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const int number = std::uint8_t(bytes[0x10]) | std::uint8_t(bytes[0x11]) << 8;
    // Below the sequence's start: a socket check's pattern left by a run killed after it.
    return number >= 1000 ? number : 0;
}
}  // namespace

class LineTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder_;
    QString temp(const QString& name) const { return folder_.filePath(name); }

  private slots:
    void fourBenchesOneServerAndAKill() {
        PostgresServer server;
        if (!server.ready())
            QSKIP("no PostgreSQL server can be started here (root and postgresql)");
        writeBytes(temp("img.bin"), QByteArray(32, '\0'));
        QStringList chips;
        const auto bench = [&](int round, int bench, bool paced, const QString& crash = {}) {
            QStringList arguments{"-q",      "-t",          "sram24", "--hasta",    "0x1F",
                                  "--serie", "0x10,2,1000", "--base", server.uri(), "--todos"};
            if (!paced) arguments << "--sin-pausa";
            for (int programmer = 0; programmer < 2; ++programmer) {
                const QString chip =
                    temp(QStringLiteral("c%1-%2-%3.bin").arg(round).arg(bench).arg(programmer));
                writeBytes(chip, QByteArray(1024, '\0'));
                chips << chip;
                arguments << "--virtual=" + chip;
            }
            auto process = std::make_unique<QProcess>();
            if (!crash.isEmpty()) {
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert("PROGRAMADOR_CAIDA", crash);
                process->setProcessEnvironment(environment);
            }
            process->start(kCli, arguments + QStringList{"programar", temp("img.bin")});
            return process;
        };
        // One bench dies in each round but the last: after a reservation,
        // while burning, at a random moment, before the commit.
        const QStringList crashes{"reservado:1", "grabando:1", "", "confirmar:2", ""};
        std::mt19937 random(37);
        for (int round = 0; round < 5; ++round) {
            std::vector<std::unique_ptr<QProcess>> benches;
            for (int b = 0; b < 4; ++b)
                benches.push_back(bench(round, b, round == 2 && b == 0, b ? "" : crashes[round]));
            if (round == 2) {
                QVERIFY(benches[0]->waitForStarted());
                QThread::msleep(50 + random() % 300);
                ::kill(pid_t(benches[0]->processId()), SIGKILL);
            }
            for (auto& process : benches) QVERIFY(process->waitForFinished(60000));
            if (!crashes[round].isEmpty())
                QCOMPARE(benches[0]->exitStatus(), QProcess::CrashExit);
        }
        // The next start settles what the dead bench left.
        auto settle = bench(5, 0, false);
        QVERIFY(settle->waitForFinished(60000));
        QCOMPARE(settle->exitCode(), 0);

        QCOMPARE(server.query("SELECT count(*) FROM numeros_serie WHERE estado IN ('reservado', "
                              "'grabando')"),
                 QStringLiteral("0"));
        const QStringList correct =
            server.query("SELECT serie FROM memorias WHERE resultado = 'correcto'").split(u'\n');
        QCOMPARE(QSet<QString>(correct.begin(), correct.end()).size(), correct.size());
        QVERIFY(correct.size() >= 30);
        QStringList inChips;
        for (const QString& chip : chips)
            if (const int number = serialIn(chip)) inChips << QString::number(number);
        QCOMPARE(QSet<QString>(inChips.begin(), inChips.end()).size(), inChips.size());
        for (const QString& number : correct) QCOMPARE(inChips.count(number), 1);
        // A password is never taken in the destination, nor said back.
        QProcess refused;
        refused.start(
            kCli, {"--virtual", "-t", "sram24", "--base",
                   "postgresql://postgres:secreto@localhost/linea", "programar", temp("img.bin")});
        QVERIFY(refused.waitForFinished());
        QCOMPARE(refused.exitCode(), 2);
        QVERIFY(!refused.readAllStandardError().contains("secreto"));
    }

    // A batch at the terminal dies (kill -9) at its second chip, at one step
    // of the number's life; the next start settles it. The chips, kept as
    // evidence, hold each number once, and each correct chip has one row.
    // The diagonal runs here; CAIDAS_TODAS=1 runs every step on every store.
    void aKillAtEachStepOfANumbersLife() {
        PostgresServer server;
        const bool all = qEnvironmentVariableIsSet("CAIDAS_TODAS");
        const QStringList steps{"reservado", "grabando", "confirmar"};
        const QStringList stores{"contador", "sqlite", "postgresql"};
        writeBytes(temp("k.bin"), QByteArray(32, '\x11'));
        for (int store = 0; store < stores.size(); ++store)
            for (int step = 0; step < steps.size(); ++step) {
                if (!all && store != step) continue;
                if (store == 2 && !server.ready()) continue;
                const QString name = QStringLiteral("%1-%2").arg(stores[store], steps[step]);
                killAndSettle(name, stores[store], steps[step], server);
            }
    }

  private:
    void killAndSettle(const QString& name, const QString& store, const QString& step,
                       const PostgresServer& server) {
        const QString chip = temp(name + ".bin");
        QStringList arguments{"--virtual=" + chip, "-q", "-t", "sram24", "--hasta", "0x1F",
                              "--serie", "0x10,2,1000"};
        if (store == "contador")
            arguments << "--contador" << temp(name + ".txt") << "--registro" << temp(name + ".csv");
        else if (store == "sqlite")
            arguments << "--base" << temp(name + ".sqlite");
        else
            server.query("CREATE DATABASE \"" + name + '"'), arguments << "--base" << server.uri(name);
        arguments << "programar" << temp("k.bin");

        QStringList evidence{temp(name + "-1.bin"), temp(name + "-2.bin"), temp(name + "-3.bin")};
        writeBytes(chip, QByteArray(1024, '\0'));
        qputenv("PROGRAMADOR_CAIDA", (step + ":2").toUtf8());
        Terminal batch(kCli, QStringList{"--lote", "--sin-pausa"} + arguments);
        qunsetenv("PROGRAMADOR_CAIDA");
        // The second number is taken with the first, in the same round for
        // a gang, or as the next chip is placed in a batch.
        QVERIFY2(batch.waitFor("(q para terminar)"), qPrintable(name));
        QVERIFY(QFile::rename(chip, evidence[0]));
        writeBytes(chip, QByteArray(1024, '\0'));
        batch.type("\n");
        QVERIFY2(batch.exitCode() == -1, qPrintable(name + ": " + batch.rest()));
        QVERIFY(QFile::rename(chip, evidence[1]));

        writeBytes(chip, QByteArray(1024, '\0'));
        QProcess next;
        next.start(kCli, QStringList{"--sin-pausa"} + arguments);
        QVERIFY(next.waitForFinished(60000));
        QVERIFY2(next.exitCode() == 0, qPrintable(name + ": " + next.readAllStandardError()));
        QVERIFY(QFile::rename(chip, evidence[2]));

        QString unsettled;
        QStringList correct;
        if (store == "contador") {
            unsettled = QString::fromUtf8(contentsOf(temp(name + ".txt")));
            unsettled = unsettled.contains("reservado") || unsettled.contains("grabando") ? "1" : "0";
            correct = correctInRecord(temp(name + ".csv"));
        } else {
            const QString open = "SELECT count(*) FROM numeros_serie WHERE estado IN ('reservado', "
                                 "'grabando')";
            const QString rows = "SELECT serie FROM memorias WHERE resultado = 'correcto'";
            const bool embedded = store == "sqlite";
            unsettled = embedded ? sqlite(temp(name + ".sqlite"), open) : server.query(open, name);
            correct = (embedded ? sqlite(temp(name + ".sqlite"), rows) : server.query(rows, name))
                          .split(u'\n');
        }
        QVERIFY2(unsettled == "0", qPrintable(name));
        QStringList inChips;
        for (const QString& file : evidence)
            if (const int number = serialIn(file)) inChips << QString::number(number);
        QVERIFY2(QSet<QString>(inChips.begin(), inChips.end()).size() == inChips.size(),
                 qPrintable(name + ": " + inChips.join(u' ')));
        QVERIFY2(correct.size() >= 2, qPrintable(name));
        for (const QString& number : correct)
            QVERIFY2(inChips.count(number) == 1, qPrintable(name + ": " + number));
        QVERIFY2(QSet<QString>(correct.begin(), correct.end()).size() == correct.size(),
                 qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(LineTest)
#include "test_line.moc"
