// One row of the summary table: the identifier of its label and its value.
#pragma once

#include <QString>

namespace ostrel {

class TStringIDMsg
{
public:
    TStringIDMsg(int labelId, const QString& value) : m_labelId(labelId), m_value(value) {}
    virtual ~TStringIDMsg() = default;
    TStringIDMsg(const TStringIDMsg&) = default;
    TStringIDMsg& operator=(const TStringIDMsg&) = default;

    /// Czech identifier of the label; 0 for a spacer row.
    int LabelId() const { return m_labelId; }
    const QString& Value() const { return m_value; }

private:
    int m_labelId = 0;
    QString m_value;
};

} // namespace ostrel
