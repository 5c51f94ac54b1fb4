// Reading a GetReq answer (TXmlRaMssAnswGetReq::ProcessAnswer: parse, envelope checks, State and
// Request read into the result) against libxml2 parsing the same bytes in the same process. An
// answer of about 2 KB (a certificate request as the server sends it) and one of about 1 MB (the
// same answer with a long Request text).
//
// Rounds run ours and the anchor in turn; the ratio is the median of the per-round ratios. Run
// as it is, the figures are CPU time of the thread; under callgrind (scripts/bench.sh) they are
// instructions.
//   build/bin/getreq_bench [rounds]
#include "BenchSupport.h"
#include "plugin/protocol/TXmlTivraAnsw.h"

#include <libxml/parser.h>

#include <cstdio>
#include <string>

using namespace quendel;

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

std::size_t ParsePlain(const TXmlBytes& bytes)
{
    xmlDoc* doc = xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING);
    const std::size_t ok = doc != nullptr ? 1 : 0;
    xmlFreeDoc(doc);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    bench::Meter meter;
    bool ok = true;
    for (const auto& [label, lines] : {std::pair{"2KB", 24}, std::pair{"1MB", 16000}}) {
        const TXmlBytes bytes = Answer(lines);
        if (ReadOurs(bytes) == 0 || ParsePlain(bytes) == 0) {
            std::fprintf(stderr, "getreq_bench: the %s answer is not read\n", label);
            ok = false;
            continue;
        }
        const int repeat = lines < 100 ? 500 : 5;
        std::size_t sink = 0;
        const bench::Comparison result = bench::Interleave(
            meter, rounds, repeat, [&] { sink += ReadOurs(bytes); },
            [&] { sink += ParsePlain(bytes); });
        std::printf("getreq %-3s answer %7zu bytes: ours %.0f, libxml2 parse %.0f %s (median of "
                    "%d rounds)\n",
                    label, bytes.size(), bench::Median(result.ours), bench::Median(result.anchor),
                    meter.Unit(), rounds);
        bench::PrintRatio(std::string("getreq_") + label, result.Ratio(), 1.5);
        (void)sink;
    }
    return ok ? 0 : 1;
}
