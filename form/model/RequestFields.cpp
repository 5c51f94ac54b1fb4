/*
 * Defines the one constant table behind RequestFieldTable, with a row for each RequestField in
 * enum order.
 */
#include "form/model/RequestFields.h"

namespace ostrel {

namespace {

// Each row carries its own index, and LoadFromCommandLine uses that index rather than the row's
// position. A new field needs an enum value before RF_FIELD_COUNT and a row here at the same
// position. The organisational-unit rows share one label identifier, as do the job-title rows;
// label 0 marks parts combined into the name or locality.
constexpr std::array<RequestFieldInfo, RF_FIELD_COUNT> kTable = {{
    {RF_CN_TITLE0, u"cn_title0", u"RA_TITLE1", 0},
    {RF_NAME, u"name", u"RA_NAME", 32743},
    {RF_SURNAME, u"surname", u"RA_SURNAME", 32744},
    {RF_CN_TITLE1, u"cn_title1", u"RA_TITLE2", 0},
    {RF_DN_I, u"dn_i", u"RA_I", 32716},
    {RF_DN_GQ, u"dn_gq", u"RA_GQ", 32717},
    {RF_RDC, u"rdc", u"RA_RC", 32719},
    {RF_CLILANG, u"clilang", u"RA_LANGUAGE", 32723},
    {RF_STREET, u"street", u"RA_STREET", 0},
    {RF_HOUSENUM, u"housenum", u"RA_HOUSE_NUM", 0},
    {RF_CITY, u"city", u"RA_CITY", 0},
    {RF_ZIP, u"zip", u"RA_PSC", 0},
    {RF_STATE, u"state", u"RA_LOCALITY", 32711},
    {RF_COUNTRY, u"country", u"RA_COUNTRY", 32712},
    {RF_ORG, u"org", u"RA_O", 32713},
    {RF_OU, u"ou", u"RA_ORG_UNIT", 32714},
    {RF_OU1, u"ou1", u"RA_ORG_UNIT1", 32714},
    {RF_OU2, u"ou2", u"RA_ORG_UNIT2", 32714},
    {RF_TITLE, u"title", u"RA_JOBTITLE", 32715},
    {RF_TITLE1, u"title1", u"RA_JOBTITLE1", 32715},
    {RF_TITLE2, u"title2", u"RA_JOBTITLE2", 32715},
    {RF_EMAIL, u"email", u"RA_ANS_EMAIL", 32718},
    {RF_PASSWD, u"passwd", u"RA_REVOKE_PASSWD", 32720},
    {RF_PHONENUM, u"phonenum", u"RA_PHONE", 32721},
    {RF_AIID, u"aiid", u"RA_IPPID", 32722},
}};

} // namespace

// Returns a reference to the static table, which stays valid for the whole run.
const std::array<RequestFieldInfo, RF_FIELD_COUNT>& RequestFieldTable()
{
    return kTable;
}

} // namespace ostrel
