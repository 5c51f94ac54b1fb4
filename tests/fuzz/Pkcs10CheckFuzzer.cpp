// Arbitrary bytes as the PKCS#10 text of a GetReq answer, handed to the check that runs before the
// certificate-request document is written. It must end with a verdict: no crash, no leak, no
// hang, and a verdict that agrees with what was read (an accepted request has a strong key, a
// key hash, and no error text).
#include "plugin/common/ResultCodes.h"
#include "plugin/protocol/Pkcs10Check.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace quendel;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TPkcs10Check check = CheckPkcs10(text);
    if (check.defect == Pkcs10Defect::NotDecodable)
        Check(check.keyType.empty() && check.keySha256.empty());
    if (!check.keyType.empty())
        Check(check.keySha256.size() == 64 && check.subject.size() <= 256 + 3);
    if (check.Ok()) {
        Check((check.keyType == "RSA" && check.keyBits >= 2048) ||
              (check.keyType == "RSA-PSS" && check.keyBits >= 2048) ||
              (check.keyType == "EC" &&
               (check.curve == "P-256" || check.curve == "P-384" || check.curve == "P-521")));
    }
    std::string errorText;
    const int code = CheckSignedRequest(text, errorText);
    Check(code == (check.Ok() ? RC_OK : RC_ANSWER_FAILED));
    Check(check.Ok() == errorText.empty());
    return 0;
}
