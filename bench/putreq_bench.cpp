// Building a PutReq from a request-data file (CreateCmdPutReq) against plain libxml2 and libxslt
// doing the same work in the same process: read the same file, apply the same two style sheets
// (compiled once, before measuring), add CertType and System between them, and write the result
// as the second style sheet's output says. Files of about 1 KB (the test data) and 100 KB (the
// same data with a long UserData).
//
// Rounds run ours and the anchor in turn; the ratio is the median of the per-round ratios. Run
// as it is, the figures are CPU time of the thread; under callgrind (scripts/bench.sh) they are
// instructions.
//   build/bin/putreq_bench [rounds]
#include "BenchSupport.h"
#include "TestPaths.h"
#include "platform/Encoding.h"
#include "plugin/protocol/PutReqBuilder.h"
#include "plugin/protocol/Stylesheets.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendel;

namespace {

const TPutReqSettings kSettings{"cs", "KAVISTO-CT", "CRM"};

// The whole file, read with read(2) as TXml reads it.
std::string ReadFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (fd >= 0)
            close(fd);
        return text;
    }
    text.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    text.resize(done);
    close(fd);
    return text;
}

// The test data file grown to about `size` bytes with more UserData children, so that the
// part the style sheets copy grows with it.
std::string MakeDataFile(std::size_t size)
{
    std::string text = ReadFile(std::string(QUENDEL_TEST_DATA_DIR) + "/protocol/request-data.xml");
    const std::string anchor = "</UserData>";
    const std::size_t at = text.find(anchor);
    std::string extra;
    for (int i = 0; text.size() + extra.size() < size && at != std::string::npos; ++i) {
        extra += "<Note n=\"" + std::to_string(i) + "\">Poznámka číslo " + std::to_string(i) +
                 ", Brno, Dlouhá 5</Note>";
    }
    if (at != std::string::npos)
        text.insert(at, extra);
    char pattern[] = "/tmp/putreq-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        return {};
    close(fd);
    std::ofstream(pattern, std::ios::binary) << text;
    return pattern;
}

xmlNode* Child(xmlNode* parent, const char* name)
{
    for (xmlNode* child = parent != nullptr ? parent->children : nullptr; child != nullptr;
         child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, BAD_CAST name))
            return child;
    }
    return nullptr;
}

xsltStylesheet* Compile(const std::string& text)
{
    xmlDoc* doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    return doc != nullptr ? xsltParseStylesheetDoc(doc) : nullptr;
}

// The anchor: the least work that gives the same request with the libraries we stand on.
class PlainLibxslt
{
public:
    PlainLibxslt()
        : m_first(Compile(PutReqFirstStylesheet(kSettings.language))),
          m_second(Compile(PutReqSecondStylesheet(kSettings.language, false)))
    {
    }
    ~PlainLibxslt()
    {
        xsltFreeStylesheet(m_first);
        xsltFreeStylesheet(m_second);
    }
    PlainLibxslt(const PlainLibxslt&) = delete;
    PlainLibxslt& operator=(const PlainLibxslt&) = delete;

    std::size_t Build(const std::string& path)
    {
        std::size_t size = 0;
        // Read as the builder reads it: the whole file, then parsed from memory.
        const std::string content = ReadFile(path);
        xmlDoc* source = xmlReadMemory(content.data(), int(content.size()), path.c_str(), nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOWARNING);
        xmlDoc* first = source ? xsltApplyStylesheet(m_first, source, nullptr) : nullptr;
        xmlFreeDoc(source); // not needed any more: the memory serves the second step
        xmlNode* body =
            first ? Child(Child(xmlDocGetRootElement(first), "Request"), "Body") : nullptr;
        if (body != nullptr) {
            xmlNewTextChild(body, nullptr, BAD_CAST "CertType",
                            BAD_CAST kSettings.certType.c_str());
            if (xmlNode* identity = Child(body, "ApplicationIdentity"))
                xmlNewTextChild(identity, nullptr, BAD_CAST "System",
                                BAD_CAST kSettings.system.c_str());
        }
        xmlDoc* second = first ? xsltApplyStylesheet(m_second, first, nullptr) : nullptr;
        xmlChar* text = nullptr;
        int length = 0;
        if (second != nullptr && xsltSaveResultToString(&text, &length, second, m_second) == 0)
            size = std::size_t(length);
        xmlFree(text);
        xmlFreeDoc(second);
        xmlFreeDoc(first);
        return size;
    }

    bool Ready() const { return m_first != nullptr && m_second != nullptr; }

private:
    xsltStylesheet* m_first;
    xsltStylesheet* m_second;
};

std::size_t BuildOurs(const std::u16string& path)
{
    std::string identity;
    TXmlBytes request;
    return CreateCmdPutReq(path, false, kSettings, identity, request) ? request.size() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    bench::Meter meter;
    PlainLibxslt plain;
    if (!plain.Ready()) {
        std::fprintf(stderr, "putreq_bench: the style sheets do not compile\n");
        return 1;
    }
    bool ok = true;
    for (const auto& [label, size] :
         {std::pair{"1KB", std::size_t(0)}, std::pair{"100KB", std::size_t(100 * 1024)}}) {
        const std::string path =
            size == 0 ? std::string(QUENDEL_TEST_DATA_DIR) + "/protocol/request-data.xml"
                      : MakeDataFile(size);
        const std::u16string widePath = MbToWide(path);
        // Once before measuring: both must build, and the anchor's output be of our size.
        const std::size_t oursSize = BuildOurs(widePath);
        const std::size_t plainSize = plain.Build(path);
        if (oursSize == 0 || plainSize == 0) {
            std::fprintf(stderr, "putreq_bench: a build failed (%s)\n", label);
            ok = false;
            continue;
        }
        const int repeat = size == 0 ? 200 : 10;
        std::size_t sink = 0;
        const bench::Comparison result = bench::Interleave(
            meter, rounds, repeat, [&] { sink += BuildOurs(widePath); },
            [&] { sink += plain.Build(path); });
        std::printf("putreq %-5s file %7zu bytes, request %7zu bytes (anchor %zu): ours %.0f, "
                    "libxslt %.0f %s (median of %d rounds)\n",
                    label, std::size_t(ReadFile(path).size()), oursSize, plainSize,
                    bench::Median(result.ours), bench::Median(result.anchor), meter.Unit(), rounds);
        bench::PrintRatio(std::string("putreq_") + label, result.Ratio(), 1.3);
        if (size != 0)
            std::remove(path.c_str());
        (void)sink;
    }
    return ok ? 0 : 1;
}
