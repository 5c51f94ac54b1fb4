// The plug-in driven as a host drives it: the public header only, the library loaded with dlopen.
// Every test loads its own copy of the library, so each starts from the state after load. The
// plug-in's boxes are real modal windows; the tests answer them through their widgets.
#include "TestPaths.h"
#include "quendel/ra_plugin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One entry in the ordered record of everything the plug-in showed the host.
// TTestHost::SendMessage and TBoxAnswerer::Answer both append to the same vector, so a test can
// check the order of log lines, status clears and boxes as well as their text.
struct TEvent
{
    std::string kind; // "log", "status", "clear", "box"
    std::string text;
};

// The host window: records log lines, status messages and the boxes answered by TBoxAnswerer.
class TTestHost : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override
    {
        // For both handled messages lParam carries a pointer to a NUL-terminated string. A null
        // pointer is recorded as an empty text, because std::string cannot be built from a null
        // pointer.
        const char* text = reinterpret_cast<const char*>(lParam);
        if (message == WM_HOST_LOG)
            events.push_back({"log", text ? text : ""});
        else if (message == WM_HOST_STATUS)
            events.push_back({wParam == HOST_STATUS_CLEAR ? "clear" : "status", text ? text : ""});
        // Messages other than WM_HOST_LOG and WM_HOST_STATUS are dropped unrecorded, and every
        // call returns 0 whether or not it was recorded.
        return 0;
    }
    // The plug-in gets this widget as the owner of its boxes, and ownEntryGivesTheErrorBoxFor123
    // compares a box's parent with its address. The widget is never shown.
    QWidget* MainWidget() override { return &widget; }

    // Filters the shared event record down to the "log" entries, in the order they arrived. It
    // returns a copy, so callers can count lines or test for emptiness without touching the
    // record.
    std::vector<std::string> Logs() const
    {
        std::vector<std::string> lines;
        for (const TEvent& e : events)
            if (e.kind == "log")
                lines.push_back(e.text);
        return lines;
    }
    // Matches a whole line exactly, not a substring. Each expected text must therefore reproduce
    // the plug-in's line character for character, including spaces around "ID=".
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : Logs())
            if (l == line)
                return true;
        return false;
    }

    // Public so that TBoxAnswerer can append "box" entries and tests can clear it after setup,
    // which makes later counts start at the generation.
    std::vector<TEvent> events;
    QWidget widget;
};

// While alive, presses OK on every message box that becomes the active modal widget and
// records its text, icon and owner.
class TBoxAnswerer
{
public:
    // The timer polls every 5 ms for as long as the answerer lives. Its timeouts are delivered
    // inside the nested event loop a modal box runs, which is how the box gets answered while the
    // plug-in's call is still blocked. Tests put the answerer in its own block so polling stops
    // before their final checks.
    explicit TBoxAnswerer(TTestHost& host) : m_host(host)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start();
    }

    // A box as it was seen just before it was closed. The parent pointer is only compared, never
    // dereferenced.
    struct TBox
    {
        QString text;
        QMessageBox::Icon icon;
        QWidget* parent;
    };
    std::vector<TBox> boxes;

private:
    // Acts only when the active modal widget is a QMessageBox; any other modal window, such as a
    // file dialog, is left open. The box is recorded both here and in the host's event record, so
    // its place among the log lines can be checked.
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Text, icon and owner are copied before the box is closed, since they cannot be read from
        // it afterwards.
        boxes.push_back({box->text(), box->icon(), box->parentWidget()});
        m_host.events.push_back({"box", box->text().toStdString()});
        // button() returns null when the box has no OK button. Such a box, for example a Yes/No
        // question, is closed with reject() instead.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok)
            ok->click();
        else
            box->reject();
    }

    // A reference, so the host must outlive the answerer. Every test declares the host first,
    // which means it is destroyed last.
    TTestHost& m_host;
    QTimer m_timer;
};

// A private copy of the plug-in, loaded fresh.
class TPlugin
{
public:
    // Copies the library to a new file before loading it, because dlopen of a path that is already
    // loaded returns the same handle and therefore the same static state. If the copy or the load
    // fails, the pointers stay null and Ok() reports false.
    explicit TPlugin(const QString& dir)
    {
        // The counter is shared by every instance in the process, so each copy gets a path that
        // was never loaded before: the first TPlugin loads libquendel-1.so, the second
        // libquendel-2.so, even though each test uses a new directory.
        static int counter = 0;
        const QString copy = dir + QStringLiteral("/libquendel-%1.so").arg(++counter);
        if (!QFile::copy(QStringLiteral(QUENDEL_PLUGIN_PATH), copy))
            return;
        // RTLD_NOW resolves every symbol at load, RTLD_LOCAL keeps the copies' symbols from
        // binding to one another, and RTLD_NODELETE leaves the copy mapped after dlclose.
        m_handle = dlopen(copy.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle)
            return;
        // Both entry points are looked up by the names the public header defines. If either is
        // missing, Ok() is false.
        m_dispatch =
            reinterpret_cast<RAControlDispatchFn>(dlsym(m_handle, RA_CONTROL_DISPATCH_NAME));
        m_virtual = reinterpret_cast<RAControlDispatchVirtualFn>(
            dlsym(m_handle, RA_CONTROL_DISPATCH_VIRTUAL_NAME));
    }
    ~TPlugin()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    bool Ok() const { return m_dispatch && m_virtual; }

    // Forwards to the plain entry point with the operation first. Operands a test does not name
    // are passed as null pointers.
    int D(int op, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr, void* p4 = nullptr,
          void* p5 = nullptr, void* p6 = nullptr)
    {
        return m_dispatch(op, p1, p2, p3, p4, p5, p6);
    }
    // The virtual entry point takes its target first (an identifier CString, RAIndexArg of an
    // index, or null), then the operation, then up to six operands.
    int V(void* p0, int op, void* p2 = nullptr, void* p3 = nullptr, void* p4 = nullptr,
          void* p5 = nullptr, void* p6 = nullptr, void* p7 = nullptr)
    {
        return m_virtual(p0, op, p2, p3, p4, p5, p6, p7);
    }

    // The defaults let a test tell fields the plug-in never wrote from real values.
    struct TInfo
    {
        int result = 0;
        std::string id, flags;
        std::uint32_t major = 0, minor = 0;
        int kind = -1;
    };
    // id and flags are seeded with "stale", so a failing call can be shown to have left them
    // unwritten. For example, VirtualInfo(1) on a list holding two generators and no own entry
    // still returns "stale".
    TInfo VirtualInfo(std::uint32_t index)
    {
        TInfo info;
        CString id("stale"), flags("stale");
        info.result = V(RAIndexArg(index), OP_VIRTUAL_GET_INFO, &id, &info.major, &info.minor,
                        &info.kind, &flags);
        info.id = id.Str();
        info.flags = flags.Str();
        return info;
    }
    // Starts count at -1 so an unwritten count is visible, and ignores the call's own result. The
    // count the tests see is the list length minus one, the highest usable index: 1 with only the
    // two generators, 2 after OP_GET_INFO has put the own entry first, 4 after a second init.
    int VirtualInit(IHostWindow* host, HostContext* context)
    {
        int count = -1;
        V(nullptr, OP_VIRTUAL_INIT, host, context, &count);
        return count;
    }
    // The outputs are seeded with "a", "b" and 77 so a test sees what the plug-in did to them; a
    // failed lookup leaves 0 and two empty strings. A null id passes a null target, and parameters
    // are passed only when given.
    int Generate(const char* id, const std::string& output, const char* parameters = nullptr)
    {
        CString identifier(id);
        CString path(output);
        CString a("a"), b("b"), p(parameters ? parameters : "");
        int value = 77;
        const int r = V(id ? &identifier : nullptr, OP_VIRTUAL_GENERATE, nullptr, &path, &a, &value,
                        &b, parameters ? &p : nullptr);
        // Copied out because the CStrings die when this method returns.
        lastOutA = a.Str();
        lastOutB = b.Str();
        lastOutInt = value;
        return r;
    }

    // Hold the outputs of the most recent Generate only.
    std::string lastOutA, lastOutB;
    int lastOutInt = -1;

private:
    void* m_handle = nullptr;
    RAControlDispatchFn m_dispatch = nullptr;
    RAControlDispatchVirtualFn m_virtual = nullptr;
};

/// How configurationFailureEndsWithItsBox brings the plug-in to its generation.
enum class TConfigSetup
{
    // The data rows carry these values as int, because a QTest column needs a registered type, and
    // configurationFailureEndsWithItsBox casts them back.
    NoInit,
    ContextWithoutPath,
    DirectoryAsConfiguration
};

} // namespace

// QtTest calls init() before every test function and every data row, so each test gets a new
// directory, a new configuration and a new context. Each test also loads its own TPlugin copy.
class EntryPointsTest : public QObject
{
    Q_OBJECT

private:
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which removes its
    // directory by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // These strings own the text that m_context points into, so they must stay unchanged while the
    // context is in use.
    std::string m_configPath;
    std::string m_formDir;
    // Holds raw pointers into m_configPath and m_formDir. configurationFailureEndsWithItsBox
    // points configPath at a local string for that one test, and the next init() resets it.
    HostContext m_context;

    // Truncates host.cfg on every call. The shared file is removed first and written again only
    // for a non-null argument, so the default QByteArray() leaves no shared file, while an empty
    // but non-null array would create an empty one.
    void WriteConfig(const QByteArray& host, const QByteArray& shared = QByteArray())
    {
        QFile h(m_dir->filePath("host.cfg"));
        QVERIFY(h.open(QIODevice::WriteOnly | QIODevice::Truncate));
        h.write(host);
        h.close();
        QFile::remove(m_dir->filePath("corvane_base.cfg"));
        if (!shared.isNull()) {
            QFile s(m_dir->filePath("corvane_base.cfg"));
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write(shared);
        }
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_configPath = m_dir->filePath("host.cfg").toStdString();
        m_formDir = m_dir->path().toStdString() + "/";
        // The reset clears any field an earlier test set before the two paths are filled in again.
        m_context = HostContext();
        m_context.configPath = m_configPath.c_str();
        m_context.formProgramDir = m_formDir.c_str();
        // Logging is on by default so tests can check log lines. Tests that need other settings
        // rewrite the file before the calls that read it.
        WriteConfig("[OPTIONS]\nOPT_LOGGING=1\n");
    }

    // Codes the plug-in does not handle, including 0 and -1, must return RA_RESULT_NOT_OFFERED
    // from both entry points rather than a failure.
    void unknownOperationsAreNotOffered()
    {
        TPlugin plugin(m_dir->path());
        QVERIFY(plugin.Ok());
        for (int op : {0, 99, 104, 111, 200, 201, 202, 203, -1})
            QCOMPARE(plugin.D(op), RA_RESULT_NOT_OFFERED);
        for (int op : {0, 100, 110, 199, 204, 300})
            QCOMPARE(plugin.V(nullptr, op), RA_RESULT_NOT_OFFERED);
    }

    // OP_INIT alone fills no generator list and sets no default identifier. OP_GENERATE with a
    // null identifier therefore logs an empty id after "ID=". The two strings are cleared even
    // though the run fails.
    void generateBeforeVirtualInitFindsNoDefault()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_INIT, &host, &m_context), 0);
        CString output("/tmp/x.xml"), a("a"), b("b");
        int value = 5;
        QCOMPARE(plugin.D(OP_GENERATE, nullptr, &output, &a, &value, &b, nullptr),
                 RA_RESULT_FAILED);
        QVERIFY(a.IsEmpty());
        QVERIFY(b.IsEmpty());
        QCOMPARE(value, 5); // the integer of OP_GENERATE is set only by a generation
        QVERIFY(host.Logged("plugin ID= nebyl nalezen"));
    }

    // The list the plug-in reads OP_GET_NAME from is filled by OP_GET_INFO with the plug-in's own
    // entry, QUENDEL_DUMMY, version 1.4, kind 3, with no flags.
    void ownDescriptorThroughInfoAndName()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        CString name("stale"), group("stale");
        int number = -1;
        // Before OP_GET_INFO the list is empty.
        QCOMPARE(plugin.D(OP_GET_NAME, &name, &group, &number), RA_RESULT_FAILED);

        // id starts empty, but flags is seeded so the test shows that OP_GET_INFO actively empties
        // it.
        CString id, flags("stale");
        std::uint32_t major = 0, minor = 0;
        int kind = 0;
        QCOMPARE(plugin.D(OP_GET_INFO, &id, &major, &minor, &kind, &flags), 0);
        QCOMPARE(id.Str(), std::string("QUENDEL_DUMMY"));
        QCOMPARE(major, 1u);
        QCOMPARE(minor, 4u);
        QCOMPARE(kind, 3);
        QVERIFY(flags.IsEmpty());
        QCOMPARE(plugin.D(OP_INIT, &host, &m_context), 0); // leaves the list alone
        QCOMPARE(plugin.D(OP_GET_NAME, &name, &group, &number), 0);
        QCOMPARE(name.Str(), std::string("Vytvořit žádost pro aktivaci Kavisto"));
        QVERIFY(group.IsEmpty());
        QCOMPARE(number, 0);
    }

    // The language code is accepted in either case, and both "CZ" and "cs" select the Czech names.
    // The two generators share kind 1 and the flags string and differ in number, 109 against 108.
    // The own entry has kind 3, number 0, and neither group nor flags.
    void descriptorsInBothLanguages_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flags");
        const QString flags = QStringLiteral("#GEN##NOSAVECERT#");
        QTest::newRow("cz activation") << QByteArray("CZ") << QByteArray("QUENDEL")
                                       << QStringLiteral("Vytvořit žádost pro aktivaci Kavisto")
                                       << QStringLiteral("Kavisto") << 109 << 1 << flags;
        QTest::newRow("cz reactivation")
            << QByteArray("cs") << QByteArray("QUENDEL_REACTIVATON")
            << QStringLiteral("Vytvořit žádost pro reaktivaci klienta Kavisto")
            << QStringLiteral("Kavisto") << 108 << 1 << flags;
        QTest::newRow("en activation")
            << QByteArray("EN") << QByteArray("QUENDEL")
            << QStringLiteral("Generate a certificate request for Kavisto application")
            << QStringLiteral("Kavisto") << 109 << 1 << flags;
        QTest::newRow("en reactivation")
            << QByteArray("en") << QByteArray("QUENDEL_REACTIVATON")
            << QStringLiteral("Generate a certificate request to reactivate Kavisto application")
            << QStringLiteral("Kavisto") << 108 << 1 << flags;
        QTest::newRow("en own entry")
            << QByteArray("en") << QByteArray("QUENDEL_DUMMY")
            << QStringLiteral("Generate a certificate request for Kavisto application") << QString()
            << 0 << 3 << QString();
    }

    void descriptorsInBothLanguages()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, id);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(int, number);
        QFETCH(int, kind);
        QFETCH(QString, flags);
        // Written before the library is loaded, so the init reads the language of this row.
        WriteConfig("[GENERAL]\nDEF_LANGDLL_CODE=" + language + "\n");
        TPlugin plugin(m_dir->path());
        TTestHost host;
        // Called with no output pointers, only for its effect: it puts the own entry at the head
        // of the list.
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);

        CString identifier(id.constData()), outName, outGroup;
        int outNumber = -1;
        // OP_VIRTUAL_GET_NAME finds its entry by the identifier in the target, not by index.
        QCOMPARE(plugin.V(&identifier, OP_VIRTUAL_GET_NAME, &outName, &outGroup, &outNumber), 0);
        QCOMPARE(QString::fromUtf8(outName.GetString()), name);
        QCOMPARE(QString::fromUtf8(outGroup.GetString()), group);
        QCOMPARE(outNumber, number);

        // The index operation describes the same entry (index = list position - 1, wrapping).
        const std::uint32_t index = id == "QUENDEL_DUMMY" ? 0xFFFFFFFFu : id == "QUENDEL" ? 0u : 1u;
        const TPlugin::TInfo info = plugin.VirtualInfo(index);
        QCOMPARE(info.result, 0);
        QCOMPARE(QByteArray::fromStdString(info.id), id);
        QCOMPARE(info.kind, kind);
        QCOMPARE(QString::fromStdString(info.flags), flags);
        QCOMPARE(info.major, 1u);
        QCOMPARE(info.minor, 4u);
    }

    // Without OP_GET_INFO the list is [QUENDEL, QUENDEL_REACTIVATON] and the count is 1, so index
    // 0 reads position 1, the reactivation generator.
    void virtualInitWithoutOwnEntry()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 1);
        QCOMPARE(plugin.VirtualInfo(0).id, std::string("QUENDEL_REACTIVATON"));
        const TPlugin::TInfo beyond = plugin.VirtualInfo(1);
        QCOMPARE(beyond.result, RA_RESULT_FAILED);
        QCOMPARE(beyond.id, std::string("stale")); // nothing assigned
        // The log names the position, not the index: index 1 looks at position 2, one past the
        // end.
        QVERIFY(host.Logged("plugin ID=2 nebyl nalezen"));
        // The largest index wraps to entry 0, here the activation generator.
        QCOMPARE(plugin.VirtualInfo(0xFFFFFFFFu).id, std::string("QUENDEL"));
    }

    // Each init appends both generators again without clearing the list, so the list grows to five
    // entries and the count to 4. Index 4 is position 5, past the last entry, which the log
    // reports as ID=5.
    void virtualInitTwiceAppendsTwice()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 4);
        const char* expected[] = {"QUENDEL", "QUENDEL_REACTIVATON", "QUENDEL",
                                  "QUENDEL_REACTIVATON"};
        for (std::uint32_t i = 0; i < 4; ++i)
            QCOMPARE(plugin.VirtualInfo(i).id, std::string(expected[i]));
        QCOMPARE(plugin.VirtualInfo(4).result, RA_RESULT_FAILED);
        QVERIFY(host.Logged("plugin ID=5 nebyl nalezen"));
    }

    // A second OP_GET_INFO rebuilds the list with only the own entry, so both generators added by
    // the init disappear.
    void getInfoAfterVirtualInitDropsTheVirtualGenerators()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        CString id("QUENDEL"), name;
        int number = 0;
        // A lookup by name logs "plugin <id> ..." while a generation logs "plugin ID=<id> ...".
        // The exact match in Logged separates the two formats.
        QCOMPARE(plugin.V(&id, OP_VIRTUAL_GET_NAME, &name, nullptr, &number), RA_RESULT_FAILED);
        QVERIFY(host.Logged("plugin QUENDEL nebyl nalezen"));
        QCOMPARE(plugin.VirtualInfo(0).result, RA_RESULT_FAILED);
        QCOMPARE(plugin.VirtualInfo(0xFFFFFFFFu).id, std::string("QUENDEL_DUMMY"));
        // OP_GENERATE's default identifier stays, but finds nothing.
        CString output("/tmp/x.xml"), a, b;
        int value = 0;
        QCOMPARE(plugin.D(OP_GENERATE, nullptr, &output, &a, &value, &b, nullptr),
                 RA_RESULT_FAILED);
        QVERIFY(host.Logged("plugin ID=QUENDEL nebyl nalezen"));
    }

    // Case, a trailing space, a near-identical spelling and the empty string all miss. A miss
    // leaves the name output untouched and logs the identifier exactly as given.
    void lookupsAreExact()
    {
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 1);
        for (const char* id : {"quendel", "QUENDEL ", "QUENDEL_REACTIVATION", ""}) {
            CString identifier(id), name("stale");
            int number = -1;
            QCOMPARE(plugin.V(&identifier, OP_VIRTUAL_GET_NAME, &name, nullptr, &number),
                     RA_RESULT_FAILED);
            QCOMPARE(name.Str(), std::string("stale"));
            QVERIFY(host.Logged(std::string("plugin ") + id + " nebyl nalezen"));
        }
        CString name;
        // A null target fails as well.
        QCOMPARE(plugin.V(nullptr, OP_VIRTUAL_GET_NAME, &name), RA_RESULT_FAILED);

        // Cleared so the log checks below can only match lines written by the two generations.
        host.events.clear();
        QCOMPARE(plugin.Generate("quendel", "/tmp/x.xml"), RA_RESULT_FAILED);
        // Unlike OP_GENERATE in generateBeforeVirtualInitFindsNoDefault, a failed virtual
        // generation also sets the integer to 0.
        QCOMPARE(plugin.lastOutInt, 0);
        QVERIFY(plugin.lastOutA.empty() && plugin.lastOutB.empty());
        QVERIFY(host.Logged("plugin ID=quendel nebyl nalezen"));
        QCOMPARE(plugin.Generate(nullptr, "/tmp/x.xml"), RA_RESULT_FAILED);
        QVERIFY(host.Logged("plugin ID= nebyl nalezen"));
    }

    // A run of the own entry with these parameters ends in the error box with message code 123.
    // The box is critical and owned by the host's widget, the run fails, and no output file is
    // written.
    void ownEntryGivesTheErrorBoxFor123()
    {
        WriteConfig("[OPTIONS]\nOPT_LOGGING=1\n[GENERAL]\nDEF_LANGDLL_CODE=CZ\n");
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        // The init's events are dropped, so the four events counted below all come from the
        // generation.
        host.events.clear();
        int result = 0;
        {
            // Scoped so the answerer's timer has stopped before the events are counted.
            TBoxAnswerer answerer(host);
            result = plugin.Generate("QUENDEL_DUMMY", m_dir->filePath("out.xml").toStdString(),
                                     "HCA=TRUE\nX=1");
            QCOMPARE(answerer.boxes.size(), std::size_t(1));
            QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
            QCOMPARE(answerer.boxes[0].parent, &host.widget);
            QCOMPARE(answerer.boxes[0].text,
                     QStringLiteral("Požadované vstupní data nejsou zadána\n\nKód zprávy: 123"));
        }
        QCOMPARE(result, RA_RESULT_FAILED);
        QCOMPARE(plugin.lastOutInt, 0);
        QVERIFY(plugin.lastOutA.empty() && plugin.lastOutB.empty());
        // The status is cleared after the run and before the box; the box is logged once.
        QCOMPARE(host.events.size(), std::size_t(4));
        QCOMPARE(host.events[0].kind, std::string("clear"));
        QCOMPARE(host.events[1].kind, std::string("clear"));
        QCOMPARE(host.events[2].kind, std::string("box"));
        // The logged copy of the box frames the message with rules of '=' and joins its parts with
        // single line breaks, whereas the box separates them with a blank line.
        QCOMPARE(
            host.events[3].text,
            std::string("============== ErrorBox ===============\nPožadované vstupní data "
                        "nejsou zadána\nKód zprávy: 123\n======================================="));
        QVERIFY(!QFile::exists(m_dir->filePath("out.xml")));
    }

    // The expected texts in each row come from whichever catalogue is active during the run: the
    // plug-in's, or the host's when the host has installed Qt's own translations.
    void qtTextsOfThePluginsWindows_data()
    {
        QTest::addColumn<QByteArray>("language");     // DEF_LANGDLL_CODE
        QTest::addColumn<QString>("hostTranslation"); // Qt's catalogue the host loaded, or ""
        QTest::addColumn<QString>("yesInTheRun");     // Qt's Yes button while a box is open
        QTest::addColumn<QString>("lookInInTheRun");  // the file dialog's label meanwhile
        QTest::newRow("Czech plug-in, host without Qt's translations")
            << QByteArray("CZ") << QString() << "&Ano"
            << "Hledat v:";
        QTest::newRow("English plug-in") << QByteArray("EN") << QString() << "&Yes"
                                         << "Look in:";
        // The host's language stays the host's: its catalogue is neither replaced nor covered.
        QTest::newRow("Czech plug-in, host in Slovak") << QByteArray("CZ") << "qtbase_sk"
                                                       << "&Yes"
                                                       << "Hľadať v:";
    }

    // Qt's own texts in the plug-in's windows (the Yes, No and Cancel of its questions) follow
    // the plug-in language for the time of a run, unless the host has loaded Qt's translations.
    void qtTextsOfThePluginsWindows()
    {
        QFETCH(QByteArray, language);
        QFETCH(QString, hostTranslation);
        QFETCH(QString, yesInTheRun);
        QFETCH(QString, lookInInTheRun);
        // Installed only when the row names a catalogue. The load fails the test if that catalogue
        // is not in Qt's translations directory.
        QTranslator hostsQtTexts;
        if (!hostTranslation.isEmpty()) {
            QVERIFY(hostsQtTexts.load(hostTranslation,
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
            QVERIFY(QCoreApplication::installTranslator(&hostsQtTexts));
        }
        // Translates through the application's installed translators, as Qt's own widgets do.
        auto qtText = [](const char* context, const char* text) {
            return QCoreApplication::translate(context, text);
        };
        // Taken before the plug-in is loaded, so the test can show afterwards that the
        // application's texts are restored.
        const QString yesBefore = qtText("QPlatformTheme", "&Yes");
        const QString lookInBefore = qtText("QFileDialog", "Look in:");

        WriteConfig("[GENERAL]\nDEF_LANGDLL_CODE=" + language + "\n");
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        QString yesSeen;
        QString lookInSeen;
        {
            // Polls every millisecond and samples the texts only once, at the first tick that
            // finds a modal window open, because the plug-in's language holds only while a run is
            // in progress.
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (QApplication::activeModalWidget() && yesSeen.isEmpty()) {
                    yesSeen = qtText("QPlatformTheme", "&Yes");
                    lookInSeen = qtText("QFileDialog", "Look in:");
                }
            });
            look.start(1);
            TBoxAnswerer answerer(host);
            // The run fails with exactly one box, which keeps the sampling window bounded.
            QCOMPARE(plugin.Generate("QUENDEL_DUMMY", "/tmp/never.xml"), RA_RESULT_FAILED);
            QCOMPARE(answerer.boxes.size(), std::size_t(1));
        }
        QCOMPARE(yesSeen, yesInTheRun);
        QCOMPARE(lookInSeen, lookInInTheRun);
        // After the run the application speaks as before.
        QCOMPARE(qtText("QPlatformTheme", "&Yes"), yesBefore);
        QCOMPARE(qtText("QFileDialog", "Look in:"), lookInBefore);
        // Also called when no translator was installed; it then has nothing to remove.
        QCoreApplication::removeTranslator(&hostsQtTexts);
    }

    // A run without a usable configuration ends with the configuration box, in the language
    // known so far, and writes nothing: generating before any init (the box has no owner), after
    // an init whose context names no configuration file, and with a configuration path that
    // names a directory, which neither stops the start-up nor escapes the generation: it reads
    // as a missing file.
    void configurationFailureEndsWithItsBox_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("box");
        QTest::newRow("generate without init")
            << int(TConfigSetup::NoInit) << "QUENDEL_DUMMY"
            << "Neplatná konfigurace.\n\nKód zprávy: 119";
        QTest::newRow("context without configuration path")
            << int(TConfigSetup::ContextWithoutPath) << "QUENDEL_DUMMY"
            << "Error while reading configuration\n\nError code: 119";
        QTest::newRow("directory as configuration")
            << int(TConfigSetup::DirectoryAsConfiguration) << "QUENDEL"
            << "Neplatná konfigurace.\n\nKód zprávy: 119";
    }

    // The unique_ptr lets each setup create the plug-in at its own point relative to writing the
    // configuration and calling OP_INIT.
    void configurationFailureEndsWithItsBox()
    {
        QFETCH(int, setup);
        QFETCH(QString, generator);
        QFETCH(QString, box);
        // directory must outlive every call that reads the context, because in the directory case
        // m_context.configPath points into it.
        const std::string directory = m_dir->filePath("config.d").toStdString();
        const std::string output = m_dir->filePath("out.xml").toStdString();
        TTestHost host;
        std::unique_ptr<TPlugin> plugin;
        switch (static_cast<TConfigSetup>(setup)) {
        case TConfigSetup::NoInit:
            plugin = std::make_unique<TPlugin>(m_dir->path());
            QCOMPARE(plugin->D(OP_GET_INFO), 0);
            break;
        // The first init reads the English configuration. The second passes a default HostContext
        // with no configuration path, so the box comes out in the English already in effect.
        case TConfigSetup::ContextWithoutPath: {
            WriteConfig("[GENERAL]\nDEF_LANGDLL_CODE=EN\n");
            plugin = std::make_unique<TPlugin>(m_dir->path());
            QCOMPARE(plugin->D(OP_GET_INFO), 0);
            QCOMPARE(plugin->VirtualInit(&host, &m_context), 2); // English from here on
            HostContext empty;
            QCOMPARE(plugin->D(OP_INIT, &host, &empty), 0);
            break;
        }
        // OP_INIT still returns 0 with a directory as configuration, and comes before OP_GET_INFO
        // here. The later log check shows the directory was set aside rather than read.
        case TConfigSetup::DirectoryAsConfiguration:
            QVERIFY(QDir().mkpath(QString::fromStdString(directory)));
            m_context.configPath = directory.c_str();
            plugin = std::make_unique<TPlugin>(m_dir->path());
            QCOMPARE(plugin->D(OP_INIT, &host, &m_context), 0);
            QCOMPARE(plugin->D(OP_GET_INFO), 0);
            QCOMPARE(plugin->VirtualInit(&host, &m_context), 2);
            break;
        }
        {
            TBoxAnswerer answerer(host);
            // The temporary string from toStdString() lives until the end of this full expression,
            // so the pointer stays valid for the whole Generate call.
            QCOMPARE(plugin->Generate(generator.toStdString().c_str(), output), RA_RESULT_FAILED);
            QCOMPARE(answerer.boxes.size(), std::size_t(1));
            QCOMPARE(answerer.boxes[0].text, box);
        }
        if (static_cast<TConfigSetup>(setup) == TConfigSetup::DirectoryAsConfiguration)
            QVERIFY(host.Logged("configuration file '" + directory +
                                "' ignored: not a regular file"));
        QVERIFY(!QFile::exists(QString::fromStdString(output)));
    }

    void loggingSwitchAndTermination()
    {
        // OPT_LOG_DEBUG does not turn logging on while OPT_LOGGING is 0.
        WriteConfig("[OPTIONS]\nOPT_LOGGING=0\nOPT_LOG_DEBUG=1\n");
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 1);
        // Index 7 is position 8, which lies beyond the single-generator list. The miss would be
        // logged if logging were on.
        QCOMPARE(plugin.VirtualInfo(7).result, RA_RESULT_FAILED);
        QVERIFY(host.Logs().empty());

        // The rewritten file takes effect only because OP_INIT reads the configuration again.
        WriteConfig("[OPTIONS]\nOPT_LOGGING=1\n");
        QCOMPARE(plugin.D(OP_INIT, &host, &m_context), 0);
        QCOMPARE(plugin.VirtualInfo(7).result, RA_RESULT_FAILED);
        // Exactly one line, the miss for position 8, shows that logging is now on.
        QCOMPARE(host.Logs().size(), std::size_t(1));

        QCOMPARE(plugin.D(OP_TERM), 0); // the logger goes; a new one is unconfigured
        QCOMPARE(plugin.VirtualInfo(7).result, RA_RESULT_FAILED);
        QCOMPARE(host.Logs().size(), std::size_t(1));
        QCOMPARE(plugin.VirtualInfo(0).id, std::string("QUENDEL_REACTIVATON")); // generators stay
    }

    // Whatever escapes a generation as an exception (here: the host's own window throws on the
    // first status message) ends at the entry point as the run's failure, with the error box.
    void exceptionInAGenerationEndsWithTheErrorBox()
    {
        // Throws once, on the first WM_HOST_STATUS of any kind, including a clear. Every later
        // message goes through to the recording base class, so the error box and the log line are
        // still recorded.
        class TThrowingHost : public TTestHost
        {
        public:
            std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam) override
            {
                if (message == WM_HOST_STATUS && !thrown) {
                    thrown = true;
                    throw std::runtime_error("host window failed");
                }
                return TTestHost::SendMessage(message, wParam, lParam);
            }
            bool thrown = false;
        };
        TPlugin plugin(m_dir->path());
        TThrowingHost host;
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        // Not scoped: it lives until the end of the test and is destroyed before the host.
        TBoxAnswerer answerer(host);
        QCOMPARE(plugin.Generate("QUENDEL_DUMMY", m_dir->filePath("out.xml").toStdString()),
                 RA_RESULT_FAILED);
        QVERIFY(host.thrown);
        QCOMPARE(answerer.boxes.size(), std::size_t(1));
        QCOMPARE(answerer.boxes[0].icon, QMessageBox::Critical);
        // The same generator that gives code 123 in a normal run gives code 109 when an exception
        // escapes.
        QCOMPARE(answerer.boxes[0].text,
                 QStringLiteral("Zvolenou žádost se nepodařilo načíst.\n\nKód zprávy: 109"));
        // The log line names the entry point and carries the exception's what() text.
        QVERIFY(host.Logged("RAControlDispatchVirtual: unexpected failure: host window failed"));
    }

    // The start of the plug-in removes this user's request-data files that killed runs left in
    // the temporary directory a day ago or more; fresh ones and other names stay.
    void staleRequestDataFilesAreRemovedAtStart()
    {
        const QString tmp = m_dir->filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        // TMPDIR is redirected only around OP_INIT, the call that does the cleanup. The old value
        // is kept so the environment can be restored for later tests.
        const QByteArray oldTmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.toUtf8());
        // Writes a small file, then sets both its access and modification times (times[0] and
        // times[1]) hoursOld hours into the past. A failing utimensat fails the test.
        const auto make = [&](const char* name, int hoursOld) {
            const QString path = tmp + QLatin1Char('/') + QLatin1String(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<Ostrel/>");
            file.close();
            const auto when = std::chrono::system_clock::now() - std::chrono::hours(hoursOld);
            const timespec times[2] = {{std::chrono::system_clock::to_time_t(when), 0},
                                       {std::chrono::system_clock::to_time_t(when), 0}};
            QCOMPARE(utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
        };
        // Only the first file goes: it has the prefix and is 25 hours old. The 23-hour file is too
        // fresh, and the 48-hour file lacks the prefix, so the log reports 1.
        make("quendel-raAbC123.tmp", 25);
        make("quendel-raFresh1.tmp", 23);
        make("raAbC123.tmp", 48);
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_INIT, &host, &m_context), 0);
        // A null value means TMPDIR was unset before, so it is unset again rather than set to
        // empty.
        if (oldTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmpdir);
        // entryList returns the names in the directory's default name order, which the expected
        // list follows.
        QCOMPARE(
            QDir(tmp).entryList(QDir::Files),
            QStringList({QStringLiteral("quendel-raFresh1.tmp"), QStringLiteral("raAbC123.tmp")}));
        QVERIFY(host.Logged("removed 1 request-data file(s) left by earlier runs"));
    }

    // With debug logging on, neither password from host.cfg nor the one from the shared file may
    // appear in any recorded event: a log line, a status message or a box.
    void secretsNeverReachTheLog()
    {
        WriteConfig("[OPTIONS]\nOPT_LOGGING=1\nOPT_LOG_DEBUG=1\nOPT_USEIEPARAMS=0\n"
                    "[HTTP]\nPROXY=proxy:3128\nPROXYUSER=pu\nPROXYPASSWORD=Proxy-S3cret\n"
                    "SERVERUSER=su\nSERVERPASSWORD=Server-S3cret\n",
                    "[HTTP]\nSERVERPASSWORD=Shared-S3cret\n");
        TPlugin plugin(m_dir->path());
        TTestHost host;
        QCOMPARE(plugin.D(OP_INIT, &host, &m_context), 0);
        QCOMPARE(plugin.D(OP_GET_INFO), 0);
        QCOMPARE(plugin.VirtualInit(&host, &m_context), 2);
        {
            TBoxAnswerer answerer(host);
            QCOMPARE(plugin.Generate("QUENDEL_DUMMY", "/tmp/never.xml"), RA_RESULT_FAILED);
            // A miss on an unknown generator runs a different path through the plug-in, so it is
            // checked too.
            QCOMPARE(plugin.Generate("NOPE", "/tmp/never.xml"), RA_RESULT_FAILED);
        }
        QVERIFY(!host.Logs().empty());
        for (const TEvent& e : host.events)
            for (const char* secret : {"Proxy-S3cret", "Server-S3cret", "Shared-S3cret"})
                QVERIFY2(e.text.find(secret) == std::string::npos, e.text.c_str());
    }
};

// The application object this creates runs the event loop that the modal boxes and the polling
// timers depend on.
QTEST_MAIN(EntryPointsTest)
#include "EntryPointsTest.moc"
