// The language pages and scripts are written at build time from one source per page kind and a
// text table per language. What the program serves must stay byte for byte what the reference
// copies under tests/data/form/pages-reference hold, so that every change of a served page is
// seen and committed on purpose. The copies are written by the generator, never by hand: after a
// change to the pages' sources, renew them with
//   python3 form/pages/tools/make_pages.py --reference tests/data/form/pages-reference
// and look at git diff before committing them.
#include "form/pages/Pages.h"

#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace ostrel;

class PageReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsReference_data();
    void sameBytesAsReference();
};

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The number and both versions of the first line that differs. Lines are split at line feeds
// only, and a carriage return is shown as "\r", so that a changed line ending shows too.
QByteArray firstDifference(const QByteArray& served, const QByteArray& reference)
{
    const QList<QByteArray> servedLines = served.split('\n');
    const QList<QByteArray> referenceLines = reference.split('\n');
    const auto line = [](const QList<QByteArray>& lines, qsizetype i) {
        return i < lines.size() ? QByteArray(lines[i]).replace("\r", "\\r") : "(none)";
    };
    qsizetype i = 0;
    while (i < servedLines.size() && i < referenceLines.size() &&
           servedLines[i] == referenceLines[i])
        ++i;
    return "first differing line: " + QByteArray::number(i + 1) +
           "\n   served: " + line(servedLines, i) + "\nreference: " + line(referenceLines, i);
}

} // namespace

void PageReferenceTest::sameBytesAsReference_data()
{
    QTest::addColumn<QString>("name");
    for (const char* kind : {"DATA_%1.HTM", "SUMMARY_%1.HTM", "COMMON_%1.JS"})
        for (const char* lang : {"CS", "EN", "SK"}) {
            const QString name = QString::fromLatin1(kind).arg(QLatin1String(lang));
            QTest::newRow(qPrintable(name)) << name;
        }
}

void PageReferenceTest::sameBytesAsReference()
{
    QFETCH(QString, name);
    const QByteArray reference = readFile(
        QDir(QStringLiteral(QUENDEL_TEST_DATA_DIR "/form/pages-reference")).filePath(name));
    QVERIFY2(!reference.isEmpty(), "reference copy missing");
    const QString path = PageResourcePath(name);
    QCOMPARE(path, QString::fromLatin1(kPageResourcePrefix) + u'/' + name);
    const QByteArray served = readFile(path);
    if (served != reference)
        QFAIL(firstDifference(served, reference) +
              "\nWhen the change is intended, renew the copies: python3 "
              "form/pages/tools/make_pages.py --reference tests/data/form/pages-reference");
}

QTEST_GUILESS_MAIN(PageReferenceTest)
#include "PageReferenceTest.moc"
