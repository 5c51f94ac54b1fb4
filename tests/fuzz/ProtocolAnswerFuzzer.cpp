// Arbitrary bytes as an answer of the MSS server, handed to the PutReq, GetReq and CancelReq
// answer readings. Each must end with a result code: no crash, no leak, no hang. The code and
// what was read must agree (0 only with the data the command needs).
#include "plugin/protocol/ProtocolCodes.h"
#include "plugin/protocol/TXmlTivraAnsw.h"

#include <cstdint>
#include <cstdlib>

using namespace quendel;

namespace {

bool IsAnswerCode(int code)
{
    return code == 0 || code == ProtocolCode::ServerRefused ||
           (code >= ProtocolCode::CreateRoot && code <= ProtocolCode::AddHeader) ||
           code == ProtocolCode::MissingOkChild;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TXmlBytes bytes(reinterpret_cast<const char*>(data),
                          reinterpret_cast<const char*>(data) + size);
    {
        TXmlRaMssAnswPutReq answer;
        TPutReqResult result;
        const int code = answer.ProcessAnswer(bytes, result);
        Check(IsAnswerCode(code));
        Check(code != 0 || answer.AnswerInfo().ok == 1);
        Check(code != ProtocolCode::ServerRefused || answer.AnswerInfo().ok == 0);
    }
    {
        TXmlRaMssAnswGetReq answer;
        TGetReqResult result;
        const int code = answer.ProcessAnswer(bytes, result);
        Check(IsAnswerCode(code));
        Check(code == 0 || code == ProtocolCode::MissingOkChild || result.State.empty());
    }
    {
        TXmlRaMssAnswCancelReq answer;
        const int code = answer.ProcessAnswer(bytes);
        Check(IsAnswerCode(code));
    }
    return 0;
}
