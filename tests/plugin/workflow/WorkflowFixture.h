// What the activation and reactivation tests share: the MSS simulator over TLS, a host
// configuration in a temporary folder, the plug-in driven through its entry points as a host
// drives it, a host window that records log lines and status texts, scripted answers for the
// plug-in's boxes, and drivers for the request-number and processing dialogs.
#pragma once

#include "ScriptedBoxes.h"
#include "quendel/ra_plugin.h"
#include "tools/mss-simulator/MssSimulator.h"
#include "xml/TXml.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quendel {
class TDlgProcessing;
class TDlgRequestNumber;
} // namespace quendel
using quendel::TDlgProcessing;
using quendel::TDlgRequestNumber;

/// Records what the plug-in sends to the host window.
class TRecordingHostWindow : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override;

    std::vector<std::string> logLines;
    /// Status texts shown, with "" for each clear.
    std::vector<std::string> statuses;
    /// Called with each status text as it arrives ("" for a clear).
    std::function<void(const std::string&)> onStatus;

    bool LogContains(const std::string& part) const;
};

class TWorkflowFixture
{
public:
    TWorkflowFixture();
    ~TWorkflowFixture();

    /// Starts the simulator with `service`; returns false when it cannot start.
    bool StartServer(msssim::ServiceSettings service = {});
    msssim::MssSimulator& Server() { return *m_server; }

    /// Writes the host configuration (values for the simulator, a polling period of an hour so
    /// that only the test's own ticks poll), with `overrides` replacing or adding keys
    /// ("" writes the key with an empty value), and initialises the plug-in on it.
    bool Configure(const std::map<std::string, std::string>& overrides = {});

    /// Runs generator `identifier` as the host does; returns the host's result (0, 2, -1).
    int Generate(const std::string& identifier);

    /// What the fake form program writes into the data file (a file path; empty: nothing).
    void SetFormSource(const std::string& path);
    void SetFormExitCode(int code);
    /// The form-program directory the host hands over (default: the tests' folder with '/').
    void SetFormProgramDir(std::string directory) { m_formDir = std::move(directory); }
    /// The arguments the fake form program received, one per entry; empty when it did not run.
    std::vector<std::string> FormArguments() const;

    /// Files left in the temporary folder of the run (the data file must not be among them).
    std::vector<std::string> LeftoverTempFiles() const;

    std::string OutputPath() const;
    std::string ConfigPath() const;

    /// The plug-in's boxes and dialogs. By default the request-number dialog gets the texts of
    /// RequestNumberInputs (each followed by OK, Cancel when it is still open at the end) and
    /// the processing dialog is ticked until it closes (at most 20 ticks, then Escape).
    TScriptedBoxes& Boxes() { return *m_boxes; }
    std::vector<std::string> requestNumberInputs;
    std::function<void(TDlgProcessing&)> processingScript;
    /// How often the processing dialog was run.
    int processingRuns = 0;
    int requestNumberRuns = 0;

    TRecordingHostWindow& Window() { return m_window; }

    /// Ticks the dialog until it closes or `maxTicks` ticks were made; returns the ticks made.
    static int TickUntilClosed(TDlgProcessing& dialog, int maxTicks = 20);
    /// Requests the server received for `command`.
    std::vector<msssim::ReceivedRequest> RequestsFor(const std::string& command) const;

private:
    int DriveDialog(QDialog& dialog);

    QTemporaryDir m_dir;
    std::string m_tempDir;
    std::unique_ptr<msssim::MssSimulator> m_server;
    std::unique_ptr<TScriptedBoxes> m_boxes;
    TRecordingHostWindow m_window;
    HostContext m_context;
    std::string m_configPath;
    std::string m_formDir;
};

/// True when `pem` is a PKCS#10 request whose signature verifies with its own public key;
/// `subject` receives its subject in RFC 2253 form.
bool VerifyPkcs10(const std::string& pem, std::string& subject);

/// The request-data fixture of these tests.
std::string RequestDataFixture();

/// Names of the child elements of the element at `path`, in document order.
std::vector<std::string> ChildNames(TXml& document, const std::string& path);
/// Text of the element at `path`; "<missing PATH>" when there is none.
std::string Text(TXml& document, const std::string& path);
/// Text of the element at `path` in the XML text `xml`; empty when it does not load or has none.
std::string ElementText(const std::string& xml, const std::string& path);
