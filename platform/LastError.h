// A thread-local "last error": the error numbers that the system's messages show, in texts such
// as "0x00002EFD (12029)- ...". Operations of platform/ set it when they fail; the HTTPS transfer
// sets the transfer numbers (12001 and up).
#pragma once

#include <cstdint>
#include <string>

// System error numbers used by this code.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_BAD_FORMAT = 11;
inline constexpr uint32_t ERROR_INVALID_DATA = 13;
inline constexpr uint32_t ERROR_OUTOFMEMORY = 14;
inline constexpr uint32_t ERROR_WRITE_FAULT = 29;
inline constexpr uint32_t ERROR_READ_FAULT = 30;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_HANDLE_EOF = 38;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_BROKEN_PIPE = 109;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_MOD_NOT_FOUND = 126;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_BUSY = 170;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
inline constexpr uint32_t ERROR_DIRECTORY = 267;
inline constexpr uint32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr uint32_t ERROR_CANCELLED = 1223;
inline constexpr uint32_t ERROR_TIMEOUT = 1460;

// Transfer error numbers, set by the HTTPS transfer.
inline constexpr uint32_t ERROR_INTERNET_OUT_OF_HANDLES = 12001;
inline constexpr uint32_t ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr uint32_t ERROR_INTERNET_EXTENDED_ERROR = 12003;
inline constexpr uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr uint32_t ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr uint32_t ERROR_INTERNET_PROTOCOL_NOT_FOUND = 12008;
inline constexpr uint32_t ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr uint32_t ERROR_INTERNET_SHUTDOWN = 12012;
inline constexpr uint32_t ERROR_INTERNET_INCORRECT_USER_NAME = 12013;
inline constexpr uint32_t ERROR_INTERNET_INCORRECT_PASSWORD = 12014;
inline constexpr uint32_t ERROR_INTERNET_LOGIN_FAILURE = 12015;
inline constexpr uint32_t ERROR_INTERNET_INVALID_OPERATION = 12016;
inline constexpr uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr uint32_t ERROR_INTERNET_NOT_PROXY_REQUEST = 12020;
inline constexpr uint32_t ERROR_INTERNET_BAD_OPTION_LENGTH = 12010;
inline constexpr uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr uint32_t ERROR_INTERNET_FORCE_RETRY = 12032;
inline constexpr uint32_t ERROR_INTERNET_INVALID_PROXY_REQUEST = 12033;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
inline constexpr uint32_t ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED = 12044;
inline constexpr uint32_t ERROR_INTERNET_INVALID_CA = 12045;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_NO_REV = 12056;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_REV_FAILED = 12057;
inline constexpr uint32_t ERROR_INTERNET_SEC_INVALID_CERT = 12169;
inline constexpr uint32_t ERROR_INTERNET_SEC_CERT_REVOKED = 12170;
inline constexpr uint32_t ERROR_INTERNET_DECODING_FAILED = 12175;
inline constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr uint32_t ERROR_HTTP_DOWNLEVEL_SERVER = 12151;
inline constexpr uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr uint32_t ERROR_HTTP_INVALID_HEADER = 12153;
inline constexpr uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
inline constexpr uint32_t ERROR_INTERNET_PROXY_SERVER_UNREACHABLE = 12165;

/// Sets the calling thread's last error and clears its detail text.
void SetLastPlatformError(uint32_t code);

/// The calling thread's last error (0 when none was set).
uint32_t LastPlatformError();

/// Attaches a detail text (for example libcurl's error buffer) to the current last error. It is
/// appended to the description of that number and cleared by the next SetLastPlatformError.
void SetLastPlatformErrorDetail(std::string detail);

/// The detail text attached to the calling thread's last error (empty when none).
std::string LastPlatformErrorDetail();

/// Sets the last error from a POSIX errno value (mapped by PlatformErrorFromErrno).
void SetLastPlatformErrorFromErrno(int errnoValue);

/// Maps a POSIX errno value to the nearest system error number (ENOENT -> ERROR_FILE_NOT_FOUND,
/// EACCES -> ERROR_ACCESS_DENIED, ...); unknown values give ERROR_INVALID_FUNCTION.
uint32_t PlatformErrorFromErrno(int errnoValue);

/// The description of an error number in the form the system's message table gives it: one
/// sentence (or a few) ending with a line break. When code is the calling thread's last error and
/// a detail text is attached, the detail is added before the line break as " (detail)".
/// Unknown numbers give an empty text, as the message lookup fails for them.
std::string PlatformErrorDescription(uint32_t code);
