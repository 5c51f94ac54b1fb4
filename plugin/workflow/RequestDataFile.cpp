#include "plugin/workflow/RequestDataFile.h"

namespace quendel {

bool IsRequestDataFileName(std::string_view name)
{
    return TLockedTempFile::IsOwnName(name, REQUEST_DATA_PREFIX, REQUEST_DATA_SUFFIX);
}

std::size_t RemoveStaleRequestDataFiles()
{
    return TLockedTempFile::RemoveUnheld(REQUEST_DATA_PREFIX, REQUEST_DATA_SUFFIX);
}

} // namespace quendel
