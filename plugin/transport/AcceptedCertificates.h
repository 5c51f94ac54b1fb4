// Server certificates the operator accepted in the certificate warning, by SHA-256 fingerprint.
//
// An acceptance always holds for the exchange it was given in. While a generation run is open
// (TAcceptedCertificatesScope) it also holds for the rest of that run, so a run with many
// exchanges asks once; it is forgotten when the run ends and never stored anywhere.
#pragma once

#include <string>

namespace quendel {

/// Opens a generation run for the lifetime of the object; nested scopes belong to the outermost,
/// whose end forgets every certificate accepted in the run.
class TAcceptedCertificatesScope
{
public:
    TAcceptedCertificatesScope();
    ~TAcceptedCertificatesScope();
    TAcceptedCertificatesScope(const TAcceptedCertificatesScope&) = delete;
    TAcceptedCertificatesScope& operator=(const TAcceptedCertificatesScope&) = delete;
};

/// Remembers the fingerprint for the open run; nothing happens outside a run.
void RememberAcceptedCertificate(const std::string& sha256);
/// True when the fingerprint was accepted earlier in the open run.
bool IsCertificateAcceptedInRun(const std::string& sha256);

} // namespace quendel
