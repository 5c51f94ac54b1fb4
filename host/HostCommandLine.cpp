#include "host/HostCommandLine.h"

#include "host/THostSession.h"

namespace {

// The host window of the command-line mode: log lines and status texts go to a stream.
class THostConsole : public IHostWindow
{
public:
    explicit THostConsole(std::ostream& out) : m_out(out) {}

    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override
    {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (message == WM_HOST_LOG && text)
            m_out << text << '\n';
        else if (message == WM_HOST_STATUS && wParam == HOST_STATUS_SHOW && text)
            m_out << "status: " << text << '\n';
        m_out.flush();
        return 0;
    }

private:
    std::ostream& m_out;
};

} // namespace

int RunCommandLine(const HostOptions& options, std::ostream& err)
{
    THostConsole console(err);
    THostSession session;
    std::string error;
    if (!session.Start(options, &console, error)) {
        err << "rahost: " << error << '\n';
        return HOST_EXIT_FAILED;
    }
    const std::string parameters = options.parameterText.toStdString();
    const int result =
        session.Generate(options.generateId.toStdString(), options.outputPath.toStdString(),
                         options.hasParameterText ? &parameters : nullptr);
    session.Stop();
    const int code = ExitCodeForResult(result);
    err << "rahost: " << options.generateId.toStdString() << " returned " << result
        << ", exit code " << code << '\n';
    return code;
}
