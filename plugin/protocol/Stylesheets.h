// Style sheets that turn a request-data file into the PutReq message and into the RA
// certificate request. Each style sheet is one text made of fixed pieces written one after
// another without separators; only the answer language and the generator identifier vary.
#pragma once

#include "xml/TXml.h"

#include <memory>
#include <string>
#include <string_view>

namespace quendel {

/// The namespace of XSLT 1.0, bound to the prefix xsl in every style sheet built here.
inline constexpr std::string_view kXslNamespace = "http://www.w3.org/1999/XSL/Transform";

/// A copy instruction: a tab and an empty xsl:copy-of whose select is the given path.
std::string XslCopyOf(std::string_view select);

/// The PutReq frame: the style-sheet header, the literal TIVRA/Request/Header of a PutReq with
/// the answer language, then ownPart, then the closing tags.
std::string PutReqStylesheet(std::string_view language, std::string_view ownPart);

/// First PutReq step: the whole Body of the form program's data after the Header.
std::string PutReqFirstStylesheet(std::string_view language);

/// Second PutReq step: a new Body holding CertType, UserData, ApplicationIdentity and, only
/// with forceCreate, ForceCreate, copied from the first step's (completed) result.
std::string PutReqSecondStylesheet(std::string_view language, bool forceCreate);

/// The RA certificate request: TIVRA/Request of type CertificateRequest for the given client
/// (generator identifier), with copies of AdditionalData/Request and AdditionalData/User.
std::string RaRequestStylesheet(std::string_view client);

/// The style sheet of this text, compiled on first use and kept for the life of the process (the
/// texts built here vary only with the answer language, ForceCreate and the generator
/// identifier, so there are a few). Null when the text does not compile. The cache may be used
/// from any thread.
std::shared_ptr<const TXmlStylesheet> CompiledStylesheet(const std::string& text);

/// Text with the five markup characters written as entity references, for element text and
/// attribute values of documents built as text.
std::string XmlEscape(std::string_view text);

} // namespace quendel
