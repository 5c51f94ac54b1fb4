// mss-simulator: runs the MSS simulator from the command line until interrupted.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "tools/mss-simulator/MssSimulator.h"

namespace {

const char kUsage[] =
    "Usage: mss-simulator [options]\n"
    "An MSS server (MssRaCom PutReq, GetReq, CancelReq) for tests, demos and training.\n"
    "\n"
    "  --port N                 port to listen on (default 0: a free port, printed at start)\n"
    "  --bind ADDRESS           IPv4 address to listen on (default 127.0.0.1)\n"
    "  --path PATH              path of the service (default /mss)\n"
    "  --http                   plain HTTP instead of HTTPS\n"
    "  --ca-out FILE            write the CA certificate (PEM) that clients should trust to FILE\n"
    "  --cert FILE --key FILE   use this server certificate and key instead of making them\n"
    "  --expired-cert           make an expired server certificate\n"
    "  --wrong-name-cert        make a server certificate for another host name\n"
    "  --polls N                GetReqs answered in each state before the next (default 1)\n"
    "  --seconds N              advance the states every N seconds instead of by polls\n"
    "  --activated CIF          the CIF is already activated: PutReq gets error 164 unless\n"
    "                           ForceCreate is present (repeatable)\n"
    "  --remember-activations   a successful PutReq marks its CIF as activated\n"
    "  --executed-error CIF     requests for CIF end in STATE_SREQUIREMENT_EXCUTED_ERROR\n"
    "                           (repeatable)\n"
    "  --service-request ID[=STATE]\n"
    "                           a service request known for reactivation; with STATE it stays\n"
    "                           in that state, else it walks the normal states (repeatable)\n"
    "  --pkcs10-flaw FLAW       hand out PKCS#10 requests with a defect: broken-signature,\n"
    "                           short-key (RSA 1024 bits) or not-a-request\n"
    "  --require-login USER:PASSWORD\n"
    "                           require this Basic login (401 otherwise)\n"
    "  --require-client-cert    require a TLS client certificate\n"
    "  --client-cert-out FILE --client-key-out FILE\n"
    "                           issue a client certificate signed by the CA into these files\n"
    "  --quiet                  do not print a line per request\n"
    "  --help                   show this text\n";

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

bool ParseInt(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    msssim::MssSimulatorOptions options;
    int port = 0;
    bool quiet = false;
    std::string clientCertOut;
    std::string clientKeyOut;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "mss-simulator: " << name << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        int number = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--port") {
            if (!ParseInt(value("--port"), 0, 65535, port)) {
                std::cerr << "mss-simulator: --port needs a number from 0 to 65535\n";
                return 2;
            }
        } else if (arg == "--bind") {
            options.bindAddress = value("--bind");
        } else if (arg == "--path") {
            options.path = value("--path");
        } else if (arg == "--http") {
            options.tls = false;
        } else if (arg == "--ca-out") {
            options.caOutFile = value("--ca-out");
        } else if (arg == "--cert") {
            options.certificateFile = value("--cert");
        } else if (arg == "--key") {
            options.keyFile = value("--key");
        } else if (arg == "--expired-cert") {
            options.certificateProfile = msssim::CertificateProfile::Expired;
        } else if (arg == "--wrong-name-cert") {
            options.certificateProfile = msssim::CertificateProfile::WrongName;
        } else if (arg == "--polls") {
            if (!ParseInt(value("--polls"), 1, 1000000, number)) {
                std::cerr << "mss-simulator: --polls needs a positive number\n";
                return 2;
            }
            options.service.pollsPerState = number;
        } else if (arg == "--seconds") {
            if (!ParseInt(value("--seconds"), 1, 86400, number)) {
                std::cerr << "mss-simulator: --seconds needs a positive number\n";
                return 2;
            }
            options.service.timePerState = std::chrono::seconds(number);
        } else if (arg == "--activated") {
            options.service.activatedCifs.push_back(value("--activated"));
        } else if (arg == "--remember-activations") {
            options.service.rememberActivations = true;
        } else if (arg == "--pkcs10-flaw") {
            const std::string flaw = value("--pkcs10-flaw");
            if (flaw == "broken-signature") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::BrokenSignature;
            } else if (flaw == "short-key") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::ShortKey;
            } else if (flaw == "not-a-request") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::NotARequest;
            } else {
                std::cerr << "mss-simulator: --pkcs10-flaw needs broken-signature, short-key or "
                             "not-a-request\n";
                return 2;
            }
        } else if (arg == "--executed-error") {
            options.service.cifStates[value("--executed-error")] = {msssim::kStateWaitForPublicKey,
                                                                    msssim::kStateExecutedError};
        } else if (arg == "--service-request") {
            std::string text = value("--service-request");
            msssim::ServiceRequestSeed seed;
            size_t equals = text.find('=');
            seed.reqId = text.substr(0, equals);
            if (equals != std::string::npos)
                seed.states = {text.substr(equals + 1)};
            if (seed.reqId.empty()) {
                std::cerr << "mss-simulator: --service-request needs an ID\n";
                return 2;
            }
            options.service.serviceRequests.push_back(seed);
        } else if (arg == "--require-login") {
            std::string text = value("--require-login");
            size_t colon = text.find(':');
            if (colon == std::string::npos || colon == 0) {
                std::cerr << "mss-simulator: --require-login needs USER:PASSWORD\n";
                return 2;
            }
            options.loginUser = text.substr(0, colon);
            options.loginPassword = text.substr(colon + 1);
        } else if (arg == "--require-client-cert") {
            options.requireClientCertificate = true;
        } else if (arg == "--client-cert-out") {
            clientCertOut = value("--client-cert-out");
        } else if (arg == "--client-key-out") {
            clientKeyOut = value("--client-key-out");
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::cerr << "mss-simulator: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }
    if (options.certificateFile.empty() != options.keyFile.empty()) {
        std::cerr << "mss-simulator: --cert and --key go together\n";
        return 2;
    }
    if (clientCertOut.empty() != clientKeyOut.empty()) {
        std::cerr << "mss-simulator: --client-cert-out and --client-key-out go together\n";
        return 2;
    }

    static std::mutex outputLock;
    if (!quiet) {
        options.log = [](const std::string& line) {
            std::lock_guard lock(outputLock);
            std::cout << line << std::endl;
        };
    }

    // Signals are blocked (also in the server's threads, which inherit the mask) and taken only
    // inside sigsuspend, so none is lost between the test and the wait.
    struct sigaction action
    {
    };
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigset_t waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);

    msssim::MssSimulator simulator(options);
    if (simulator.Start(static_cast<uint16_t>(port)) == 0) {
        std::cerr << "mss-simulator: " << simulator.LastError() << "\n";
        return 1;
    }
    if (!clientCertOut.empty()) {
        std::string error;
        if (!simulator.IssueClientCertificate(clientCertOut, clientKeyOut, "MSS Simulator Operator",
                                              &error)) {
            std::cerr << "mss-simulator: " << error << "\n";
            return 1;
        }
    }
    {
        std::lock_guard lock(outputLock);
        std::cout << "MSS simulator listening at " << simulator.Url() << std::endl;
        if (options.tls)
            std::cout << "CA certificate: " << simulator.CaCertificateFile() << std::endl;
        for (const msssim::ServiceRequestSeed& seed : options.service.serviceRequests)
            std::cout << "Service request: " << seed.reqId << std::endl;
    }

    while (g_stop == 0)
        sigsuspend(&waitMask);
    simulator.Stop();
    return 0;
}
