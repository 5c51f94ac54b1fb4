// mss-simulator: runs the MSS simulator from the command line until interrupted.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "tools/mss-simulator/MssSimulator.h"
#include "version.h"

namespace {

// Printed unchanged for -h and --help. The exit statuses it lists match main: 1 when Start or the
// client certificate fails, kExitUsage for any rejected option or argument.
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
    "  --expiring-cert          make a server certificate that expires in ten days\n"
    "  --clock-offset SECONDS   send a Date header that is off by SECONDS (may be negative)\n"
    "  --plain-page             answer every request with a plain HTML page, as a web server\n"
    "                           that is not an MSS server\n"
    "  --dh-params FILE         TLS 1.2 only, with finite-field Diffie-Hellman in the group of\n"
    "                           FILE (PEM DH PARAMETERS) and an RSA server key\n"
    "  --polls N                GetReqs answered in each state before the next (default 1)\n"
    "  --seconds N              advance the states every N seconds instead of by polls\n"
    "  --activated CIF          the CIF is already activated: PutReq gets error 164 unless\n"
    "                           ForceCreate is present (repeatable)\n"
    "  --remember-activations   a successful PutReq marks its CIF as activated\n"
    "  --executed-error CIF     requests for CIF end in STATE_SREQUIREMENT_EXCUTED_ERROR\n"
    "                           (repeatable)\n"
    "  --service-request ID[=STATE]\n"
    "                           a service request known for reactivation; with STATE it stays\n"
    "                           in that state, else it walks the normal states (repeatable);\n"
    "                           STATE is one of:\n"
    "                             STATE_SREQUIREMENT_WAIT_FOR_PUBLIC_KEY\n"
    "                             STATE_SREQUIREMENT_WAIT_FOR_SIGN_REQUEST\n"
    "                             STATE_SREQUIREMENT_WAIT_FOR_CA_ID (the signed request is ready)\n"
    "                             STATE_SREQUIREMENT_WAIT_FOR_CERT\n"
    "                             STATE_SREQUIREMENT_EXCUTED_OK\n"
    "                             STATE_SREQUIREMENT_EXCUTED_ERROR\n"
    "  --pkcs10-flaw FLAW       hand out PKCS#10 requests with a defect: broken-signature,\n"
    "                           short-key (RSA 1024 bits) or not-a-request\n"
    "  --require-login USER:PASSWORD\n"
    "                           require this Basic login (401 otherwise)\n"
    "  --require-client-cert    require a TLS client certificate\n"
    "  --client-cert-out FILE --client-key-out FILE\n"
    "                           issue a client certificate signed by the CA into these files\n"
    "  --quiet                  do not print a line per request\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n"
    "\n"
    "Exit status: 0 after SIGINT or SIGTERM, 1 when the server cannot start, 64 for a\n"
    "command line it does not understand.\n";

// Written only by OnSignal and read by the wait loop in main; volatile sig_atomic_t makes a write
// from the handler visible to that loop.
volatile std::sig_atomic_t g_stop = 0;

// Installed for SIGINT and SIGTERM. It only sets the flag, because it runs asynchronously; the
// stop itself happens in main after sigsuspend returns.
void OnSignal(int)
{
    g_stop = 1;
}

/// Exit code for a command line the program does not understand (EX_USAGE of sysexits.h).
constexpr int kExitUsage = 64;

// Prints one line to stderr and returns 64, so each check in main can end with `return
// UsageError(...)`.
int UsageError(const std::string& message)
{
    std::cerr << "mss-simulator: " << message << " (see mss-simulator --help)\n";
    return kExitUsage;
}

// Accepts only a whole decimal string within [low, high]: "12x" fails because end stops at 'x', ""
// fails because end equals text. `value` is left untouched on failure. The range is checked on the
// long before narrowing, so 70000 for --port is rejected rather than wrapped, and an overflowing
// strtol result is out of every range used here.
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
    // Port, quiet and the client certificate paths are kept apart from the options because they go
    // to Start, the log setup and IssueClientCertificate rather than into the simulator's options.
    msssim::MssSimulatorOptions options;
    int port = 0;
    bool quiet = false;
    std::string clientCertOut;
    std::string clientKeyOut;

    enum LongOnly
    {
        // The long-only codes start at 256, above any byte, so they cannot clash with 'h', ':' or
        // '?', which getopt_long also returns.
        kPort = 256,
        kBind,
        kPath,
        kHttp,
        kCaOut,
        kCert,
        kKey,
        kExpiredCert,
        kWrongNameCert,
        kExpiringCert,
        kClockOffset,
        kPlainPage,
        kDhParams,
        kPolls,
        kSeconds,
        kActivated,
        kRememberActivations,
        kExecutedError,
        kServiceRequest,
        kPkcs10Flaw,
        kRequireLogin,
        kRequireClientCert,
        kClientCertOut,
        kClientKeyOut,
        kQuiet,
        kVersion,
    };
    // A null flag makes getopt_long return the last field as its result. The table must end with
    // the all-zero entry.
    static const option kOptions[] = {
        {"port", required_argument, nullptr, kPort},
        {"bind", required_argument, nullptr, kBind},
        {"path", required_argument, nullptr, kPath},
        {"http", no_argument, nullptr, kHttp},
        {"ca-out", required_argument, nullptr, kCaOut},
        {"cert", required_argument, nullptr, kCert},
        {"key", required_argument, nullptr, kKey},
        {"expired-cert", no_argument, nullptr, kExpiredCert},
        {"wrong-name-cert", no_argument, nullptr, kWrongNameCert},
        {"expiring-cert", no_argument, nullptr, kExpiringCert},
        {"clock-offset", required_argument, nullptr, kClockOffset},
        {"plain-page", no_argument, nullptr, kPlainPage},
        {"dh-params", required_argument, nullptr, kDhParams},
        {"polls", required_argument, nullptr, kPolls},
        {"seconds", required_argument, nullptr, kSeconds},
        {"activated", required_argument, nullptr, kActivated},
        {"remember-activations", no_argument, nullptr, kRememberActivations},
        {"executed-error", required_argument, nullptr, kExecutedError},
        {"service-request", required_argument, nullptr, kServiceRequest},
        {"pkcs10-flaw", required_argument, nullptr, kPkcs10Flaw},
        {"require-login", required_argument, nullptr, kRequireLogin},
        {"require-client-cert", no_argument, nullptr, kRequireClientCert},
        {"client-cert-out", required_argument, nullptr, kClientCertOut},
        {"client-key-out", required_argument, nullptr, kClientKeyOut},
        {"quiet", no_argument, nullptr, kQuiet},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };

    // Errors are reported here, in one line, rather than by getopt_long.
    opterr = 0;
    int code = 0;
    // The leading ':' in the option string makes a missing value come back as ':' instead of '?',
    // so the two cases get different messages below.
    while ((code = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1) {
        int number = 0;
        switch (code) {
        case 'h':
            std::cout << kUsage;
            return 0;
        case kVersion:
            std::cout << "mss-simulator " << QUENDEL_VERSION_STRING << "\n";
            return 0;
        case kPort:
            // Port 0 is allowed and asks for a free port, which the start-up line then prints in
            // the URL.
            if (!ParseInt(optarg, 0, 65535, port))
                return UsageError("--port needs a number from 0 to 65535");
            break;
        case kBind:
            options.bindAddress = optarg;
            break;
        case kPath:
            options.path = optarg;
            break;
        case kHttp:
            options.tls = false;
            break;
        case kCaOut:
            options.caOutFile = optarg;
            break;
        case kCert:
            options.certificateFile = optarg;
            break;
        case kKey:
            options.keyFile = optarg;
            break;
        case kExpiredCert:
            options.certificateProfile = msssim::CertificateProfile::Expired;
            break;
        case kWrongNameCert:
            options.certificateProfile = msssim::CertificateProfile::WrongName;
            break;
        case kExpiringCert:
            options.certificateProfile = msssim::CertificateProfile::ExpiresSoon;
            break;
        case kClockOffset:
            // Limited to about ten years either way, 315,360,000 seconds, which fits in an int.
            if (!ParseInt(optarg, -10 * 365 * 86400, 10 * 365 * 86400, number))
                return UsageError("--clock-offset needs a number of seconds");
            options.clockOffset = std::chrono::seconds(number);
            break;
        case kPlainPage:
            options.plainPage = true;
            break;
        case kDhParams:
            options.dhParametersFile = optarg;
            break;
        case kPolls:
            if (!ParseInt(optarg, 1, 1000000, number))
                return UsageError("--polls needs a positive number");
            options.service.pollsPerState = number;
            break;
        case kSeconds:
            // A nonzero timePerState makes states advance with time instead of with polls; at most
            // one day per state.
            if (!ParseInt(optarg, 1, 86400, number))
                return UsageError("--seconds needs a positive number");
            options.service.timePerState = std::chrono::seconds(number);
            break;
        case kActivated:
            // Repeatable; each occurrence is appended, duplicates included.
            options.service.activatedCifs.push_back(optarg);
            break;
        case kRememberActivations:
            options.service.rememberActivations = true;
            break;
        case kPkcs10Flaw: {
            const std::string flaw = optarg;
            if (flaw == "broken-signature") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::BrokenSignature;
            } else if (flaw == "short-key") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::ShortKey;
            } else if (flaw == "not-a-request") {
                options.service.pkcs10Flaw = msssim::Pkcs10Flaw::NotARequest;
            } else {
                return UsageError(
                    "--pkcs10-flaw needs broken-signature, short-key or not-a-request");
            }
            break;
        }
        case kExecutedError:
            // The CIF gets a two-state walk, waiting for the public key and then EXCUTED_ERROR.
            // Giving the same CIF again assigns the same walk to the same map entry.
            options.service.cifStates[optarg] = {msssim::kStateWaitForPublicKey,
                                                 msssim::kStateExecutedError};
            break;
        case kServiceRequest: {
            const std::string text = optarg;
            msssim::ServiceRequestSeed seed;
            // Split at the first '='. "900001=STATE_SREQUIREMENT_WAIT_FOR_CA_ID" gives reqId
            // "900001" and a one-state walk. "900001" alone takes the whole text as the ID and
            // leaves states empty, the default walk. "=X" yields an empty ID and is rejected.
            const size_t equals = text.find('=');
            seed.reqId = text.substr(0, equals);
            if (equals != std::string::npos)
                seed.states = {text.substr(equals + 1)};
            if (seed.reqId.empty())
                return UsageError("--service-request needs an ID");
            // states.front() is only read when '=' was found, and then states was just given one
            // element. The state must match one of kStates exactly.
            if (equals != std::string::npos &&
                std::find(std::begin(msssim::kStates), std::end(msssim::kStates),
                          seed.states.front()) == std::end(msssim::kStates))
                // The help lists the states.
                return UsageError("unknown state " + seed.states.front());
            options.service.serviceRequests.push_back(seed);
            break;
        }
        case kRequireLogin: {
            const std::string text = optarg;
            const size_t colon = text.find(':');
            // An empty user (colon first) is rejected, but an empty password ("user:") is
            // accepted. Splitting at the first colon lets the password itself contain colons.
            if (colon == std::string::npos || colon == 0)
                return UsageError("--require-login needs USER:PASSWORD");
            options.loginUser = text.substr(0, colon);
            options.loginPassword = text.substr(colon + 1);
            break;
        }
        case kRequireClientCert:
            options.requireClientCertificate = true;
            break;
        case kClientCertOut:
            clientCertOut = optarg;
            break;
        case kClientKeyOut:
            clientKeyOut = optarg;
            break;
        case kQuiet:
            quiet = true;
            break;
        case ':':
            // Reached when an option that needs a value is last on the command line.
            return UsageError(std::string(argv[optind - 1]) + " needs a value");
        // Every other result, including '?' for an unknown option, ends here.
        default:
            return UsageError("unknown option " + std::string(argv[optind - 1]));
        }
    }
    // The simulator takes no positional arguments; the first one left after the options is
    // reported.
    if (optind < argc)
        return UsageError("unexpected argument " + std::string(argv[optind]));
    // Either both files are given or neither; one alone is rejected.
    if (options.certificateFile.empty() != options.keyFile.empty())
        return UsageError("--cert and --key go together");
    // Same rule for the client certificate files, which are only used after the server has
    // started.
    if (clientCertOut.empty() != clientKeyOut.empty())
        return UsageError("--client-cert-out and --client-key-out go together");

    // Static so the capture-less lambda can use it. The same lock guards the start-up lines below,
    // since server threads may already be logging.
    static std::mutex outputLock;
    if (!quiet) {
        // Left unset with --quiet, so no line per request is printed.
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
    // The handler is installed before the signals are blocked; it only runs later, inside
    // sigsuspend.
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigset_t waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The previous mask is saved into waitMask. This must happen before the simulator starts its
    // threads so they inherit the blocked signals.
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    // waitMask becomes the old mask with SIGINT and SIGTERM opened, so sigsuspend atomically lets
    // exactly these through while waiting.
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);

    msssim::MssSimulator simulator(options);
    // A result of 0 is treated as failure. The cast cannot truncate because ParseInt limited the
    // port to 65535.
    if (simulator.Start(static_cast<uint16_t>(port)) == 0) {
        std::cerr << "mss-simulator: " << simulator.LastError() << "\n";
        return 1;
    }
    // Only when both client paths were given, as the check above requires.
    if (!clientCertOut.empty()) {
        std::string error;
        if (!simulator.IssueClientCertificate(clientCertOut, clientKeyOut, "MSS Simulator Operator",
                                              &error)) {
            std::cerr << "mss-simulator: " << error << "\n";
            return 1;
        }
    }
    {
        // Held while printing the URL, CA file and seeded request IDs, so request log lines do not
        // interleave with them.
        std::lock_guard lock(outputLock);
        std::cout << "MSS simulator listening at " << simulator.Url() << std::endl;
        if (options.tls)
            std::cout << "CA certificate: " << simulator.CaCertificateFile() << std::endl;
        for (const msssim::ServiceRequestSeed& seed : options.service.serviceRequests)
            std::cout << "Service request: " << seed.reqId << std::endl;
    }

    // sigsuspend returns after each handled signal; the flag decides whether to wait again.
    while (g_stop == 0)
        sigsuspend(&waitMask);
    // Stops the server before returning 0, the status the help text gives for SIGINT and SIGTERM.
    simulator.Stop();
    return 0;
}
