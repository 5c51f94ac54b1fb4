// Base class of the request generators that the plug-in lists and runs.
#pragma once

#include "plugin/interface/GeneratorDescriptor.h"
#include "plugin/transport/TOperatorCertificate.h"

#include <memory>
#include <string>
#include <utility>

struct OperatorCertificate;

namespace quendel {

/// A request generator: its descriptor, the form-program directory, the HCA flag and the
/// operator certificate handed over before every run, and the virtual operations that
/// GenerateRequest uses.
class TReqGenerator
{
public:
    explicit TReqGenerator(GeneratorDescriptor descriptor);
    virtual ~TReqGenerator();

    TReqGenerator(const TReqGenerator&) = delete;
    TReqGenerator& operator=(const TReqGenerator&) = delete;

    /// The form program's file name; empty here.
    virtual std::string GetProgramName() const;
    /// Reads the settings from ONE configuration file. Here: 1 when `path` is present and not
    /// empty, else 0; reads nothing.
    virtual int ReadConfig(const char* path);
    virtual void SetHcaFlag(int hca);
    /// Frees the certificate held so far and keeps a copy of `certificate` (none when null).
    virtual void SetOperatorCertificate(const OperatorCertificate* certificate);
    /// Produces the request into `outputPath`; returns a result code (0 success) and may fill
    /// `errorText`, which the caller then shows instead of the text for the code. Here: 123.
    virtual int GetRequest(const std::string& outputPath, std::string& errorText);

    /// The two-file rule over ReadConfig: the host's file, then the shared file beside it.
    /// Returns 0 when the settings could not be read (no path).
    int ReadSettings(const char* hostConfigPath);

    const GeneratorDescriptor& Descriptor() const { return m_descriptor; }
    const std::string& Identifier() const { return m_descriptor.identifier; }
    /// The name in `language` (0 Czech, 1 English).
    std::string Name(int language) const { return m_descriptor.Name(language); }

    void SetFormProgramDir(std::string directory) { m_formProgramDir = std::move(directory); }
    const std::string& FormProgramDir() const { return m_formProgramDir; }
    int HcaFlag() const { return m_hcaFlag; }
    /// The operator certificate of the coming run, or null.
    const TOperatorCertificate* OperatorCertificateCopy() const { return m_certificate.get(); }

private:
    GeneratorDescriptor m_descriptor;
    std::string m_formProgramDir;
    int m_hcaFlag = 0;
    std::unique_ptr<TOperatorCertificate> m_certificate;
};

} // namespace quendel
