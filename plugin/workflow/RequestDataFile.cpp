/*
 * Creates, recognises and clears out the temporary request-data files by their names, using the
 * platform's temporary-file helpers.
 */
#include "plugin/workflow/RequestDataFile.h"

#include "platform/Encoding.h"
#include "platform/Files.h"
#include "plugin/common/FileUtils.h"

namespace quendel {

std::u16string MakeRequestDataFile()
{
    return MakeTempFile(MbToWide(REQUEST_DATA_PREFIX));
}

bool IsRequestDataFileName(std::string_view name)
{
    if (IsTemporaryName(name, REQUEST_DATA_PREFIX, TempFileSuffix))
        return true;
    // ".<data file name>.XXXXXX"
    const std::size_t dataNameLength = REQUEST_DATA_PREFIX.size() + 6 + TempFileSuffix.size();
    return name.size() == 1 + dataNameLength + 1 + 6 && name.front() == '.' &&
           IsTemporaryName(name.substr(1, dataNameLength), REQUEST_DATA_PREFIX, TempFileSuffix) &&
           IsTemporaryName(name.substr(1 + dataNameLength), ".", "");
}

std::size_t RemoveStaleRequestDataFiles()
{
    return RemoveStaleFiles(TempDirectory(), IsRequestDataFileName,
                            std::chrono::system_clock::now() - STALE_REQUEST_DATA_AGE);
}

} // namespace quendel
