// One host session with the plug-in: loads it, hands it the host context, lists its generators
// and runs them. Used by both the window and the command-line mode.
#pragma once

#include "host/HostOptions.h"
#include "host/TPluginLibrary.h"
#include "quendel/ra_plugin.h"

#include <cstdint>
#include <string>
#include <vector>

/// One generator as the plug-in describes it.
struct THostGeneratorInfo
{
    std::string identifier;
    std::string name;
    std::string group;
    std::string flagText;
    int kind = 0;
    int number = 0;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    bool isVirtual = false; ///< listed through the virtual operations
};

class THostSession
{
public:
    THostSession() = default;
    ~THostSession();

    THostSession(const THostSession&) = delete;
    THostSession& operator=(const THostSession&) = delete;

    /// Loads the plug-in, reads the operator certificate files, and runs the start-up calls:
    /// OP_INIT, OP_GET_INFO, OP_GET_NAME, OP_VIRTUAL_INIT and the virtual descriptor calls.
    /// Returns false with `error` when the plug-in or a file cannot be used.
    bool Start(const HostOptions& options, IHostWindow* window, std::string& error);

    /// Ends the session (OP_TERM) and unloads the plug-in.
    void Stop();

    const std::vector<THostGeneratorInfo>& Generators() const { return m_generators; }

    /// Runs the generator `identifier` (OP_VIRTUAL_GENERATE) into `outputPath`; returns the
    /// plug-in's return value (0, 2, -1, or 4 for an operation it does not offer).
    int Generate(const std::string& identifier, const std::string& outputPath,
                 const std::string* parameterText);

    const TPluginLibrary& Library() const { return m_library; }

private:
    TPluginLibrary m_library;
    bool m_started = false;
    std::string m_configPath;
    std::string m_formProgramDir;
    std::string m_certificatePem;
    std::string m_privateKeyPem;
    OperatorCertificate m_certificate;
    HostContext m_context;
    std::vector<THostGeneratorInfo> m_generators;
};
