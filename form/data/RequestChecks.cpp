#include "form/data/RequestChecks.h"

#include "form/data/CheckValue.h"
#include "form/model/DataRequest.h"
#include "form/model/RequestFields.h"
#include "form/res/StringTable.h"

namespace ostrel {

std::vector<TRequestCheck> RequestChecks(const TDataRequest& r,
                                         const std::vector<FieldState>& states)
{
    // The given name and the surname are mandatory fields of the data page (unless the
    // definition file says otherwise): blanks alone count as empty here as on the page, where
    // the common name made of them would hide an empty one behind the blank between them.
    const auto nameFlags = [&states](RequestField field) -> uint32_t {
        return IsMandatoryWithStates(states, RequestFieldTable()[field].DomId(), true)
                   ? CHECK_MANDATORY
                   : 0;
    };
    return {
        {r.Value(RF_COUNTRY), IDS_LABEL_C, CHECK_MANDATORY | CHECK_COUNTRY_CODE, 0},
        {r.Value(RF_NAME), IDS_LABEL_GIVEN_NAME, nameFlags(RF_NAME), 0},
        {r.Value(RF_SURNAME), IDS_LABEL_SURNAME, nameFlags(RF_SURNAME), 0},
        {r.CommonNameOf(), IDS_LABEL_CN, CHECK_MANDATORY | CHECK_MAX_LENGTH, 64},
        {r.Value(RF_STATE), IDS_LABEL_ST, CHECK_MAX_LENGTH, 128},
        {r.LocalityOf(), IDS_LABEL_L, CHECK_MAX_LENGTH, 128},
        {r.Value(RF_DN_I), IDS_LABEL_I, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_DN_GQ), IDS_LABEL_GQ, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_ORG), IDS_LABEL_O, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_OU), IDS_LABEL_OU, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_OU1), IDS_LABEL_OU, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_OU2), IDS_LABEL_OU, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_TITLE), IDS_LABEL_T, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_TITLE1), IDS_LABEL_T, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_TITLE2), IDS_LABEL_T, CHECK_MAX_LENGTH, 64},
        {r.Value(RF_EMAIL), IDS_LABEL_EMAIL, CHECK_MAX_LENGTH, 320},
        {r.Value(RF_CLILANG), IDS_LABEL_CLIENT_LANGUAGE, CHECK_COUNTRY_CODE, 0},
        {r.Value(RF_PASSWD), IDS_LABEL_REVOKE_PASSWD, CHECK_MANDATORY | CHECK_REVOCATION_PASSWORD,
         0},
        {r.Value(RF_AIID), IDS_LABEL_CIF, CHECK_MAX_LENGTH, 50},
        {r.Value(RF_PHONENUM), IDS_LABEL_PHONE, CHECK_PHONE, 0},
    };
}

int CheckRequestValues(const TDataRequest& request, const std::vector<FieldState>& states)
{
    for (const TRequestCheck& check : RequestChecks(request, states)) {
        if (!CheckValue(check.value, check.labelId, check.flags, check.limit))
            return 0;
    }
    return 1;
}

} // namespace ostrel
