// One activation across processes, as in the office: this test is the host. It loads the
// plug-in through its public header, as rahost does, and runs the activation generator against
// the MSS simulator over TLS. The plug-in starts the real form program, which this test drives
// from another thread over the DevTools protocol: it waits for the data page to be filled, types
// the client's data, continues, checks the summary table and creates the request. The plug-in
// then submits it, shows the activation codes while it polls, and writes the certificate
// request, whose User and Request parts must carry what was typed and whose PKCS#10 verifies.
#include "DevToolsClient.h"
#include "ShellTestSupport.h"

#include "TestPaths.h"
#include "platform/Encoding.h"
#include "quendel/ra_plugin.h"
#include "tools/mss-simulator/MssSimulator.h"
#include "xml/TXml.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <dlfcn.h>
#include <signal.h>

#include <fstream>
#include <memory>

using shelltest::ModalAnswerer;

namespace {

const std::string kCommercial = "/TIVRA/Request/Body/Commercial";

// What the operator types on the data page, by element id.
const std::vector<std::pair<QString, QString>> kTyped = {
    {QStringLiteral("RA_TITLE1"), QStringLiteral("Ing.")},
    {QStringLiteral("RA_NAME"), QStringLiteral("Jana")},
    {QStringLiteral("RA_SURNAME"), QStringLiteral("Nováková")},
    {QStringLiteral("RA_PHONE"), QStringLiteral("+420601234567")},
    {QStringLiteral("RA_IPPID"), QStringLiteral("AB12CD")},
    {QStringLiteral("RA_STREET"), QStringLiteral("Husova")},
    {QStringLiteral("RA_HOUSE_NUM"), QStringLiteral("12")},
    {QStringLiteral("RA_CITY"), QStringLiteral("Brno")},
    {QStringLiteral("RA_PSC"), QStringLiteral("60200")},
    {QStringLiteral("RA_ANS_EMAIL"), QStringLiteral("jana.novakova@example.cz")},
};

class THostWindow : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        if (message == WM_HOST_LOG && lParam)
            log << QString::fromUtf8(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    QStringList log;
};

// The plug-in as a host loads it.
class TPlugin
{
public:
    bool Load()
    {
        m_handle = dlopen(QUENDEL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return false;
        dispatch = reinterpret_cast<RAControlDispatchFn>(dlsym(m_handle, RA_CONTROL_DISPATCH_NAME));
        dispatchVirtual = reinterpret_cast<RAControlDispatchVirtualFn>(
            dlsym(m_handle, RA_CONTROL_DISPATCH_VIRTUAL_NAME));
        return dispatch && dispatchVirtual;
    }
    ~TPlugin()
    {
        if (dispatch)
            dispatch(OP_TERM, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (m_handle)
            dlclose(m_handle);
    }
    RAControlDispatchFn dispatch = nullptr;
    RAControlDispatchVirtualFn dispatchVirtual = nullptr;

private:
    void* m_handle = nullptr;
};

// What the thread that drives the form program saw.
struct TDriverReport
{
    bool ok = false;
    QString error;
    QString revocationPassword; // pre-filled by the plug-in's command line
    QString summaryHtml;
};

quint16 FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString JsString(const QString& text)
{
    // A JSON string literal is a script string literal holding exactly the text.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Ends the form program when driving it failed, so that the plug-in's wait returns.
void EndFormProgram()
{
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (fields.size() > 1 && QString::fromLatin1(fields[1]) == ownPid &&
            exe == QStringLiteral(OSTREL_PROGRAM_PATH))
            kill(entry.toInt(), SIGTERM);
    }
}

TDriverReport DriveFormProgram(quint16 port)
{
    TDriverReport report;
    TDevToolsClient client(port);
    auto fail = [&](const QString& what) {
        report.error = what + QStringLiteral(": ") + client.LastError();
        EndFormProgram();
        return report;
    };
    if (!client.AttachToPage(60000))
        return fail(QStringLiteral("attach"));

    // Filled and ready: the data page with the revocation password of the command line in it.
    if (!client.WaitUntil(QStringLiteral("document.readyState === 'complete' &&"
                                         " location.pathname.endsWith('/data_cs.htm') &&"
                                         " document.getElementById('RA_REVOKE_PASSWD').value"),
                          60000))
        return fail(QStringLiteral("data page"));
    report.revocationPassword =
        client.Evaluate(QStringLiteral("document.getElementById('RA_REVOKE_PASSWD').value"))
            .value_or(QJsonValue())
            .toString();

    QString typing;
    for (const auto& [id, value] : kTyped)
        typing += QStringLiteral("document.getElementById(%1).value = %2;")
                      .arg(JsString(id), JsString(value));
    // The continue button runs the page's own checks and hands over to the program.
    typing += QStringLiteral("setTimeout(function () {"
                             " document.querySelector('input.my_button').click(); }, 0); true");
    if (!client.Evaluate(typing))
        return fail(QStringLiteral("typing"));

    if (!client.WaitUntil(QStringLiteral("location.pathname.endsWith('/summary_cs.htm') &&"
                                         " document.getElementById('RA_TEMPLATE_HTML')"
                                         ".innerHTML.indexOf('<table') >= 0"),
                          60000))
        return fail(QStringLiteral("summary page"));
    report.summaryHtml =
        client.Evaluate(QStringLiteral("document.getElementById('RA_TEMPLATE_HTML').innerHTML"))
            .value_or(QJsonValue())
            .toString();

    // Create the request: the program writes the file and closes.
    if (!client.Evaluate(QStringLiteral("setTimeout(function () {"
                                        " document.querySelector('input.my_button').click();"
                                        " }, 0); true")))
        return fail(QStringLiteral("create"));
    report.ok = true;
    return report;
}

std::string Text(TXml& document, const std::string& path)
{
    std::string text = "<missing " + path + ">";
    document.GetElmData(path, text);
    return text;
}

bool VerifyPkcs10(const std::string& pem, std::string& subject)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> request(
        PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr), &X509_REQ_free);
    if (!request)
        return false;
    EVP_PKEY* key = X509_REQ_get0_pubkey(request.get());
    if (!key || X509_REQ_verify(request.get(), key) != 1)
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    X509_NAME_print_ex(out.get(), X509_REQ_get_subject_name(request.get()), 0,
                       XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    subject.assign(data, size_t(length));
    return true;
}

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT

private slots:
    void activationThroughTheFormProgram();
};

void EndToEndTest::activationThroughTheFormProgram()
{
    QTemporaryDir dir;
    msssim::MssSimulator server;
    QVERIFY2(server.Start() != 0, server.LastError().c_str());

    // The host's configuration: the simulator, its CA, polling every second, the form program.
    const std::string configPath = dir.filePath(QStringLiteral("host.cfg")).toStdString();
    {
        std::ofstream config(configPath);
        config << "[GENERAL]\nDEF_LANGDLL_CODE=CZ\n"
               << "[OPTIONS]\nOPT_LOGGING=1\n"
               << "[HTTP]\nCAFILE=" << server.CaCertificateFile() << "\nTIMEOUT=30\n"
               << "[PLUGINS]\nRAPLUGIN_KAVISTO_MSS_URL=" << server.Url()
               << "\nRAPLUGIN_KAVISTO_CERTTYPE=MOBILE_QUALIFIED"
               << "\nRAPLUGIN_KAVISTO_RACERTTYPE=KAVISTO_RA"
               << "\nRAPLUGIN_KAVISTO_SYSTEM=CRM_TEST\nRAPLUGIN_KAVISTO_PAYPARENT=PP-77"
               << "\nRAPLUGIN_KAVISTO_COMMPERIOD=1\nRAPLUGIN_KAVISTO_NUBRIX=ostrel\n";
    }
    const std::string formDir = std::string(QUENDEL_BIN_DIR) + "/";
    HostContext context;
    context.configPath = configPath.c_str();
    context.formProgramDir = formDir.c_str();

    TPlugin plugin;
    QVERIFY2(plugin.Load(), dlerror());
    THostWindow window;
    QCOMPARE(plugin.dispatch(OP_INIT, &window, &context, nullptr, nullptr, nullptr, nullptr), 0);
    // The generator list as a host builds it: the plug-in's own entry, then the virtual ones.
    CString ownId, ownFlags;
    std::uint32_t major = 0, minor = 0;
    int kind = 0;
    QCOMPARE(plugin.dispatch(OP_GET_INFO, &ownId, &major, &minor, &kind, &ownFlags, nullptr), 0);
    int count = 0;
    plugin.dispatchVirtual(nullptr, OP_VIRTUAL_INIT, &window, &context, &count, nullptr, nullptr,
                           nullptr);
    QCOMPARE(count, 2);

    // The form program that the plug-in starts inherits the DevTools address.
    const quint16 port = FreePort();
    QVERIFY(port != 0);
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(port));
    TDriverReport report;
    std::unique_ptr<QThread> driver(QThread::create([&] { report = DriveFormProgram(port); }));
    driver->start();

    // The processing dialog shows the activation codes while it polls.
    QString shownUserId;
    QString shownPassword;
    QTimer observer;
    connect(&observer, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QStringLiteral("3002"))
            return;
        if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("3012")))
            shownUserId = edit->text();
        if (auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("3013")))
            shownPassword = edit->text();
    });
    observer.start(20);
    ModalAnswerer boxes;

    const std::string outputPath = dir.filePath(QStringLiteral("request.xml")).toStdString();
    CString identifier("QUENDEL");
    CString output(outputPath);
    CString outA, outB;
    int outInt = 0;
    const int result = plugin.dispatchVirtual(&identifier, OP_VIRTUAL_GENERATE, nullptr, &output,
                                              &outA, &outInt, &outB, nullptr);
    observer.stop();
    driver->wait();
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");

    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(result, RA_RESULT_OK);
    // The one box of a successful activation: the operator confirms the security identifier.
    QCOMPARE(boxes.Texts(), QStringList{QStringLiteral(
                                "Potvrzuji zadání bezpečnostního identifikátoru zobrazeného "
                                "na displeji mobilního zařízení do CRM.")});

    // The form program showed the summary of what was typed.
    QVERIFY2(report.summaryHtml.contains(QStringLiteral("Ing. Jana Nováková")),
             qPrintable(report.summaryHtml));
    QVERIFY(report.summaryHtml.contains(QStringLiteral("Brno, Husova 12, 60200")));
    QCOMPARE(report.revocationPassword.size(), 8);

    // The server got the CIF; the dialog showed its codes.
    const std::vector<msssim::RequestInfo> known = server.KnownRequests();
    QCOMPARE(known.size(), std::size_t(1));
    QCOMPARE(known[0].cif, std::string("AB12CD"));
    QCOMPARE(shownUserId.toStdString(), known[0].userId);
    QCOMPARE(shownPassword.toStdString(), known[0].loginPass);

    // The certificate request carries the typed data and the server's PKCS#10.
    TXml document;
    QVERIFY(document.Load(MbToWide(outputPath)));
    const std::string request = kCommercial + "/Request";
    const std::string user = kCommercial + "/User";
    QCOMPARE(Text(document, request + "/SendCert/Email"), std::string("jana.novakova@example.cz"));
    QCOMPARE(Text(document, request + "/RevocationPassword"),
             report.revocationPassword.toStdString());
    QCOMPARE(Text(document, request + "/Profile"), std::string("f"));
    QCOMPARE(Text(document, user + "/Name/Firstname"), std::string("Jana"));
    QCOMPARE(Text(document, user + "/Name/Surname"), std::string("Nováková"));
    QCOMPARE(Text(document, user + "/Name/TitleBefore"), std::string("Ing."));
    QCOMPARE(Text(document, user + "/Location/Street"), std::string("Husova"));
    QCOMPARE(Text(document, user + "/Location/StreetNo"), std::string("12"));
    QCOMPARE(Text(document, user + "/Location/City"), std::string("Brno"));
    QCOMPARE(Text(document, user + "/Location/ZipCode"), std::string("60200"));
    QCOMPARE(Text(document, user + "/Location/Country"), std::string("CZ"));
    QCOMPARE(Text(document, user + "/UserData/PhoneNumber"), std::string("+420601234567"));
    QCOMPARE(Text(document, user + "/UserData/Language"), std::string("cs"));
    QCOMPARE(Text(document, user + "/ApplicationIdentity/AIID"), std::string("AB12CD"));

    const std::string pkcs10 = Text(document, request + "/Pkcs10");
    QCOMPARE(pkcs10, known[0].pkcs10);
    std::string subject;
    QVERIFY2(VerifyPkcs10(pkcs10, subject), pkcs10.c_str());
    QVERIFY2(subject.find("CN=Ing. Jana Nováková") != std::string::npos, subject.c_str());
}

QTEST_MAIN(EndToEndTest)

#include "EndToEndTest.moc"
