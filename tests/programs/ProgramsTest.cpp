// Each program answers --help and --version where no display can be reached; the options and
// arguments its help lists are those its manual page lists; a program that opens windows says in
// one line that there is no display and exits with a code its manual page lists; the simulator
// lists the states it knows and refuses another.
#include "TestPaths.h"
#include "quendel/ra_plugin.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct TProgram
{
    const char* name;
    const char* path;
    const char* manual; ///< scdoc source, relative to the source tree
    bool needsDisplay;
};

const TProgram kPrograms[] = {
    {"rahost", RAHOST_PROGRAM, "host/rahost.1.scd", true},
    {"ostrel", OSTREL_PROGRAM, "form/ostrel.1.scd", true},
    {"mss-simulator", SIMULATOR_PROGRAM, "tools/mss-simulator/mss-simulator.1.scd", false},
};

struct TRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program where no display can be reached, or with Qt's offscreen platform.
TRun RunWithoutDisplay(const QString& program, const QStringList& arguments,
                       bool offscreen = false)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Options ("--name", "-h") and arguments ("name=") that the help text lists: the entries are the
// lines that begin with blanks and then "-" or a lower-case "name=", up to the gap before their
// description.
QSet<QString> HelpEntries(const QString& help)
{
    QSet<QString> entries;
    static const QRegularExpression entryLine(QStringLiteral("^ +(-|[a-z]+=)"));
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z0-9-]*)"));
    static const QRegularExpression argument(QStringLiteral("^([a-z]+)="));
    for (const QString& line : help.split(u'\n')) {
        if (!entryLine.match(line).hasMatch())
            continue;
        const QString head = line.trimmed().split(QRegularExpression(QStringLiteral(" {2,}")))[0];
        if (const auto m = argument.match(head); m.hasMatch())
            entries << m.captured(1) + u'=';
        for (auto it = option.globalMatch(head); it.hasNext();)
            entries << it.next().captured(1);
    }
    return entries;
}

// The same from the manual page's OPTIONS and ARGUMENTS sections: the item lines, which begin
// with "*".
QSet<QString> ManualEntries(const QString& manual)
{
    QSet<QString> entries;
    static const QRegularExpression option(QStringLiteral("\\*(--?[a-z][a-z0-9-]*)\\*"));
    static const QRegularExpression argument(QStringLiteral("^\\*([a-z]+)\\*="));
    bool inList = false;
    for (const QString& line : manual.split(u'\n')) {
        if (line.startsWith(QLatin1String("# "))) {
            inList = line == QLatin1String("# OPTIONS") || line == QLatin1String("# ARGUMENTS");
            continue;
        }
        if (!inList || !line.startsWith(u'*'))
            continue;
        if (const auto m = argument.match(line); m.hasMatch())
            entries << m.captured(1) + u'=';
        for (auto it = option.globalMatch(line); it.hasNext();)
            entries << it.next().captured(1);
    }
    return entries;
}

QString Section(const QString& manual, const QString& title)
{
    const qsizetype start = manual.indexOf(QStringLiteral("\n# ") + title + u'\n');
    if (start < 0)
        return {};
    const qsizetype end = manual.indexOf(QStringLiteral("\n# "), start + 1);
    return manual.mid(start, end < 0 ? -1 : end - start);
}

QString Sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ');
}

} // namespace

class ProgramsTest : public QObject
{
    Q_OBJECT

private slots:
    void helpVersionAndManual_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kPrograms)); ++i)
            QTest::newRow(kPrograms[i].name) << i;
    }

    void helpVersionAndManual()
    {
        QFETCH(int, index);
        const TProgram& program = kPrograms[index];
        QFile file(QStringLiteral(QUENDEL_SOURCE_DIR "/") + QLatin1String(program.manual));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString manual = QString::fromUtf8(file.readAll());

        const TRun help = RunWithoutDisplay(program.path, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.err.isEmpty(), help.err.constData());
        const QSet<QString> helpEntries = HelpEntries(QString::fromUtf8(help.out));
        const QSet<QString> manualEntries = ManualEntries(manual);
        QVERIFY2(helpEntries.contains(QStringLiteral("--version")), help.out.constData());
        QVERIFY2(helpEntries == manualEntries,
                 qPrintable(QStringLiteral("only in --help: %1; only in the manual page: %2")
                                .arg(Sorted(helpEntries - manualEntries),
                                     Sorted(manualEntries - helpEntries))));

        const TRun version = RunWithoutDisplay(program.path, {QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray(program.name) + " " QUENDEL_VERSION_STRING "\n");

        if (program.needsDisplay) {
            // Started with no arguments but the display missing: one line, a listed exit code.
            const TRun run = RunWithoutDisplay(program.path, {});
            QVERIFY2(run.exitCode > 0, run.err.constData());
            QCOMPARE(run.err.count('\n'), 1);
            QVERIFY2(run.err.startsWith(QByteArray(program.name) + ": no display"),
                     run.err.constData());
            QVERIFY2(
                Section(manual, QStringLiteral("EXIT STATUS"))
                    .contains(QStringLiteral("\n*%1*\n").arg(run.exitCode)),
                qPrintable(
                    QStringLiteral("exit code %1 is not in the manual page").arg(run.exitCode)));
        }
    }

    // rahost's own options reach rahost only; Qt, which shares some names, sees none of them.
    void hostOptionsAreNotQtOptions()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.filePath(QStringLiteral("rahost.cfg"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[GENERAL]\nDEF_LANGDLL_CODE=EN\n");
        file.close();
        const TRun run = RunWithoutDisplay(
            RAHOST_PROGRAM,
            {QStringLiteral("--config"), config, QStringLiteral("--generate"),
             QStringLiteral("QUENDEL"), QStringLiteral("--output"), dir.filePath(QStringLiteral("out.xml")),
             QStringLiteral("--plugin"), dir.filePath(QStringLiteral("missing.so"))},
            true);
        QCOMPARE(run.exitCode, 1);
        // Qt reads "--plugin FILE" as a Qt plug-in to load and complains that it has none.
        QVERIFY2(!run.err.contains("No such plugin"), run.err.constData());
        QVERIFY2(run.err.contains("missing.so"), run.err.constData());
    }

    void simulatorListsItsStatesAndRefusesOthers()
    {
        const QByteArray help =
            RunWithoutDisplay(SIMULATOR_PROGRAM, {QStringLiteral("--help")}).out;
        QFile file(QStringLiteral(QUENDEL_SOURCE_DIR "/tools/mss-simulator/mss-simulator.1.scd"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray manual = file.readAll();
        for (const char* state :
             {"STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY", "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST",
              "STATE_SREQUIREMENT_WAIT_FOR_CA_ID", "STATE_SREQUIREMENT_WAIT_FOR_CERT",
              "STATE_SREQUIREMENT_EXCUTED_OK", "STATE_SREQUIREMENT_EXCUTED_ERROR"}) {
            QVERIFY2(help.contains(state), state);
            QVERIFY2(manual.contains(state), state);
        }
        const TRun refused =
            RunWithoutDisplay(SIMULATOR_PROGRAM, {QStringLiteral("--service-request"),
                                                  QStringLiteral("900001=STATE_WAIT_FOR_CA_ID")});
        QCOMPARE(refused.exitCode, 64);
        QCOMPARE(refused.err.count('\n'), 1);
        QVERIFY2(refused.err.contains("unknown state STATE_WAIT_FOR_CA_ID"),
                 refused.err.constData());
        QVERIFY2(refused.err.count("--help") == 1, refused.err.constData());
    }
};

QTEST_MAIN(ProgramsTest)
#include "ProgramsTest.moc"
