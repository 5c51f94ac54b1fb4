// The page files as resources: lookup by the lower-case names the pages and the view use,
// content types, text encoding and the two images.
#include "form/pages/Pages.h"

#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QTest>

using namespace ostrel;

// Checks the lookup, content types, encoding and images of the page resources through the
// functions of form/pages/Pages.h, each test fed by its _data rows.
class PageResourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void allFilesPresent();
    void lookup_data();
    void lookup();
    void mimeType_data();
    void mimeType();
    void textsAreUtf8_data();
    void textsAreUtf8();
    void images_data();
    void images();
};

namespace {

// QCOMPARE on lists is order-sensitive, so PageFileNames must return exactly this order.
const QStringList kExpectedFiles = {
    "BCK_BUTTON.GIF", "COMMON_CS.JS", "COMMON_EN.JS",         "COMMON_SK.JS",   "DATA_CS.HTM",
    "DATA_EN.HTM",    "DATA_SK.HTM",  "STYLE_TIVRA_THIN.CSS", "SUMMARY_CS.HTM", "SUMMARY_EN.HTM",
    "SUMMARY_SK.HTM", "TIVRA.CSS",    "TIVRA_LISTA_THIN.JPG",
};

QByteArray readResource(const QString& fileName)
{
    // Returns empty both for names that do not resolve and for files that cannot be opened, so the
    // callers test only for emptiness.
    QFile file(PageResourcePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

void PageResourcesTest::allFilesPresent()
{
    // An added or removed page file fails here until this list is changed with it.
    QCOMPARE(PageFileNames(), kExpectedFiles);
    for (const QString& name : kExpectedFiles)
        QVERIFY2(!readResource(name).isEmpty(), qPrintable(name));
}

void PageResourcesTest::lookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");

    // Lookup ignores case but always yields the stored upper-case path.
    QTest::newRow("as stored") << "DATA_CS.HTM"
                               << ":/pages/DATA_CS.HTM";
    QTest::newRow("lower case, as the view asks") << "data_sk.htm"
                                                  << ":/pages/DATA_SK.HTM";
    QTest::newRow("mixed case") << "Summary_En.Htm"
                                << ":/pages/SUMMARY_EN.HTM";
    QTest::newRow("image named by the style sheet") << "tivra_lista_thin.jpg"
                                                    << ":/pages/TIVRA_LISTA_THIN.JPG";
    // Empty names, unknown languages, pseudo-URLs and any name with a folder part, including "..",
    // must resolve to nothing.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("unknown page") << "data_de.htm"
                                  << "";
    QTest::newRow("pseudo-URL") << "URL_DATACHECK"
                                << "";
    QTest::newRow("parent path") << "../DATA_CS.HTM"
                                 << "";
    QTest::newRow("with folder") << "pages/DATA_CS.HTM"
                                 << "";
    QTest::newRow("backslash folder") << "pages\\DATA_CS.HTM"
                                      << "";
}

void PageResourcesTest::lookup()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(PageResourcePath(name), path);
    // HasPageResource has to agree with PageResourcePath on every row.
    QCOMPARE(HasPageResource(name), !path.isEmpty());
}

void PageResourcesTest::mimeType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("type");

    QTest::newRow("page") << "data_cs.htm" << QByteArray("text/html");
    QTest::newRow("script") << "COMMON_EN.JS" << QByteArray("text/javascript");
    QTest::newRow("style sheet") << "tivra.css" << QByteArray("text/css");
    QTest::newRow("jpeg") << "TIVRA_LISTA_THIN.JPG" << QByteArray("image/jpeg");
    QTest::newRow("gif") << "bck_button.gif" << QByteArray("image/gif");
    // A name without a known extension falls back to the generic binary type.
    QTest::newRow("unknown") << "URL_DATACHECK" << QByteArray("application/octet-stream");
}

void PageResourcesTest::mimeType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, type);
    QCOMPARE(PageMimeType(name), type);
}

void PageResourcesTest::textsAreUtf8_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("declaresCharset");
    // Only files ending in .HTM, .JS or .CSS get rows, so the two images are left out; only the
    // pages are expected to declare a charset.
    for (const QString& name : kExpectedFiles) {
        if (name.endsWith(".HTM"))
            QTest::newRow(qPrintable(name)) << name << true;
        else if (name.endsWith(".JS") || name.endsWith(".CSS"))
            QTest::newRow(qPrintable(name)) << name << false;
    }
}

// The engine decodes the pages by the charset their meta element declares, and the scripts as
// the pages' encoding; a stray byte of another code page would show as a broken letter.
void PageResourcesTest::textsAreUtf8()
{
    QFETCH(QString, name);
    QFETCH(bool, declaresCharset);
    const QByteArray bytes = readResource(name);
    QVERIFY(!bytes.isEmpty());
    // A byte-order mark at the start would be decoded as a stray character before the markup.
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "no byte-order mark");
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder reports invalid UTF-8 through hasError() instead of failing the call.
    const QString text = decoder(bytes);
    QVERIFY2(!decoder.hasError(), qPrintable(name));
    if (declaresCharset) {
        const qsizetype meta =
            text.indexOf(R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)");
        // The meta element must follow something else in the page, so it cannot sit at position 0.
        QVERIFY(meta > 0);
        // The engine looks for the declaration in the first 1024 bytes only.
        QVERIFY(meta < 900);
    }
}

void PageResourcesTest::images_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");

    // The exact pixel sizes catch a replaced or rescaled image.
    QTest::newRow("header strip") << "tivra_lista_thin.jpg" << QByteArray("jpeg") << QSize(960, 85);
    QTest::newRow("button background") << "bck_button.gif" << QByteArray("gif") << QSize(3, 26);
}

void PageResourcesTest::images()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    const QByteArray bytes = readResource(name);
    QImage image;
    QVERIFY(image.loadFromData(bytes, format.constData()));
    QCOMPARE(image.size(), size);
    // Not a blank picture: the strip shows its blue and a light mark, the button a gradient.
    QSet<QRgb> colours;
    // Every pixel's value goes into the set, so a plain or nearly blank image gives only a few
    // distinct colours and fails the check below.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY(colours.size() > 8);
}

QTEST_GUILESS_MAIN(PageResourcesTest)
#include "PageResourcesTest.moc"
