// A small client of the browser engine's DevTools protocol for driving a running form program
// from a test: the target list over HTTP, then one WebSocket to the page, over which scripts are
// evaluated. Blocking calls; use it on one thread (it needs no event loop).
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QTcpSocket>

#include <memory>
#include <optional>

class TDevToolsClient
{
public:
    explicit TDevToolsClient(quint16 port);
    ~TDevToolsClient();

    /// Waits until the DevTools server lists a page and attaches to the first one.
    bool AttachToPage(int timeoutMs);

    /// Evaluates `expression` in the page (promises awaited) and returns its value; nothing when
    /// the page gave no value (an exception, a page that navigated away, a closed connection).
    std::optional<QJsonValue> Evaluate(const QString& expression, int timeoutMs = 10000);

    /// Evaluates `condition` in the page until it is true, each try waiting inside the page;
    /// tries again when the page navigates meanwhile. False when the time ran out.
    bool WaitUntil(const QString& condition, int timeoutMs);

    QString LastError() const { return m_error; }

private:
    QByteArray HttpGet(const QByteArray& path, int timeoutMs);
    bool SendText(const QByteArray& payload);
    std::optional<QByteArray> ReadMessage(int timeoutMs);

    quint16 m_port;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    int m_nextId = 1;
    QString m_error;
};
