// Building a PutReq from a request-data file (CreateCmdPutReq) against plain libxml2 and libxslt
// doing the same work in the same process: read the same file, apply the same two style sheets
// (compiled once, before measuring), add CertType and System between them (System after the
// white space of the written form, as ours keeps it), and write the result as the second style
// sheet's output says; both must give the same bytes. Files of about 1 KB (the test data) and 100 KB (the
// same data with a long UserData).
//
// Rounds run ours and the anchor in turn; the ratio is the median of the per-round ratios. Run
// as it is, the figures are CPU time of the thread; under callgrind (scripts/bench.sh) they are
// instructions.
//   build/bin/putreq_bench [rounds]
#include "BenchSupport.h"
#include "LibXmlTree.h"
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
using bench::Child;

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

// White space as the first step's output is written with indentation (two blanks a level), put
// into an element whose children are all elements, so that an element added after them keeps
// that form: the request as the server has always received it.
void IndentLikeWritten(xmlNode* element, int level)
{
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE)
            return;
    }
    if (element->children == nullptr)
        return;
    const std::string inner = "\n" + std::string(2 * std::size_t(level + 1), ' ');
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        xmlAddPrevSibling(child, xmlNewDocText(element->doc, BAD_CAST inner.c_str()));
        if (child->type == XML_ELEMENT_NODE)
            IndentLikeWritten(child, level + 1);
    }
    const std::string outer = "\n" + std::string(2 * std::size_t(level), ' ');
    xmlAddChild(element, xmlNewDocText(element->doc, BAD_CAST outer.c_str()));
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

    /// The request text; empty when a step failed.
    std::string Build(const std::string& path)
    {
        std::string result;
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
            if (xmlNode* identity = Child(body, "ApplicationIdentity")) {
                IndentLikeWritten(identity, 3); // TIVRA, Request, Body above it
                xmlNewTextChild(identity, nullptr, BAD_CAST "System",
                                BAD_CAST kSettings.system.c_str());
            }
        }
        xmlDoc* second = first ? xsltApplyStylesheet(m_second, first, nullptr) : nullptr;
        xmlChar* text = nullptr;
        int length = 0;
        if (second != nullptr && xsltSaveResultToString(&text, &length, second, m_second) == 0 &&
            text != nullptr)
            result.assign(reinterpret_cast<const char*>(text), std::size_t(length));
        xmlFree(text);
        xmlFreeDoc(second);
        xmlFreeDoc(first);
        return result;
    }

    bool Ready() const { return m_first != nullptr && m_second != nullptr; }

private:
    xsltStylesheet* m_first;
    xsltStylesheet* m_second;
};

std::string BuildOurs(const std::u16string& path)
{
    std::string identity;
    TXmlBytes request;
    if (!CreateCmdPutReq(path, false, kSettings, identity, request))
        return {};
    return std::string(request.begin(), request.end());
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
        // Once before measuring: both must build the same request, byte for byte.
        const std::string oursText = BuildOurs(widePath);
        const std::string plainText = plain.Build(path);
        if (oursText.empty() || oursText != plainText) {
            std::size_t at = 0;
            while (at < oursText.size() && at < plainText.size() && oursText[at] == plainText[at])
                ++at;
            std::fprintf(stderr,
                         "putreq_bench: the requests differ (%s: ours %zu bytes, anchor %zu, "
                         "from byte %zu: ours \"%.40s\", anchor \"%.40s\")\n",
                         label, oursText.size(), plainText.size(), at,
                         oursText.c_str() + std::min(at, oursText.size()),
                         plainText.c_str() + std::min(at, plainText.size()));
            ok = false;
            continue;
        }
        const std::size_t oursSize = oursText.size();
        const int repeat = size == 0 ? 200 : 10;
        std::size_t sink = 0;
        const bench::Comparison result = bench::Interleave(
            meter, rounds, repeat, [&] { sink += BuildOurs(widePath).size(); },
            [&] { sink += plain.Build(path).size(); });
        std::printf("putreq %-5s file %7zu bytes, request %7zu bytes (the anchor's equal): ours "
                    "%.0f, "
                    "libxslt %.0f %s (median of %d rounds)\n",
                    label, std::size_t(ReadFile(path).size()), oursSize, bench::Median(result.ours),
                    bench::Median(result.anchor), meter.Unit(), rounds);
        bench::PrintRatio(std::string("putreq_") + label, result.Ratio(), 1.10);
        if (size != 0)
            std::remove(path.c_str());
        (void)sink;
    }
    return ok ? 0 : 1;
}
