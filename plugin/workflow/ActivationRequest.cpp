// GetRequest of the activation generator: form program, PutReq, processing dialog, RA request.
//
// PLACEHOLDER: the activation run is not written yet. Until it is, the generator reports that it
// cannot run, with the result of a generator without input (123), so a host sees an error box and
// -1 instead of a half-done activation.
#include "plugin/interface/TReqGenActivation.h"

int TReqGenActivation::GetRequest(const std::string& outputPath, std::string& errorText)
{
    return TReqGenerator::GetRequest(outputPath, errorText);
}
