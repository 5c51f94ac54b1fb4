/*
 * Reads and writes page elements by id through batches of operations, each batch sent to the
 * document in one round trip. THtmlBatch collects operation records, handing back each one's
 * index, and Run passes the list to the document's RunElementOps and keeps one [flag, text] pair
 * per operation. ElementOpsScript and ParseElementOpsResult build the script call for such a list
 * and check its answer. Each single-element method of THtmlExt wraps a one-operation batch, and
 * the class-word setters read and then write. ApplyFieldStates does all its reads in one batch and
 * all its writes in a second.
 */
#include "form/shell/HtmlExt.h"

#include "form/shell/ClassWords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <map>
#include <optional>

namespace ostrel {

namespace {

// Performs a list of element operations and answers [ok, text] per operation. The list is the
// argument of the function; nothing of it is ever evaluated as code.
const char kElementOpsFunction[] = R"JS((function (ops) {
  'use strict';
  var out = [];
  for (var i = 0; i < ops.length; ++i) {
    var op = ops[i];
    var el = document.getElementById(op.id);
    var r = [0, ''];
    if (el) {
      try {
        switch (op.op) {
        case 'getValue':
          if (typeof el.value === 'string') r = [1, el.value];
          break;
        case 'setValue':
          if ('value' in el) el.value = op.arg; else el.setAttribute('value', op.arg);
          r = [1, ''];
          break;
        case 'setDisabled':
          if ('disabled' in el) el.disabled = op.arg;
          else if (op.arg) el.setAttribute('disabled', 'disabled');
          else el.removeAttribute('disabled');
          r = [1, ''];
          break;
        case 'getClass':
          r = [1, typeof el.className === 'string' ? el.className : (el.getAttribute('class') || '')];
          break;
        case 'setClass':
          el.setAttribute('class', op.arg);
          r = [1, ''];
          break;
        case 'setInnerHtml':
          el.innerHTML = op.arg;
          r = [1, ''];
          break;
        }
      } catch (e) {
        r = [0, ''];
      }
    }
    out.push(r);
  }
  return out;
}))JS";

// Reads the element's class name and writes what `change` makes of it, unless nothing changes.
template <typename Change>
int ChangeClass(THtmlExt& ext, THtmlDocument& document, const QString& id, Change change)
{
    QString className;
    // A missing element or a failed run returns 0 without writing anything.
    if (!ext.GetElementClass(document, id, className))
        return 0;
    const std::optional<QString> changed = change(className);
    // When the class already says what was asked, the answer is success (1) and no second round
    // trip is made.
    return changed ? ext.SetElementClass(document, id, *changed) : 1;
}

} // namespace

QString ElementOpsScript(const QJsonArray& ops)
{
    // The compact JSON text of the list becomes the call's argument, so ids, values and markup
    // arrive as JSON-escaped string data. For example, one getValue for id "a" yields the function
    // text followed by ([{"arg":null,"id":"a","op":"getValue"}]).
    return QString::fromLatin1(kElementOpsFunction) + u'(' +
           QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact)) + u')';
}

bool ParseElementOpsResult(const QVariant& answer, qsizetype count, QJsonArray& results)
{
    // Any answer other than a list of exactly `count` two-element lists is rejected, and `results`
    // keeps its old content because it is assigned only after every pair has been checked.
    if (answer.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = answer.toList();
    if (list.size() != count)
        return false;
    QJsonArray parsed;
    for (const QVariant& item : list) {
        const QVariantList pair = item.toList();
        if (pair.size() != 2)
            return false;
        // The flag becomes 1 only when it converts to exactly 1; any other value counts as failure
        // (0).
        parsed.append(QJsonArray{pair[0].toInt() == 1 ? 1 : 0, pair[1].toString()});
    }
    results = parsed;
    return true;
}

int THtmlBatch::Add(const char* op, const QString& id, const QJsonValue& arg)
{
    m_ops.append(QJsonObject{{QStringLiteral("op"), QString::fromLatin1(op)},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("arg"), arg}});
    // The returned index is the operation's position in the list, and Result and Text use it later
    // to find its answer.
    return int(m_ops.size() - 1);
}

int THtmlBatch::GetValue(const QString& id)
{
    return Add("getValue", id, QJsonValue());
}

int THtmlBatch::SetValue(const QString& id, const QString& value)
{
    return Add("setValue", id, value);
}

int THtmlBatch::SetDisabled(const QString& id, bool disabled)
{
    return Add("setDisabled", id, disabled);
}

int THtmlBatch::GetClass(const QString& id)
{
    return Add("getClass", id, QJsonValue());
}

int THtmlBatch::SetClass(const QString& id, const QString& className)
{
    return Add("setClass", id, className);
}

int THtmlBatch::SetInnerHtml(const QString& id, const QString& html)
{
    return Add("setInnerHtml", id, html);
}

bool THtmlBatch::Run(THtmlDocument& document)
{
    // Clearing first means that after a failed or empty run every index gives Result 0 and Text
    // "". An empty batch succeeds without calling the document.
    m_results = QJsonArray();
    if (m_ops.isEmpty())
        return true;
    QJsonArray results;
    // An answer with a different number of pairs than operations is treated as a failed run.
    if (!document.RunElementOps(m_ops, results) || results.size() != m_ops.size())
        return false;
    m_results = results;
    return true;
}

int THtmlBatch::Result(int index) const
{
    // Out-of-range indexes, including every index after a failed Run, answer 0.
    if (index < 0 || index >= m_results.size())
        return 0;
    return m_results[index].toArray().at(0).toInt() == 1 ? 1 : 0;
}

QString THtmlBatch::Text(int index) const
{
    if (index < 0 || index >= m_results.size())
        return QString();
    return m_results[index].toArray().at(1).toString();
}

THtmlExt::~THtmlExt() = default;

int THtmlExt::GetElementValue(THtmlDocument& document, const QString& id, QString& value)
{
    // Cleared first, so on failure the caller sees an empty string. GetElementClass, by contrast,
    // leaves its output untouched on failure.
    value.clear();
    THtmlBatch batch;
    const int op = batch.GetValue(id);
    if (!batch.Run(document) || !batch.Result(op))
        return 0;
    value = batch.Text(op);
    return 1;
}

int THtmlExt::SetElementValue(THtmlDocument& document, const QString& id, const QString& value)
{
    THtmlBatch batch;
    const int op = batch.SetValue(id, value);
    // Gives 0 when the run fails, else the operation's own flag; for example, 0 when no element
    // has the id.
    return batch.Run(document) ? batch.Result(op) : 0;
}

int THtmlExt::SetElementDisabled(THtmlDocument& document, const QString& id, bool disabled)
{
    THtmlBatch batch;
    const int op = batch.SetDisabled(id, disabled);
    return batch.Run(document) ? batch.Result(op) : 0;
}

int THtmlExt::GetElementClass(THtmlDocument& document, const QString& id, QString& className)
{
    THtmlBatch batch;
    const int op = batch.GetClass(id);
    if (!batch.Run(document) || !batch.Result(op))
        return 0;
    className = batch.Text(op);
    return 1;
}

int THtmlExt::SetElementClass(THtmlDocument& document, const QString& id, const QString& className)
{
    THtmlBatch batch;
    const int op = batch.SetClass(id, className);
    return batch.Run(document) ? batch.Result(op) : 0;
}

int THtmlExt::SetHiddenItem(THtmlDocument& document, const QString& id, bool hide)
{
    return ChangeClass(*this, document, id, [hide](const QString& className) {
        return HiddenItemClass(className, hide);
    });
}

int THtmlExt::SetOptional(THtmlDocument& document, const QString& id)
{
    return ChangeClass(*this, document, id, OptionalClass);
}

int THtmlExt::SetMandatory(THtmlDocument& document, const QString& id)
{
    return ChangeClass(*this, document, id, MandatoryClass);
}

int THtmlExt::SetInnerHtml(THtmlDocument& document, const QString& html)
{
    THtmlBatch batch;
    // The markup always goes into the summary template element and is parsed as HTML, not set as
    // text.
    const int op = batch.SetInnerHtml(QString::fromUtf16(kSummaryTemplateId), html);
    return batch.Run(document) ? batch.Result(op) : 0;
}

void THtmlExt::ApplyFieldStates(THtmlDocument& document)
{
    THtmlBatch none;
    // Uses the stored field states with an empty first batch; the success flag is discarded.
    ApplyFieldStates(document, AppSettings().m_fieldStates, none);
}

bool THtmlExt::ApplyFieldStates(THtmlDocument& document, const std::vector<FieldState>& states,
                                THtmlBatch& first)
{
    // Round trip 1: the caller's operations and the class names of every element whose class
    // words a record changes.
    std::map<QString, int> classReads;
    // Each element is read once, however many records name it, because the map is keyed by id.
    for (const FieldState& state : states) {
        if ((state.mandatoryGiven || state.hiddenGiven) && !classReads.contains(state.fieldId))
            classReads[state.fieldId] = first.GetClass(state.fieldId);
    }
    // The caller's own operations in `first` run in this same round trip, and the caller reads
    // their results from `first` afterwards.
    if (!first.Run(document))
        return false;

    // The class names as the records change them one after the other; an element that is not
    // on the page has none and its class records change nothing.
    std::map<QString, std::optional<QString>> classes;
    for (const auto& [id, op] : classReads)
        classes[id] = first.Result(op) ? std::optional<QString>(first.Text(op)) : std::nullopt;

    // Round trip 2: the writes, in record order.
    THtmlBatch writes;
    for (const FieldState& state : states) {
        if (state.disabledGiven)
            writes.SetDisabled(state.fieldId, state.disabled != 0);
        // operator[] inserts nullopt for ids that were never read, such as records that only
        // disable, so their class steps are skipped.
        std::optional<QString>& current = classes[state.fieldId];
        if (state.mandatoryGiven && current) {
            const std::optional<QString> changed =
                state.mandatory ? MandatoryClass(*current) : OptionalClass(*current);
            if (changed) {
                writes.SetClass(state.fieldId, *changed);
                // Keeping the written class lets later records for the same element build on it.
                // For example, "a mandatory" with an optional record and then a hide record queues
                // "a optional" and then "a optional hidden_item"; the last write wins.
                current = changed;
            }
        }
        if (state.hiddenGiven && current) {
            const std::optional<QString> changed = HiddenItemClass(*current, state.hidden != 0);
            if (changed) {
                writes.SetClass(state.fieldId, *changed);
                current = changed;
            }
        }
    }
    // The result is the write batch's success, and a batch with nothing to write succeeds.
    return writes.Run(document);
}

} // namespace ostrel
