#include "plugin/protocol/RaRequest.h"

#include "plugin/protocol/Stylesheets.h"
#include "plugin/protocol/TXmlTivraMsg.h"
#include "plugin/transport/Log.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Owns a file descriptor.
class TFileDescriptor
{
public:
    explicit TFileDescriptor(int fd) : m_fd(fd) {}
    ~TFileDescriptor() { Close(); }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool Close()
    {
        const bool ok = m_fd < 0 || ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes bytes to a new file beside path and renames it over path, so that path holds either
// its old content or the whole new one. The file is readable by its owner only: it carries the
// client's personal data and revocation password.
bool ReplaceFile(const std::string& path, const TXmlBytes& bytes)
{
    if (path.empty()) {
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    TFileDescriptor fd(::mkstemp(temporary.data()));
    if (fd.Get() < 0) {
        return false;
    }
    const bool written = WriteAll(fd.Get(), bytes.data(), bytes.size()) && ::fsync(fd.Get()) == 0;
    if (!fd.Close() || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

bool BuildRARequest(const std::u16string& dataFile, const std::string& client, TXmlBytes& document)
{
    TXml source;
    TXmlBytes sourceBytes;
    if (!source.Load(dataFile) || !source.SaveToBuffer(sourceBytes)) {
        return false;
    }
    const std::string stylesheetText = RaRequestStylesheet(client);
    const TXmlBytes stylesheet(stylesheetText.begin(), stylesheetText.end());
    if (!source.TransformXsl(sourceBytes, document, stylesheet)) {
        LogText("BuildRARequest():TransformXsl(): failed %s", ErrorSummary(source).c_str());
        return false;
    }
    return true;
}

bool FillRARequest(const TXmlBytes& document, const std::string& pkcs10,
                   const TPluginData& pluginData, const TRaRequestSettings& settings,
                   const std::string& outputPath)
{
    TXml request;
    if (!request.LoadXml(document)) {
        return false;
    }
    bool state = true;
    if (const TXmlNode commercialRequest =
            request.GetElmNode("/TIVRA/Request/Body/Commercial/Request")) {
        request.AddElement("Pkcs10", pkcs10, commercialRequest);
        state =
            static_cast<bool>(request.AddElement("CertType", settings.certType, commercialRequest));
    }
    if (state && !pluginData.empty()) {
        const TXmlNode commercial = request.GetElmNode("/TIVRA/Request/Body/Commercial");
        const TXmlNode plugin =
            commercial ? request.AddElement("PluginData", commercial) : TXmlNode();
        state = static_cast<bool>(plugin);
        for (auto pair = pluginData.begin(); state && pair != pluginData.end(); ++pair) {
            state = static_cast<bool>(request.AddElement(pair->first, pair->second, plugin));
        }
        if (state) {
            const TXmlNode billing = request.AddElement("BillingData", commercial);
            state = static_cast<bool>(billing);
            if (state && !settings.payParent.empty()) {
                state = static_cast<bool>(
                    request.AddElement("PayParentID", settings.payParent, billing));
            }
        }
    }
    if (!state) {
        return false;
    }
    TXmlBytes bytes;
    return request.SaveToBuffer(bytes) && ReplaceFile(outputPath, bytes);
}
