// rahost --demo: everything a new user needs to see an activation and a reactivation on this
// machine alone. The MSS simulator runs inside rahost on a free loopback port with its own CA;
// a host configuration for it is written into a temporary folder (the CA file is named, server
// certificates are checked); the form program is taken from rahost's own folder and finds a
// definition file in the demo's language in the folder the demo works in. The plug-in, the form
// program and the host speak the demo's language.
#pragma once

#include "host/HostOptions.h"
#include "host/HostTexts.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace msssim {
class MssSimulator;
}

/// A service request that the demo server knows before any activation.
struct TDemoServiceRequest
{
    std::string number;
    std::string description; ///< what a reactivation with it shows
    std::string state;       ///< the state the server reports for it
    std::string givenName;   ///< the client it was made for
    std::string surname;
};

class THostDemo
{
public:
    explicit THostDemo(THostLanguage language = THostLanguage::English);
    ~THostDemo();
    THostDemo(const THostDemo&) = delete;
    THostDemo& operator=(const THostDemo&) = delete;

    /// Starts the simulator, writes the configuration and the form program's definition file
    /// and makes the demo's folder the current directory until Stop; sets the configuration path
    /// of `options` and makes its other paths absolute. Returns false with `error` when the
    /// simulator cannot start or a file cannot be written.
    bool Start(HostOptions& options, QString& error);
    /// Stops the simulator and goes back to the current directory of before.
    void Stop();

    /// The text that tells the user what the demo server offers: its address, the CIF it treats
    /// as already activated, and the service request numbers a reactivation can use.
    QString WelcomeText(const HostOptions& options) const;

    const std::vector<TDemoServiceRequest>& ServiceRequests() const { return m_serviceRequests; }
    QString ConfigPath() const;
    /// The form program's definition file in the demo's folder.
    QString FormDefinitionPath() const;
    /// The demo's folder; it is removed with the object.
    QString FolderPath() const { return m_dir.path(); }

    /// Removes the folders that demos of this user left in `tempDir` when their process was
    /// killed (a demo that ends in any other way removes its own). Returns how many went.
    static int RemoveLeftOverFolders(const QString& tempDir);
    msssim::MssSimulator* Server() const { return m_server.get(); }

private:
    bool WriteFormDefinition(QString& error) const;

    THostLanguage m_language;
    QTemporaryDir m_dir;
    QString m_previousCurrentDir;
    std::unique_ptr<msssim::MssSimulator> m_server;
    std::vector<TDemoServiceRequest> m_serviceRequests;
};

class CHostMainWindow;

/// Marks `window` as the demo's: " (demo)" after its title, `welcome` above its lists.
void ShowDemoInfo(CHostMainWindow& window, const QString& welcome);

/// Runs the host window on a demo in the host's language (the application object must exist)
/// until it is closed or the process gets SIGINT, SIGTERM or SIGHUP; returns the exit code, 1
/// when the demo cannot start. Left-over folders of killed demos are removed first.
int RunHostDemo(const HostOptions& options);
