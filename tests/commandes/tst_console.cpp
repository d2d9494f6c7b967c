// Windows: Ctrl+C, Ctrl+Break and the console's close during a run ("--batch") and an undo
// ("--annuler"). The event reaches the program as the system delivers it: a thread started in
// the program at the system's console control routine, which calls the program's handlers.
// Ctrl+C ends the command with 130, the others with 143, the interruption's own lines
// printed, within a few seconds while a statement is running on the server.
#include "common/BaseTemporaire.h"
#include "common/ProgrammeEssai.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <windows.h>

namespace {

// A statement that takes a minute unless it is cancelled: on the messages' insertion (the
// run's second operation) or on their deletion (the undo's).
QString declencheurLent(const char* quand)
{
    return QStringLiteral("CREATE TRIGGER T_LENT FOR CLIENTS_MESSAGE %1 AS "
                          "DECLARE FIN TIMESTAMP; DECLARE I INTEGER = 0; "
                          "BEGIN FIN = DATEADD(60 SECOND TO CAST('NOW' AS TIMESTAMP)); "
                          "WHILE (CAST('NOW' AS TIMESTAMP) < FIN) DO I = I + 1; END")
        .arg(QLatin1String(quand));
}

const QByteArray kLot = "[Selection]\nrgSource=2\n[Options]\ncbIncPrel=1\ncbMsg=1\nMemo1=Bonjour\ncbCreate=1\n";

// Delivers `evenement` to process `pid` the way the system does, through the control routine
// that every Windows process has at the same address.
bool envoyer(qint64 pid, DWORD evenement)
{
    FARPROC routine = ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    if (!routine)
        routine = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    const HANDLE processus = ::OpenProcess(PROCESS_ALL_ACCESS, FALSE, DWORD(pid));
    if (!routine || !processus)
        return false;
    LPTHREAD_START_ROUTINE debut;
    static_assert(sizeof debut == sizeof routine);
    std::memcpy(&debut, &routine, sizeof debut);
    const HANDLE fil = ::CreateRemoteThread(processus, nullptr, 0, debut, reinterpret_cast<void*>(quintptr(evenement)), 0, nullptr);
    ::CloseHandle(processus);
    if (!fil)
        return false;
    ::CloseHandle(fil);
    return true;
}

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void evenements_data()
    {
        QTest::addColumn<QString>("commande");
        QTest::addColumn<int>("evenement");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("premiereLigne");   // of standard output
        const QString lot = QStringLiteral("Traitement interrompu : 1 opération(s) terminée(s) sur 3.");
        const QString annulation = QStringLiteral("Annulation du traitement du ");
        QTest::newRow("Ctrl+C, run") << "--batch" << int(CTRL_C_EVENT) << 130 << lot;
        QTest::newRow("Ctrl+Break, run") << "--batch" << int(CTRL_BREAK_EVENT) << 143 << lot;
        QTest::newRow("console closed, run") << "--batch" << int(CTRL_CLOSE_EVENT) << 143 << lot;
        QTest::newRow("Ctrl+C, undo") << "--annuler" << int(CTRL_C_EVENT) << 130 << annulation;
        QTest::newRow("Ctrl+Break, undo") << "--annuler" << int(CTRL_BREAK_EVENT) << 143 << annulation;
        QTest::newRow("console closed, undo") << "--annuler" << int(CTRL_CLOSE_EVENT) << 143 << annulation;
    }

    void evenements()
    {
        QFETCH(QString, commande);
        QFETCH(int, evenement);
        QFETCH(int, code);
        QFETCH(QString, premiereLigne);
        const BaseTemporaire base(qEnvironmentVariable("MSP_TESTDB"));
        ProgrammeEssai programme;
        programme.configurer(base.chemin);
        ProgrammeEssai::ecrire(programme.d(QStringLiteral("job.ini")), kLot);
        QStringList arguments{QStringLiteral("--batch"), programme.d(QStringLiteral("job.ini"))};
        if (commande == QLatin1String("--annuler")) {
            const ProgrammeEssai::Resultat run = programme.lancer(arguments << QStringLiteral("--yes"));
            QVERIFY2(run.code == 0, qPrintable(run.sortie + run.erreurs));
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Journal d'annulation : (.+)$"),
                                                                 QRegularExpression::MultilineOption)
                                                  .match(run.sortie);
            QVERIFY2(m.hasMatch(), qPrintable(run.sortie));
            arguments = {QStringLiteral("--annuler"), m.captured(1).trimmed()};
            base.executer({declencheurLent("BEFORE DELETE")});
        } else {
            base.executer({declencheurLent("BEFORE INSERT")});
        }

        QProcess p;
        programme.demarrer(p, arguments);
        QVERIFY(p.waitForStarted(10000));
        fb::Database surveillance;
        base.ouvrir(surveillance);
        QVERIFY2(QTest::qWaitFor([&] { return p.state() != QProcess::Running || DeclencheurEnCours(surveillance, QStringLiteral("T_LENT")); },
                                 60000),
                 p.readAllStandardError().constData());
        surveillance.close();
        QVERIFY(p.state() == QProcess::Running);
        QVERIFY(envoyer(p.processId(), DWORD(evenement)));
        QElapsedTimer t;
        t.start();
        const bool fini = p.waitForFinished(15000);
        if (!fini) {
            p.kill();
            p.waitForFinished();
        }
        const QString sortie = QString::fromUtf8(p.readAllStandardOutput()).remove(u'\r');
        const QString erreurs = QString::fromUtf8(p.readAllStandardError()).remove(u'\r');
        const QString texte = QStringLiteral("exit %1 after %2 ms\n%3\n%4").arg(p.exitCode()).arg(t.elapsed()).arg(sortie, erreurs);
        QVERIFY2(fini, qPrintable(texte));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == code, qPrintable(texte));
        QVERIFY2(sortie.startsWith(premiereLigne), qPrintable(texte));
        if (commande == QLatin1String("--annuler"))
            QVERIFY2(erreurs.contains(QStringLiteral("interrompu")), qPrintable(texte));
    }
};

QTEST_MAIN(TestConsole)
#include "tst_console.moc"
