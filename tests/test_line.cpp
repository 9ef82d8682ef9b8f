// A line of benches on one PostgreSQL server, started here: four benches of
// two emulated programmers each burn serial numbers at once, one is killed
// (kill -9) at a random moment, and the chips themselves are the evidence.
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

namespace {
const QString kCli = QStringLiteral(PROGRAMADOR_CLI);

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int serialIn(const QString& chip) {
    QFile file(chip);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    return std::uint8_t(bytes[0x10]) | std::uint8_t(bytes[0x11]) << 8;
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
        const auto bench = [&](int round, int bench, bool paced) {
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
            process->start(kCli, arguments + QStringList{"programar", temp("img.bin")});
            return process;
        };
        std::mt19937 random(37);
        for (int round = 0; round < 5; ++round) {
            std::vector<std::unique_ptr<QProcess>> benches;
            for (int b = 0; b < 4; ++b) benches.push_back(bench(round, b, round == 2 && b == 0));
            if (round == 2) {
                QVERIFY(benches[0]->waitForStarted());
                QThread::msleep(50 + random() % 300);
                ::kill(pid_t(benches[0]->processId()), SIGKILL);
            }
            for (auto& process : benches) QVERIFY(process->waitForFinished(60000));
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
        QVERIFY(correct.size() >= 40);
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
};

QTEST_GUILESS_MAIN(LineTest)
#include "test_line.moc"
