// The closing stage of activation and reactivation: the processing dialog, the cancellation of a
// request on the server, and the RA certificate request written for the host.
#pragma once

#include "plugin/workflow/MssRunSettings.h"

#include <cstdint>
#include <string>

namespace quendel {

/// The longest polling period: one day.
constexpr unsigned MAX_POLLING_PERIOD_MS = 24u * 60u * 60u * 1000u;

/// The polling period in milliseconds for RAPLUGIN_KAVISTO_COMMPERIOD as configured (seconds,
/// read as an unsigned number); a period longer than a day is cut to one day, with a log line.
unsigned PollingPeriodMs(int configuredSeconds);

/// Runs the processing dialog for request `requestNumber` (activation mode when `userId` or
/// `oneTimePassword` is not empty, else reactivation mode) and, when the server holds the signed
/// request, builds the RA certificate request from `dataFile` into `outputPath`.
/// Returns 0 on success; 102 when the operator cancelled (a confirmed cancel of an activation
/// first withdraws the request on the server); 141 when a reactivation request is not processed
/// yet; 109 when no signed request came or the RA request could not be built or saved; 122 when
/// the signed request fails its check (CheckSignedRequest; no file is written); 100 when the
/// operator ended the polling after a connection failure, whose text the question showed;
/// otherwise the code of the last GetReq, with `errorText` holding its explanation.
int WaitForRequest(const TMssRunSettings& settings, const std::string& requestNumber,
                   const std::string& userId, const std::string& oneTimePassword,
                   const std::u16string& dataFile, const std::string& outputPath,
                   std::string& errorText);

/// Withdraws request `requestNumber` from the server (CancelReq). On success shows information
/// box 33029 and returns 1; on failure asks whether to try again (33028 and the error text) and
/// repeats while the operator answers Yes; returns 0 when the operator gives up. An exchange the
/// operator stopped with Esc counts as a failed one.
int CancelRequest(const std::string& requestNumber, const TInetSettings& settings,
                  const TOperatorCertificate* certificate, const std::string& languageCode);

} // namespace quendel
