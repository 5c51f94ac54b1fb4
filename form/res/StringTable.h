// The form program's string table, compiled in. LoadResString (LangString.h) reads it.
#pragma once

#include <span>

namespace ostrel {

struct StringEntry
{
    int id;
    const char16_t* text;
};

/// Every entry, sorted by identifier, each identifier once.
std::span<const StringEntry> StringTableEntries();

// Identifiers of the form program's messages (Czech; English + 100, Slovak + 200).
enum : int
{
    IDS_BROWSER_VERSION = 32701,
    IDS_PLEASE_WAIT = 32702,
    IDS_NOT_FILLED = 32703,
    IDS_BIRTH_NUMBER_OR_DATE = 32704,
    IDS_CONTINUE_ANYWAY = 32705,
    IDS_SAVE_FILTER = 32706,
    IDS_SAVE_FAILED = 32707,
    IDS_SUMMARY_HEADING = 32708,
    IDS_LABEL_CN = 32709,
    IDS_LABEL_L = 32710,
    IDS_LABEL_ST = 32711,
    IDS_LABEL_C = 32712,
    IDS_LABEL_O = 32713,
    IDS_LABEL_OU = 32714,
    IDS_LABEL_T = 32715,
    IDS_LABEL_I = 32716,
    IDS_LABEL_GQ = 32717,
    IDS_LABEL_EMAIL = 32718,
    IDS_LABEL_BIRTH_NUMBER = 32719,
    IDS_LABEL_REVOKE_PASSWD = 32720,
    IDS_LABEL_PHONE = 32721,
    IDS_LABEL_CIF = 32722,
    IDS_LABEL_CLIENT_LANGUAGE = 32723,
    IDS_LANGUAGE_CS = 32724,
    IDS_LANGUAGE_SK = 32725,
    IDS_LANGUAGE_EN = 32726,
    IDS_BAD_ITEM = 32727,
    IDS_NOT_A_NUMBER = 32728,
    IDS_BAD_NUMBER_FORMAT = 32729,
    IDS_BAD_UNSIGNED_NUMBER = 32730,
    IDS_FILE_NOT_FOUND = 32731,
    IDS_BAD_COUNTRY_CODE = 32732,
    IDS_BAD_DATE = 32733,
    IDS_BAD_DATE_TIME = 32734,
    IDS_BAD_EXACT_LENGTH = 32735,
    IDS_BAD_MAX_LENGTH = 32736,
    IDS_BAD_PHONE = 32737,
    IDS_BAD_LENGTH_RANGE = 32738,
    IDS_BAD_CHARACTERS = 32739,
    IDS_BAD_REVOKE_PASSWD = 32740,
    IDS_NOT_ALPHANUMERIC = 32741,
    IDS_BAD_PHONE_CZ_SK = 32742,
    IDS_LABEL_GIVEN_NAME = 32743,
    IDS_LABEL_SURNAME = 32744,
};

// Texts in Czech only (window and command texts of the main frame).
enum : int
{
    IDP_OLE_INIT_FAILED = 100,
    IDR_MAINFRAME = 128,
    ID_INDICATOR_REQUEST = 32600,
    ID_GO_BACK = 32601,
    ID_GO_HOME = 32602,
    ID_REFRESH = 32603,
    AFX_IDS_APP_TITLE = 57344,
    AFX_IDS_IDLEMESSAGE = 57345,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
};

} // namespace ostrel
