// Access to the elements of the page that the view shows, by element id: value, disabled flag,
// class name and inner HTML, and the field states of the definition file applied on top.
//
// The page runs in the browser engine's own process, so element operations are sent to it as
// data: a batch of operations (each an operation name, an element id and an argument) is handed
// to one fixed script, which performs them in order and answers one result per operation. Ids
// and values never become part of script text.
#pragma once

#include "form/data/AppSettings.h"

#include <QJsonArray>
#include <QString>

#include <vector>

namespace ostrel {

/// The page document that element operations run on.
class THtmlDocument
{
public:
    virtual ~THtmlDocument() = default;
    /// Runs the operations (see THtmlBatch) in the page in order and stores one result per
    /// operation in `results`. False when the page could not be reached; no result then.
    virtual bool RunElementOps(const QJsonArray& ops, QJsonArray& results) = 0;
};

/// The script text that performs `ops` in the page and evaluates to their results. The
/// operations are embedded as a JSON literal, which the script reads as data.
QString ElementOpsScript(const QJsonArray& ops);

/// Converts what the script of ElementOpsScript returned into `results`; false when the answer
/// does not hold exactly `count` results.
bool ParseElementOpsResult(const QVariant& answer, qsizetype count, QJsonArray& results);

/// A list of element operations run in one round trip. Each adder returns the operation's index;
/// after Run, Result(index) is 1 when the element exists and the operation succeeded, else 0,
/// and Text(index) holds what a reading operation read.
class THtmlBatch
{
public:
    int GetValue(const QString& id);
    int SetValue(const QString& id, const QString& value);
    int SetDisabled(const QString& id, bool disabled);
    int GetClass(const QString& id);
    int SetClass(const QString& id, const QString& className);
    int SetInnerHtml(const QString& id, const QString& html);

    bool IsEmpty() const { return m_ops.isEmpty(); }
    qsizetype Size() const { return m_ops.size(); }

    /// Runs the operations; false when the page could not be reached (every result is 0 then).
    bool Run(THtmlDocument& document);
    int Result(int index) const;
    QString Text(int index) const;

private:
    int Add(const char* op, const QString& id, const QJsonValue& arg);

    QJsonArray m_ops;
    QJsonArray m_results;
};

/// Element id of the summary page's placeholder for the summary table.
inline constexpr char16_t kSummaryTemplateId[] = u"RA_TEMPLATE_HTML";

/// Element operations of the form program's view. Each returns 1 on success and 0 when the
/// element does not exist or the page could not be reached.
class THtmlExt
{
public:
    virtual ~THtmlExt();

    /// Empties `value`, then reads the element's value; fails when it has no text value.
    int GetElementValue(THtmlDocument& document, const QString& id, QString& value);
    int SetElementValue(THtmlDocument& document, const QString& id, const QString& value);
    int SetElementDisabled(THtmlDocument& document, const QString& id, bool disabled);
    int GetElementClass(THtmlDocument& document, const QString& id, QString& className);
    int SetElementClass(THtmlDocument& document, const QString& id, const QString& className);
    /// Adds or removes the class word "hidden_item".
    int SetHiddenItem(THtmlDocument& document, const QString& id, bool hide);
    /// Makes the class say "optional" (replacing "mandatory" or appending " optional").
    int SetOptional(THtmlDocument& document, const QString& id);
    /// Makes the class say "mandatory" (replacing "optional" or appending " mandatory").
    int SetMandatory(THtmlDocument& document, const QString& id);
    /// Sets the inner HTML of the element "RA_TEMPLATE_HTML".
    int SetInnerHtml(THtmlDocument& document, const QString& html);

    /// Applies the field states of the process's settings to the page, in list order.
    void ApplyFieldStates(THtmlDocument& document);
    /// Applies `states` to the page after running `first` in the same round trip (the field
    /// exchange puts its 25 value writes there). Per record: the disabled flag, then mandatory or
    /// optional, then hidden or shown; results are ignored. False when the page could not be
    /// reached.
    bool ApplyFieldStates(THtmlDocument& document, const std::vector<FieldState>& states,
                          THtmlBatch& first);
};

} // namespace ostrel
