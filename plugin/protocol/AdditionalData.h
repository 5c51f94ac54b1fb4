// The request-data file that a reactivation writes for itself: the same root and AdditionalData
// shape as the form program's output, with a fresh revocation password and empty user data,
// so that the RA certificate request is built from it exactly as from the form program's file.
#pragma once

#include <string>
#include <string_view>

namespace quendel {

/// The file's content: one line, no white space between the elements, no line break.
/// The password is written as element text (markup characters escaped; the generated
/// passwords are letters and digits and come out unchanged).
std::string AdditionalDataText(std::string_view revocationPassword);

/// Writes AdditionalDataText to the file, replacing any previous content (the file is created
/// when it does not exist). Returns true when every byte was written. The reactivation flow
/// ignores the result: a file that could not be written fails to load in BuildRARequest.
bool WriteAdditionalData(const std::u16string& path, std::string_view revocationPassword);

} // namespace quendel
