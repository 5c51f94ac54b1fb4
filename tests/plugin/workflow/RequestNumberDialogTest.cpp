// The request-number dialog of the reactivation: texts, the controls of template 3004, and the
// OK check that refuses blank input and strips surrounding white space.
#include "plugin/common/Catalogue.h"
#include "plugin/workflow/TDlgRequestNumber.h"
#include "tests/support/AccessibleTree.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace quendel;

class RequestNumberDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs cleanup after each test, and texts() changes the plug-in's global language, so Czech
    // is restored for whatever runs next.
    void cleanup() { SetPluginLanguage(PLUGIN_LANG_CZECH); }

    void texts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("czech") << PLUGIN_LANG_CZECH
                               << QStringLiteral("Zadejte číslo servisního požadavku")
                               << QStringLiteral(
                                      "Zadejte číslo servisního požadavku pro reaktivaci aplikace")
                               << QStringLiteral("&Storno");
        QTest::newRow("english") << PLUGIN_LANG_ENGLISH
                                 << QStringLiteral("Type the service request number")
                                 << QStringLiteral("Type the service request number to reactivate")
                                 << QStringLiteral("&Cancel");
    }

    void texts()
    {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        QFETCH(QString, cancel);
        SetPluginLanguage(language);

        TDlgRequestNumber dialog;
        // The controls are found by their object names; QVERIFY fails the row at once if any is
        // missing, before the pointers are used.
        auto* promptLabel = dialog.findChild<QLabel*>(QStringLiteral("3023"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("3020"));
        auto* okButton = dialog.findChild<QPushButton*>(QStringLiteral("1"));
        auto* cancelButton = dialog.findChild<QPushButton*>(QStringLiteral("2"));
        QVERIFY(promptLabel && edit && okButton && cancelButton);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(promptLabel->text(), prompt);
        QCOMPARE(cancelButton->text(), cancel);
        // The OK text is the same in both languages, unlike Cancel, which each row gives.
        QCOMPARE(okButton->text(), QStringLiteral("OK")); // the template's own text
        // The edit has no label of its own for assistive tools, so its accessible name has to
        // carry the prompt text.
        QCOMPARE(edit->accessibleName(), prompt);

        // What a screen reader finds: the field named by the prompt, every control named.
        dialog.show();
        // The dialog must be shown and exposed before the accessibility tree holds its nodes.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const testsupport::AccessibleNode field = testsupport::NodeOf(edit);
        QCOMPARE(field.role, QAccessible::EditableText);
        QCOMPARE(field.name, prompt);
        QCOMPARE(testsupport::NodeOf(&dialog).name, title);
        // An empty list means every control in the dialog reports a name.
        QCOMPARE(testsupport::UnnamedControls(&dialog), QStringList());
    }

    void okButton_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("requestNumber");
        // An empty QString types nothing, so OK is pressed on an empty field.
        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("blanks only") << QStringLiteral("    ") << false << QString();
        QTest::newRow("tabs and blanks") << QStringLiteral(" \t \t") << false << QString();
        QTest::newRow("plain") << QStringLiteral("900001") << true << QStringLiteral("900001");
        QTest::newRow("surrounding blanks")
            << QStringLiteral("  900001 \t") << true << QStringLiteral("900001");
        // Only the ends are trimmed: " SR 12 " yields "SR 12" with its inner blank kept.
        QTest::newRow("inner blank kept")
            << QStringLiteral(" SR 12 ") << true << QStringLiteral("SR 12");
    }

    void okButton()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, requestNumber);

        TDlgRequestNumber dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("3020"));
        QVERIFY(edit);
        // keyClicks sends one key event per character, as a user typing would, so the tabs reach
        // the field as well.
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);

        // A refused OK leaves the dialog open. Its result then stays at QDialog's initial value,
        // which equals Rejected.
        QCOMPARE(dialog.isVisible(), !accepted);
        QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // On refusal the request number stays empty; on acceptance it holds the trimmed text, e.g.
        // "  900001 \t" gives "900001".
        QCOMPARE(QString::fromStdString(dialog.RequestNumber()), requestNumber);
    }

    void enterKeyChecksLikeOk()
    {
        TDlgRequestNumber dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("3020"));
        // Two blanks and Return are refused. The next keys are appended to the field, so it reads
        // "  77 ", and trimming that gives "77".
        QTest::keyClicks(edit, QStringLiteral("  "));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QTest::keyClicks(edit, QStringLiteral("77 "));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.RequestNumber(), std::string("77"));
    }

    void cancelButtonRejects()
    {
        TDlgRequestNumber dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("3020")),
                         QStringLiteral("123"));
        // "123" was typed, yet Cancel leaves RequestNumber empty, so the number is taken only when
        // OK passes its check.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.RequestNumber().empty());
    }
};

// QTEST_MAIN makes the application object the dialogs need; the moc include that follows is
// required because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(RequestNumberDialogTest)
#include "RequestNumberDialogTest.moc"
