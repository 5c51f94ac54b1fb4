/*
 * Keeps the fingerprints of certificates accepted during a generation run in one process-wide set
 * guarded by a mutex. A reference count of open scopes decides both whether fingerprints are kept
 * and when the set is emptied.
 */
#include "plugin/transport/AcceptedCertificates.h"

#include <mutex>
#include <set>

namespace quendel {

namespace {

// A handshake may check the certificate on a thread other than the run's.
std::mutex g_mutex;
// Counts open scopes; nested scopes raise it, so only the outermost end reaches zero.
int g_openRuns = 0;
std::set<std::string> g_accepted;

} // namespace

TAcceptedCertificatesScope::TAcceptedCertificatesScope()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    ++g_openRuns;
}

TAcceptedCertificatesScope::~TAcceptedCertificatesScope()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // The set is emptied only when the last open scope ends.
    if (--g_openRuns == 0)
        g_accepted.clear();
}

void RememberAcceptedCertificate(const std::string& sha256)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Outside a run, and for an empty fingerprint, nothing is stored.
    if (g_openRuns > 0 && !sha256.empty())
        g_accepted.insert(sha256);
}

bool IsCertificateAcceptedInRun(const std::string& sha256)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    // Outside a run every lookup fails, even for a fingerprint accepted earlier.
    return g_openRuns > 0 && g_accepted.count(sha256) != 0;
}

} // namespace quendel
