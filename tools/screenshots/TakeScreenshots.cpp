// Takes the screenshots of docs/ from the real windows: the form program's data page, a failed
// check with its message box and the summary in each language, and the plug-in's processing
// dialog in both of its languages, and rahost's connection check report. Run it under an X server
// (scripts/screenshots.sh).
//
//   take_screenshots OUTPUT_DIR
#include "form/data/AppSettings.h"
#include "host/CCheckConnectionWindow.h"
#include "host/CHostMainWindow.h"
#include "form/shell/MainFrame.h"
#include "form/shell/OstrelApp.h"
#include "form/shell/OstrelView.h"
#include "form/shell/QtMessageBoxes.h"
#include "platform/QtTranslations.h"
#include "plugin/common/Catalogue.h"
#include "plugin/protocol/TXmlTivraAnsw.h"
#include "plugin/ui/QtStandardTexts.h"
#include "plugin/workflow/TDlgProcessing.h"
#include "tools/mss-simulator/MssSimulator.h"
#include "tools/screenshots/ShotSupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPixmap>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>
#include <functional>

namespace {

void RunScript(QWebEnginePage* page, const QString& script)
{
    bool done = false;
    page->runJavaScript(script, [&done](const QVariant&) { done = true; });
    WaitFor([&] { return done; });
}

QString TypeScript(const QStringList& assignments)
{
    QString script;
    for (const QString& assignment : assignments) {
        const QString id = assignment.section(u'=', 0, 0);
        const QString value = assignment.section(u'=', 1);
        script += QStringLiteral("document.getElementById('%1').value = decodeURIComponent('%2');")
                      .arg(id, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    return script;
}

const QStringList kClient = {"RA_NAME=Jana",
                             "RA_SURNAME=Nováková",
                             "RA_STREET=Dlouhá",
                             "RA_HOUSE_NUM=12",
                             "RA_CITY=Brno",
                             "RA_PSC=60200",
                             "RA_PHONE=+420601123456",
                             "RA_IPPID=A1B2C3",
                             "RA_ANS_EMAIL=jana.novakova@example.cz",
                             "RA_REVOKE_PASSWD=Heslo2024"};

bool ShootForm(const QString& outDir, const QString& lang)
{
    ostrel::DeleteAppSettings();
    // "cz" is the code that chooses Czech.
    ostrel::AppSettings().m_guiLanguageCode =
        lang == QLatin1String("cs") ? QStringLiteral("cz") : lang;
    ostrel::CMainFrame frame;
    if (!frame.Create())
        return false;
    ostrel::SetAppMainWindow(&frame);
    frame.resize(980, 760);
    frame.move(10, 10);
    frame.show();
    ostrel::COstrelView* view = frame.View();
    int loads = 0;
    QObject::connect(view, &ostrel::COstrelView::documentComplete, [&loads] { ++loads; });
    frame.StartRequest();
    if (!WaitFor([&] { return loads == 1; }))
        return false;
    QWebEnginePage* page = view->page();

    // The data page as it opens, with the first lines typed.
    RunScript(page, TypeScript(kClient.mid(0, 2)));
    Settle();
    bool ok = Save(ShootWindow(frame), outDir + "/form-data-" + lang + ".png");

    // A failed check: the surname left empty; the picture is taken while the box is open.
    RunScript(page, TypeScript(kClient) + TypeScript({"RA_SURNAME="}));
    bool shot = false;
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || shot)
            return;
        shot = true;
        // Out of the way of the field it speaks of, which the picture is about.
        box->move(frame.x() + frame.width() - box->width() - 60, frame.y() + 330);
        Settle();
        const QRect both = frame.frameGeometry().united(box->frameGeometry());
        ok = Save(frame.screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height()),
                  outDir + "/form-check-" + lang + ".png") &&
             ok;
        box->accept();
    });
    boxWatch.start(50);
    RunScript(page, "setTimeout(function () { Continue(); }, 0);");
    ok = WaitFor([&] { return shot; }) && ok;
    boxWatch.stop();

    // The summary of the whole client.
    RunScript(page, TypeScript(kClient));
    RunScript(page, "setTimeout(function () { Continue(); }, 0);");
    ok = WaitFor([&] { return loads == 2; }) && ok;
    Settle();
    ok = Save(ShootWindow(frame), outDir + "/form-summary-" + lang + ".png") && ok;

    ostrel::SetAppMainWindow(nullptr);
    return ok;
}

bool ShootProcessingDialog(const QString& outDir, int language, const QString& name)
{
    quendel::SetPluginLanguage(language);
    const auto qtTexts = quendel::InstallPluginQtTexts(language);
    quendel::TDlgProcessing dialog;
    dialog.SetActivationCodes("100042", "K7M2PX", "493017");
    dialog.SetPeriod(3600 * 1000);
    dialog.SetGetReqCall([](const std::string&, quendel::TGetReqResult& answer, std::string&) {
        answer.State = "STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST";
        return 0;
    });
    dialog.move(40, 40);
    dialog.show();
    dialog.GetReq();
    Settle();
    return Save(ShootWindow(dialog), outDir + "/processing-" + name + ".png");
}

// rahost's connection check on a configuration for the simulator: `language` is the
// configuration's DEF_LANGDLL_CODE; `login` makes the server demand a password that the
// configuration lacks, so that the report shows a failed step and what to change.
bool ShootConnectionCheck(const QString& outDir, const QString& language, bool login,
                          const QString& name)
{
    msssim::MssSimulatorOptions options;
    if (login) {
        options.loginUser = "office";
        options.loginPassword = "secret";
    }
    msssim::MssSimulator sim(options);
    QTemporaryDir dir;
    if (sim.Start() == 0 || !dir.isValid())
        return false;
    HostOptions host;
    host.configPath = dir.filePath(QStringLiteral("rahost.cfg"));
    QFile config(host.configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("[GENERAL]\nDEF_LANGDLL_CODE=%1\n[OPTIONS]\nOPT_USEIEPARAMS=0\n"
                                "[HTTP]\nTIMEOUT=30\nCAFILE=%2\n[PLUGINS]\n"
                                "RAPLUGIN_KAVISTO_MSS_URL=%3\n")
                     .arg(language, QString::fromStdString(sim.CaCertificateFile()),
                          QString::fromStdString(sim.Url()))
                     .toUtf8());
    config.close();
    CHostMainWindow window(host);
    window.move(10, 10);
    window.show();
    window.CheckConnectionAction()->trigger();
    CCheckConnectionWindow* check = window.CheckWindow();
    check->move(60, 60);
    if (!WaitFor([&] { return !check->IsRunning(); }))
        return false;
    Settle();
    return Save(ShootWindow(*check), outDir + "/rahost-check-" + name + ".png");
}

} // namespace

int main(int argc, char** argv)
{
    ostrel::COstrelApp::PrepareProcess();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: take_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    // No definition file of the current directory may choose for the pictures.
    QDir::setCurrent(QDir::tempPath());

    ostrel::CQtMessageBoxes boxes;
    ostrel::SetMessageBoxes(&boxes);
    bool ok = true;
    for (const QString lang : {"cs", "en", "sk"})
        ok = ShootForm(outDir, lang) && ok;
    ostrel::SetMessageBoxes(nullptr);
    ok = ShootProcessingDialog(outDir, quendel::PLUGIN_LANG_CZECH, "cs") && ok;
    ok = ShootProcessingDialog(outDir, quendel::PLUGIN_LANG_ENGLISH, "en") && ok;
    ok = ShootConnectionCheck(outDir, QStringLiteral("CZ"), false, "cs") && ok;
    ok = ShootConnectionCheck(outDir, QStringLiteral("EN"), true, "en") && ok;
    return ok ? 0 : 1;
}
