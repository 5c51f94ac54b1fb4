// GetRequest of the reactivation generator: request number, processing dialog, RA request.
//
// PLACEHOLDER: the reactivation run is not written yet. Until it is, the generator reports that it
// cannot run, with the result of a generator without input (123).
#include "plugin/interface/TReqGenReactivation.h"

int TReqGenReactivation::GetRequest(const std::string& outputPath, std::string& errorText)
{
    return TReqGenerator::GetRequest(outputPath, errorText);
}
