// The document of a QWebEnginePage as a THtmlDocument: element operations are run in the page
// and their answer is awaited in a local event loop that takes no user input.
//
// Never run it from inside QWebEnginePage::acceptNavigationRequest: the engine waits for that
// call's answer and cannot answer the script meanwhile.
#pragma once

#include "form/shell/HtmlExt.h"

#include <QPointer>

class QWebEnginePage;

namespace ostrel {

class TPageDocument : public THtmlDocument
{
public:
    /// How long to wait for the page's answer before it counts as unreachable.
    static constexpr int kAnswerTimeoutMs = 15000;

    explicit TPageDocument(QWebEnginePage* page);

    bool RunElementOps(const QJsonArray& ops, QJsonArray& results) override;

private:
    QPointer<QWebEnginePage> m_page;
};

} // namespace ostrel
