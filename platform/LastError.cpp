/*
 * Keeps a per-thread last error number with an optional detail text, maps POSIX errno values onto
 * those numbers, and turns a number into its message text. SetLastPlatformError and
 * SetLastPlatformErrorFromErrno replace the number and always empty the detail, so a caller that
 * wants a detail must attach it after setting the number. PlatformErrorDescription looks the
 * number up in kErrorTexts and adds the detail only when the number is the calling thread's
 * current one. Both values are thread_local, so threads never see each other's errors and no
 * locking is involved.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <utility>

namespace {

// Each thread starts with ERROR_SUCCESS until its first SetLastPlatformError.
thread_local uint32_t t_lastError = ERROR_SUCCESS;
// Belongs to whatever number t_lastError holds; every new number empties it, so a detail never
// outlives the error it was attached to.
thread_local std::string t_detail;

// One row of the description table; rows are searched in order and the first matching code wins.
struct ErrorText
{
    uint32_t code;
    // Points at a string literal, so the text lives for the whole program.
    const char* text;
};

// Descriptions of the numbers this system meets, in the wording operators know from the
// messages; the texts of the transfer numbers are our own.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid application."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_CANCELLED, "The operation was canceled by the user."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},

    {ERROR_INTERNET_OUT_OF_HANDLES, "No more connection handles could be created."},
    {ERROR_INTERNET_TIMEOUT, "The connection to the server timed out."},
    {ERROR_INTERNET_EXTENDED_ERROR, "The server returned extended error information."},
    {ERROR_INTERNET_INTERNAL_ERROR, "An internal error occurred in the connection library."},
    {ERROR_INTERNET_INVALID_URL, "The server address (URL) is not valid."},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "The scheme of the server address is not supported."},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name could not be resolved."},
    {ERROR_INTERNET_PROTOCOL_NOT_FOUND, "No suitable protocol was found for the request."},
    {ERROR_INTERNET_INVALID_OPTION, "An invalid connection option was given."},
    {ERROR_INTERNET_BAD_OPTION_LENGTH, "A connection option has the wrong length."},
    {ERROR_INTERNET_SHUTDOWN, "The connection library is shutting down."},
    {ERROR_INTERNET_INCORRECT_USER_NAME, "The server refused the user name."},
    {ERROR_INTERNET_INCORRECT_PASSWORD, "The server refused the password."},
    {ERROR_INTERNET_LOGIN_FAILURE, "Logging on to the server failed."},
    {ERROR_INTERNET_INVALID_OPERATION, "The requested operation is not valid."},
    {ERROR_INTERNET_OPERATION_CANCELLED, "The operation was cancelled before it completed."},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, "The connection handle has the wrong type."},
    {ERROR_INTERNET_NOT_PROXY_REQUEST, "The request cannot be made through a proxy server."},
    {ERROR_INTERNET_CANNOT_CONNECT, "A connection to the server could not be established."},
    {ERROR_INTERNET_CONNECTION_ABORTED, "The connection to the server was aborted."},
    {ERROR_INTERNET_CONNECTION_RESET, "The connection to the server was reset."},
    {ERROR_INTERNET_FORCE_RETRY, "The request must be sent again."},
    {ERROR_INTERNET_INVALID_PROXY_REQUEST, "The request to the proxy server is not valid."},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID,
     "The server certificate has expired or is not yet valid."},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID,
     "The name in the server certificate does not match the server name."},
    {ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, "The server requires a client certificate."},
    {ERROR_INTERNET_INVALID_CA,
     "The server certificate was issued by an authority that is not trusted."},
    {ERROR_INTERNET_SEC_CERT_ERRORS, "The server certificate has errors."},
    {ERROR_INTERNET_SEC_CERT_NO_REV, "The revocation status of the server certificate is unknown."},
    {ERROR_INTERNET_SEC_CERT_REV_FAILED, "The revocation check of the server certificate failed."},
    {ERROR_INTERNET_SEC_INVALID_CERT, "The server certificate is not valid."},
    {ERROR_INTERNET_SEC_CERT_REVOKED, "The server certificate has been revoked."},
    {ERROR_INTERNET_DECODING_FAILED,
     "A security channel error occurred: the data could not be decoded."},
    {ERROR_HTTP_HEADER_NOT_FOUND, "The requested header was not found."},
    {ERROR_HTTP_DOWNLEVEL_SERVER, "The server did not return any headers."},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server response could not be parsed."},
    {ERROR_HTTP_INVALID_HEADER, "The supplied header is not valid."},
    {ERROR_HTTP_REDIRECT_FAILED, "The redirection failed."},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "An error occurred in the secure channel."},
    {ERROR_INTERNET_PROXY_SERVER_UNREACHABLE, "The proxy server could not be reached."},
};

} // namespace

void SetLastPlatformError(uint32_t code)
{
    t_lastError = code;
    // Clearing here fixes the call order: SetLastPlatformErrorDetail must come after the number is
    // set, otherwise the detail is lost.
    t_detail.clear();
}

uint32_t LastPlatformError()
{
    return t_lastError;
}

void SetLastPlatformErrorDetail(std::string detail)
{
    // Leaves the number unchanged and replaces any earlier detail instead of appending to it.
    t_detail = std::move(detail);
}

std::string LastPlatformErrorDetail()
{
    // Returned by value, so the caller keeps its text even when the thread sets a new error
    // afterwards.
    return t_detail;
}

uint32_t PlatformErrorFromErrno(int errnoValue)
{
    // Several errno values share one number: EACCES, EPERM, EROFS and EISDIR all give
    // ERROR_ACCESS_DENIED, and ENOSPC and EDQUOT both give ERROR_DISK_FULL.
    switch (errnoValue) {
    // An errno of 0 maps to success, so SetLastPlatformErrorFromErrno(0) resets the thread's last
    // error and its detail.
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    // EIO gives the write-fault number whether the failing operation was a read or a write.
    case EIO:
        return ERROR_WRITE_FAULT;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ECANCELED:
        return ERROR_CANCELLED;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    // Every value not listed, for example ECONNREFUSED, ends up as ERROR_INVALID_FUNCTION.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

void SetLastPlatformErrorFromErrno(int errnoValue)
{
    // Goes through SetLastPlatformError, so the detail is emptied here as well.
    SetLastPlatformError(PlatformErrorFromErrno(errnoValue));
}

std::string PlatformErrorDescription(uint32_t code)
{
    // A linear scan over the whole table, which is small enough that no index is kept.
    for (const auto& entry : kErrorTexts) {
        if (entry.code == code) {
            std::string text = entry.text;
            // The detail is added only for the thread's current number: with last error 12029 and
            // detail "x", describing 12029 gives "A connection to the server could not be
            // established. (x)\n", while describing 12002 on the same thread gives its text
            // without "(x)".
            if (code == t_lastError && !t_detail.empty()) {
                text += " (" + t_detail + ")";
            }
            // The line break comes after the detail, so the text always ends in exactly one '\n'.
            text += '\n';
            return text;
        }
    }
    // A number missing from the table, for example 7, gives an empty text with no line break and
    // never shows the detail.
    return {};
}
