// Thread-local last error, its detail text and descriptions.
#include "platform/LastError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(LastError, IsKeptPerThread)
{
    // The error set here must not be seen by a new thread, which starts at 0; the start value 99
    // shows the thread really stored its reading, and join makes that store visible before the
    // checks.
    SetLastPlatformError(ERROR_ACCESS_DENIED);
    uint32_t seenByOther = 99;
    std::thread other([&] { seenByOther = LastPlatformError(); });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(LastPlatformError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, DetailIsAppendedToTheCurrentErrorAndClearedByTheNextOne)
{
    SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
    // The detail is added in parentheses after the sentence for the current error, before the
    // final newline.
    SetLastPlatformErrorDetail("Failed to connect to 127.0.0.1 port 1");
    EXPECT_EQ(PlatformErrorDescription(ERROR_INTERNET_CANNOT_CONNECT),
              "A connection to the server could not be established. (Failed to connect to "
              "127.0.0.1 port 1)\n");
    // Another number is described without the detail.
    EXPECT_EQ(PlatformErrorDescription(ERROR_INTERNET_TIMEOUT).find("Failed"), std::string::npos);

    // Setting an error again, even the same number, clears the detail, so the description is the
    // bare sentence.
    SetLastPlatformError(ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(LastPlatformErrorDetail(), "");
    EXPECT_EQ(PlatformErrorDescription(ERROR_INTERNET_CANNOT_CONNECT),
              "A connection to the server could not be established.\n");
}

class KnownNumbers : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(KnownNumbers, HaveOneLineDescriptions)
{
    // Clears the error first so no detail left on this thread by an earlier test is added to the
    // description.
    SetLastPlatformError(0);
    const std::string text = PlatformErrorDescription(GetParam());
    // At least one character of text plus the newline, and the only newline is the last character.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, KnownNumbers,
    ::testing::Values(ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_CANCELLED,
                      ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_NAME_NOT_RESOLVED,
                      ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_CONNECTION_ABORTED,
                      ERROR_INTERNET_CONNECTION_RESET, ERROR_HTTP_INVALID_SERVER_RESPONSE,
                      ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, ERROR_INTERNET_SEC_CERT_DATE_INVALID,
                      ERROR_INTERNET_SEC_CERT_CN_INVALID, ERROR_INTERNET_INVALID_CA,
                      ERROR_INTERNET_SEC_CERT_REV_FAILED, ERROR_INTERNET_INCORRECT_PASSWORD,
                      ERROR_INTERNET_INCORRECT_USER_NAME, ERROR_INTERNET_OPERATION_CANCELLED,
                      ERROR_INTERNET_DECODING_FAILED, ERROR_INTERNET_INVALID_URL,
                      ERROR_INTERNET_UNRECOGNIZED_SCHEME));

TEST(LastError, UnknownNumberHasNoDescription)
{
    // A number without a description gives an empty string, not a generic text.
    EXPECT_EQ(PlatformErrorDescription(12345678u), "");
}

struct ErrnoCase
{
    int errnoValue;
    uint32_t expected;
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase>
{
};

TEST_P(ErrnoMapping, GivesTheNearestSystemNumber)
{
    // The table maps several errno values to one number, e.g. EACCES and EPERM both to
    // ERROR_ACCESS_DENIED.
    SetLastPlatformErrorFromErrno(GetParam().errnoValue);
    EXPECT_EQ(LastPlatformError(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, ErrnoMapping,
                         ::testing::Values(ErrnoCase{ENOENT, ERROR_FILE_NOT_FOUND},
                                           ErrnoCase{ENOTDIR, ERROR_PATH_NOT_FOUND},
                                           ErrnoCase{EACCES, ERROR_ACCESS_DENIED},
                                           ErrnoCase{EPERM, ERROR_ACCESS_DENIED},
                                           ErrnoCase{ENOSPC, ERROR_DISK_FULL},
                                           ErrnoCase{EEXIST, ERROR_FILE_EXISTS},
                                           ErrnoCase{ENOEXEC, ERROR_BAD_EXE_FORMAT},
                                           ErrnoCase{EOVERFLOW, ERROR_INVALID_FUNCTION}));

} // namespace
