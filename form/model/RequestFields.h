// The one table of the 25 request fields: index, data key (command-line map), DOM id (data page
// and definition file) and the Czech identifier of the field's label.
#pragma once

#include <QString>

#include <array>

namespace ostrel {

enum RequestField : int
{
    RF_CN_TITLE0 = 0,
    RF_NAME,
    RF_SURNAME,
    RF_CN_TITLE1,
    RF_DN_I,
    RF_DN_GQ,
    RF_RDC,
    RF_CLILANG,
    RF_STREET,
    RF_HOUSENUM,
    RF_CITY,
    RF_ZIP,
    RF_STATE,
    RF_COUNTRY,
    RF_ORG,
    RF_OU,
    RF_OU1,
    RF_OU2,
    RF_TITLE,
    RF_TITLE1,
    RF_TITLE2,
    RF_EMAIL,
    RF_PASSWD,
    RF_PHONENUM,
    RF_AIID,
    RF_FIELD_COUNT
};

struct RequestFieldInfo
{
    RequestField index;
    const char16_t* dataKey;
    const char16_t* domId;
    int labelId; // 0 for the parts of the composed CN and L, which have no label of their own

    QString DataKey() const { return QString::fromUtf16(dataKey); }
    QString DomId() const { return QString::fromUtf16(domId); }
};

/// The table, in index order.
const std::array<RequestFieldInfo, RF_FIELD_COUNT>& RequestFieldTable();

} // namespace ostrel
