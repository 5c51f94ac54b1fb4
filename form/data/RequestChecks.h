// The program's own check of the data page's values, run once the page's scripts have passed
// them: one table of fields with their labels, check flags and limits, in the order of the page.
#pragma once

#include "form/data/AppSettings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace ostrel {

class TDataRequest;

/// One row of the table: the value to check, its label (Czech identifier), flags and limit (see
/// CheckValue).
struct TRequestCheck
{
    QString value;
    int labelId;
    uint32_t flags;
    uint32_t limit;
};

/// The checks of `request`'s values in the order of the data page. The given name and the
/// surname are mandatory unless `states` (the definition file's field states) say otherwise.
std::vector<TRequestCheck> RequestChecks(const TDataRequest& request,
                                         const std::vector<FieldState>& states);

/// Runs RequestChecks through CheckValue, stopping at the first value refused (the operator is
/// told by CheckValue). 1 when every value passes, else 0.
int CheckRequestValues(const TDataRequest& request, const std::vector<FieldState>& states);

} // namespace ostrel
