// The rows of the summary table and the escaping of values written into it.
#pragma once

#include "form/model/StringIDMsg.h"

#include <vector>

namespace ostrel {

class TDataRequest;

/// The summary rows of the request data, in table order (spacer rows have label 0).
std::vector<TStringIDMsg> SummaryRows(const TDataRequest& data);

/// The text with &, <, >, " and ' replaced by character references, for use as element content
/// or an attribute value in HTML.
QString HtmlEscaped(const QString& text);

} // namespace ostrel
