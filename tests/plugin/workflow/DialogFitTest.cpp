// The plug-in's dialogs fit their texts in each plug-in language: every label, button and title
// within its control (measured with the control's font), every control within the dialog, for
// the request-number dialog and the processing dialog of an activation and of a reactivation,
// with each state text the processing dialog can show.
#include "TextFit.h"
#include "plugin/common/Catalogue.h"
#include "plugin/workflow/TDlgProcessing.h"
#include "plugin/workflow/TDlgRequestNumber.h"

#include <QLabel>
#include <QtTest>

using namespace quendel;

class DialogFitTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetPluginLanguage(PLUGIN_LANG_CZECH); }

    void dialogsFitTheirTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("cs") << PLUGIN_LANG_CZECH;
        QTest::newRow("en") << PLUGIN_LANG_ENGLISH;
    }

    void dialogsFitTheirTexts()
    {
        QFETCH(int, language);
        SetPluginLanguage(language);

        TDlgRequestNumber requestNumber;
        requestNumber.show();
        QStringList problems = TextFitProblems(requestNumber);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        for (const bool reactivation : {false, true}) {
            TDlgProcessing processing;
            if (reactivation)
                processing.SetReactivation("900001");
            else
                processing.SetActivationCodes("100042", "U-7781", "otp-5521");
            processing.show();
            auto* state = processing.findChild<QLabel*>(QString::number(TDlgProcessing::IDC_STATE));
            QVERIFY(state);
            for (const unsigned id : {IDS_STATUS_IN_PROGRESS, IDS_STATE_WAIT_FOR_PUBLIC_KEY,
                                      IDS_STATE_WAIT_FOR_SIGN_REQUEST, IDS_STATE_WAIT_FOR_CA_ID,
                                      IDS_STATE_WAIT_FOR_CERT, IDS_STATE_EXECUTED_OK}) {
                state->setText(QString::fromStdString(LoadPluginString(id)));
                problems = TextFitProblems(processing);
                QVERIFY2(problems.isEmpty(),
                         qPrintable(QStringLiteral("%1:\n%2").arg(
                             reactivation ? "reactivation" : "activation", problems.join(u'\n'))));
            }
        }
    }
};

QTEST_MAIN(DialogFitTest)
#include "DialogFitTest.moc"
