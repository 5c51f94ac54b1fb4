// Reading a GetReq answer (TXmlRaMssAnswGetReq::ProcessAnswer: parse, envelope checks, State and
// Request read into the result) against plain libxml2 in the same process making the same reads:
// the same bytes parsed with the same options, the envelope walked as a tree (Answer with its
// product_version and product_name, Header's Type and SubType, Body's status, each compared as
// ours compares them), then OK's State and Request copied out. An answer of about 2 KB (a
// certificate request as the server sends it) and one of about 1 MB (the same answer with a long
// Request text).
//
// Rounds run ours and the anchor in turn; the ratio is the median of the per-round ratios. Run
// as it is, the figures are CPU time of the thread; under callgrind (scripts/bench.sh) they are
// instructions.
//   build/bin/getreq_bench [rounds]
#include "BenchSupport.h"
#include "LibXmlTree.h"
#include "plugin/protocol/TXmlTivraAnsw.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <strings.h>

using namespace quendel;
using bench::Child;

namespace {

// A GetReq answer in state WAIT_FOR_CA_ID whose certificate request has `lines` lines of 64
// characters.
TXmlBytes Answer(int lines)
{
    std::string csr = "-----BEGIN CERTIFICATE REQUEST-----\n";
    for (int line = 0; line < lines; ++line)
        csr += std::string(64, char('A' + line % 26)) + "\n";
    csr += "-----END CERTIFICATE REQUEST-----\n";
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TIVRA>\n  <Answer product_name=\"Kavisto\" "
        "product_version=\"1.00\">\n    <Header>\n      <Type version=\"1\">MssRaCom</Type>\n"
        "      <SubType>GetReq</SubType>\n    </Header>\n    <Body status=\"ok\">\n      <OK>\n"
        "        <State>STATE_SREQUIREMENT_WAIT_FOR_CA_ID</State>\n        <Request>" +
        csr + "</Request>\n      </OK>\n    </Body>\n  </Answer>\n</TIVRA>\n";
    return TXmlBytes(text.begin(), text.end());
}

std::size_t ReadOurs(const TXmlBytes& bytes)
{
    TXmlRaMssAnswGetReq answer;
    TGetReqResult result;
    return answer.ProcessAnswer(bytes, result) == 0 ? result.Request.size() : 0;
}

// Text of a node or the value of an attribute, copied into a string.
bool Text(xmlChar* owned, std::string& out)
{
    if (owned == nullptr)
        return false;
    out.assign(reinterpret_cast<const char*>(owned));
    xmlFree(owned);
    return true;
}

// An element's text as ours reads it: the text children's contents appended, or libxml2's
// content of the element when it holds anything else.
bool ChildText(xmlNode* parent, const char* name, std::string& out)
{
    xmlNode* child = Child(parent, name);
    if (child == nullptr)
        return false;
    out.clear();
    for (xmlNode* text = child->children; text != nullptr; text = text->next) {
        if (text->type != XML_TEXT_NODE || text->content == nullptr)
            return Text(xmlNodeGetContent(child), out);
        out += reinterpret_cast<const char*>(text->content);
    }
    return true;
}

// The same reads as ours with plain libxml2: 0 when the answer would be refused.
std::size_t ReadPlain(const TXmlBytes& bytes)
{
    xmlDoc* doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING);
    xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    xmlNode* answer = root != nullptr && xmlStrEqual(root->name, BAD_CAST "TIVRA")
                          ? Child(root, "Answer")
                          : nullptr;
    xmlNode* header = Child(answer, "Header");
    xmlNode* body = Child(answer, "Body");
    std::string version, product, type, subType, status, state, request;
    bool ok =
        answer != nullptr && Text(xmlGetProp(answer, BAD_CAST "product_version"), version) &&
        Text(xmlGetProp(answer, BAD_CAST "product_name"), product) &&
        ChildText(header, "Type", type) && ChildText(header, "SubType", subType) &&
        body != nullptr && Text(xmlGetProp(body, BAD_CAST "status"), status) &&
        strcasecmp(status.c_str(), "ok") == 0 && strcasecmp(product.c_str(), "Kavisto") == 0 &&
        strcasecmp(type.c_str(), "MssRaCom") == 0 && strcasecmp(subType.c_str(), "GetReq") == 0;
    xmlNode* okNode = ok ? Child(body, "OK") : nullptr;
    ok = okNode != nullptr && ChildText(okNode, "State", state) &&
         strcasecmp(state.c_str(), "STATE_SREQUIREMENT_WAIT_FOR_CA_ID") == 0 &&
         ChildText(okNode, "Request", request);
    xmlFreeDoc(doc);
    return ok ? request.size() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    bench::Meter meter;
    bool ok = true;
    for (const auto& [label, lines] : {std::pair{"2KB", 24}, std::pair{"1MB", 16000}}) {
        const TXmlBytes bytes = Answer(lines);
        // Both must read the same Request.
        if (ReadOurs(bytes) == 0 || ReadOurs(bytes) != ReadPlain(bytes)) {
            std::fprintf(stderr, "getreq_bench: the %s answer is not read alike\n", label);
            ok = false;
            continue;
        }
        const int repeat = lines < 100 ? 500 : 5;
        std::size_t sink = 0;
        const bench::Comparison result = bench::Interleave(
            meter, rounds, repeat, [&] { sink += ReadOurs(bytes); },
            [&] { sink += ReadPlain(bytes); });
        std::printf("getreq %-3s answer %7zu bytes: ours %.0f, libxml2 %.0f %s (median of "
                    "%d rounds)\n",
                    label, bytes.size(), bench::Median(result.ours), bench::Median(result.anchor),
                    meter.Unit(), rounds);
        bench::PrintRatio(std::string("getreq_") + label, result.Ratio(),
                          lines < 100 ? 1.25 : 1.10);
        (void)sink;
    }
    return ok ? 0 : 1;
}
