#include "form/shell/PageDocument.h"

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace ostrel {

TPageDocument::TPageDocument(QWebEnginePage* page) : m_page(page) {}

bool TPageDocument::RunElementOps(const QJsonArray& ops, QJsonArray& results)
{
    if (!m_page)
        return false;

    // The answer may come after this call gave up waiting: it then lands in the shared state
    // only.
    struct Answer
    {
        bool arrived = false;
        QVariant value;
        QPointer<QEventLoop> loop;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->loop = &loop;

    // The isolated world shares the page's elements but none of its script objects, so the
    // page's own scripts cannot change what these operations do.
    m_page->runJavaScript(ElementOpsScript(ops), QWebEngineScript::ApplicationWorld,
                          [answer](const QVariant& value) {
                              answer->arrived = true;
                              answer->value = value;
                              if (answer->loop)
                                  answer->loop->quit();
                          });
    if (!answer->arrived) {
        QTimer::singleShot(kAnswerTimeoutMs, &loop, &QEventLoop::quit);
        QObject::connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop,
                         &QEventLoop::quit);
        QObject::connect(m_page, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    answer->loop = nullptr;
    return answer->arrived && ParseElementOpsResult(answer->value, ops.size(), results);
}

} // namespace ostrel
