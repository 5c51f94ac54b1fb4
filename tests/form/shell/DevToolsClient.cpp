/*
 * A minimal blocking DevTools protocol client over plain QTcpSocket, with no Qt WebSockets module
 * and no event loop. AttachToPage polls the HTTP target list through HttpGet until a page appears,
 * then performs the WebSocket upgrade by hand on a second socket. Evaluate sends Runtime.evaluate
 * commands through SendText and reads replies through ReadMessage. ReadMessage decodes frames out
 * of m_buffer, which AttachToPage seeds with any bytes that arrived after the handshake. WaitUntil
 * builds on Evaluate, so AttachToPage must succeed before either is used.
 */
#include "DevToolsClient.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QUrl>

namespace {

// Pause between tries while the DevTools server is not up yet (nothing to await there).
constexpr int kRetryMs = 50;

} // namespace

// The one port serves both the HTTP target list and the WebSocket, always on 127.0.0.1.
TDevToolsClient::TDevToolsClient(quint16 port) : m_port(port) {}

TDevToolsClient::~TDevToolsClient() = default;

// Returns the response body, or an empty array when the connection fails or no header end arrived
// in time; the status line is not checked.
QByteArray TDevToolsClient::HttpGet(const QByteArray& path, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(timeoutMs))
        return {};
    // Connection: close lets the loop below fall back to reading until the server closes when no
    // Content-Length is sent.
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                 "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
        // Nothing can be judged until the blank line ending the headers has arrived, so keep
        // reading.
        const qsizetype end = answer.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        // The search runs on a lowercased copy, so the header name matches in any case; ASCII
        // lowercasing keeps every byte offset the same as in answer.
        const qsizetype lengthAt = answer.toLower().indexOf("content-length:");
        if (lengthAt >= 0) {
            const qsizetype lineEnd = answer.indexOf("\r\n", lengthAt);
            // The value starts 15 bytes after the match, the length of "content-length:". For
            // "Content-Length: 42\r\n" this reads " 42", trimmed to 42.
            const int length = answer.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toInt();
            // Returns as soon as the whole declared body has arrived, cutting any extra bytes.
            if (answer.size() - (end + 4) >= length)
                return answer.mid(end + 4, length);
        }
    }
    // On timeout or close, whatever follows the headers is taken as the body.
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

// Fails, with m_error set, when no page is listed within timeoutMs or the handshake does not
// complete.
bool TDevToolsClient::AttachToPage(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QString socketUrl;
    while (!deadline.hasExpired()) {
        // Each poll waits at most 2 s. An empty or non-JSON answer gives an empty array, so the
        // loop simply tries again.
        const QJsonArray targets = QJsonDocument::fromJson(HttpGet("/json/list", 2000)).array();
        for (const QJsonValue& target : targets) {
            // Only the first target of type "page" is taken; other target types such as workers
            // are passed over.
            if (target[QStringLiteral("type")].toString() == QStringLiteral("page")) {
                socketUrl = target[QStringLiteral("webSocketDebuggerUrl")].toString();
                break;
            }
        }
        if (!socketUrl.isEmpty())
            break;
        QThread::msleep(kRetryMs);
    }
    if (socketUrl.isEmpty()) {
        m_error = QStringLiteral("no page listed by the DevTools server");
        return false;
    }

    // Only the path of the debugger URL is used; the host and port come from m_port.
    const QUrl url(socketUrl);
    // Each attach replaces any earlier socket.
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!m_socket->waitForConnected(5000)) {
        m_error = QStringLiteral("cannot connect to ") + socketUrl;
        return false;
    }
    // The Sec-WebSocket-Key is 16 random bytes in base64, which is 24 characters.
    QByteArray nonce(16, Qt::Uninitialized);
    for (char& c : nonce)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray key = nonce.toBase64();
    m_socket->write("GET " + url.path().toUtf8() +
                    " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                    "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray head;
    // The server may send its first frames right behind the 101 answer, so reading stops at the
    // header end, not at the end of the data.
    while (!head.contains("\r\n\r\n")) {
        if (!m_socket->waitForReadyRead(5000)) {
            m_error = QStringLiteral("no WebSocket handshake answer");
            return false;
        }
        head += m_socket->readAll();
    }
    const qsizetype end = head.indexOf("\r\n\r\n") + 4;
    // Bytes after the headers already belong to frames; keeping them here lets ReadMessage find
    // them.
    m_buffer = head.mid(end);
    head.truncate(end);
    // The expected Sec-WebSocket-Accept is the SHA-1 of the key joined with the fixed GUID from
    // the WebSocket standard, in base64.
    const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    // Both the 101 status and the matching accept value must be present. The accept check is a
    // plain substring search in the headers.
    if (!head.startsWith("HTTP/1.1 101") || !head.contains(accept)) {
        m_error = QStringLiteral("WebSocket handshake refused: ") + QString::fromUtf8(head);
        return false;
    }
    return true;
}

bool TDevToolsClient::SendText(const QByteArray& payload)
{
    // One final text frame, masked as a client must.
    QByteArray frame;
    // 0x81 sets the FIN bit with the text opcode, so the whole payload goes out as a single frame.
    frame.append(char(0x81));
    const qsizetype n = payload.size();
    // The high bit 0x80 marks the frame as masked. For example, 100 bytes give 0xE4; 300 bytes
    // give 0xFE, 0x01, 0x2C; 70000 bytes use the eight-byte form.
    if (n < 126) {
        frame.append(char(0x80 | n));
    } else if (n < 65536) {
        frame.append(char(0x80 | 126));
        frame.append(char(n >> 8));
        frame.append(char(n & 0xFF));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(n) >> shift) & 0xFF));
    }
    char mask[4];
    for (char& c : mask)
        c = char(QRandomGenerator::global()->bounded(256));
    frame.append(mask, 4);
    for (qsizetype i = 0; i < n; ++i)
        frame.append(char(payload[i] ^ mask[i % 4]));
    m_socket->write(frame);
    // Blocks until the frame is flushed, or fails after 5 s.
    return m_socket->waitForBytesWritten(5000);
}

// Returns one whole text message, joined from continuation frames if needed. Returns nothing on a
// close frame, on timeout, or with no socket.
std::optional<QByteArray> TDevToolsClient::ReadMessage(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray message;
    for (;;) {
        // A whole frame in the buffer?
        if (m_buffer.size() >= 2) {
            const auto b0 = quint8(m_buffer[0]);
            const auto b1 = quint8(m_buffer[1]);
            // The low seven bits hold the length, or 126/127 meaning a 2- or 8-byte length
            // follows.
            quint64 length = b1 & 0x7F;
            qsizetype at = 2;
            if (length == 126 && m_buffer.size() >= 4) {
                length = (quint64(quint8(m_buffer[2])) << 8) | quint8(m_buffer[3]);
                at = 4;
            } else if (length == 127 && m_buffer.size() >= 10) {
                length = 0;
                for (int i = 0; i < 8; ++i)
                    length = (length << 8) | quint8(m_buffer[2 + i]);
                at = 10;
            } else if (length >= 126) {
                at = -1;
            }
            // Only a frame whose payload is complete in the buffer is consumed; otherwise more
            // bytes are read.
            if (at > 0 && quint64(m_buffer.size() - at) >= length) {
                const QByteArray payload = m_buffer.mid(at, qsizetype(length));
                m_buffer.remove(0, at + qsizetype(length));
                const int opcode = b0 & 0x0F;
                if (opcode == 0x8)
                    return std::nullopt; // closed
                // Text frames and continuation frames are appended to message; the frame carrying
                // the FIN bit completes it.
                if (opcode == 0x1 || opcode == 0x0) {
                    message += payload;
                    if (b0 & 0x80)
                        return message;
                }
                // Any other opcode, including binary, has already been removed from the buffer and
                // is dropped.
                continue; // ping, pong: nothing to do
            }
        }
        // Each wait uses only what is left of the one deadline, so several frames together never
        // take longer than timeoutMs.
        if (deadline.hasExpired() || !m_socket ||
            !m_socket->waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        m_buffer += m_socket->readAll();
    }
}

std::optional<QJsonValue> TDevToolsClient::Evaluate(const QString& expression, int timeoutMs)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        m_error = QStringLiteral("not connected");
        return std::nullopt;
    }
    // Ids start at 1. Event messages have no id, and toInt() then gives 0, so they never match a
    // command.
    const int id = m_nextId++;
    const QJsonObject command{
        {QStringLiteral("id"), id},
        {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
        {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                               {QStringLiteral("returnByValue"), true},
                                               {QStringLiteral("awaitPromise"), true}}}};
    if (!SendText(QJsonDocument(command).toJson(QJsonDocument::Compact))) {
        m_error = QStringLiteral("cannot send");
        return std::nullopt;
    }
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const std::optional<QByteArray> message = ReadMessage(int(deadline.remainingTime()));
        if (!message) {
            m_error = QStringLiteral("connection closed or no answer");
            return std::nullopt;
        }
        const QJsonObject answer = QJsonDocument::fromJson(*message).object();
        // Replies to other commands and protocol events are skipped until this command's answer
        // arrives.
        if (answer[QStringLiteral("id")].toInt() != id)
            continue;
        const QJsonObject result = answer[QStringLiteral("result")].toObject();
        // A protocol error or an exception thrown in the page both fail the call, and the raw
        // reply is kept as the error text.
        if (answer.contains(QStringLiteral("error")) ||
            result.contains(QStringLiteral("exceptionDetails"))) {
            m_error = QString::fromUtf8(*message);
            return std::nullopt;
        }
        // returnByValue makes the page send the value itself. If result.value is absent, the
        // optional holds an undefined QJsonValue rather than being empty.
        return result[QStringLiteral("result")].toObject()[QStringLiteral("value")];
    }
    m_error = QStringLiteral("no answer in time");
    return std::nullopt;
}

bool TDevToolsClient::WaitUntil(const QString& condition, int timeoutMs)
{
    // The condition is spliced into the script as written. The page checks it every 20 ms,
    // swallows exceptions, and gives up after 100 tries (about 2 s), resolving false.
    const QString waiter =
        QStringLiteral("new Promise(function (done) { var tries = 0; (function check() {"
                       " var ok = false; try { ok = !!(%1); } catch (e) {}"
                       " if (ok) done(true); else if (++tries > 100) done(false);"
                       " else setTimeout(check, 20); })(); })")
            .arg(condition);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A false result means the in-page wait ended, so the loop starts a new one at once while
        // time remains.
        const std::optional<QJsonValue> value = Evaluate(waiter, int(deadline.remainingTime()));
        if (value && value->toBool())
            return true;
        // A lost connection ends the wait at once instead of retrying until the deadline.
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return false;
        // The page navigated away under the waiting script, or the try ended: once more.
        if (!value)
            QThread::msleep(kRetryMs);
    }
    return false;
}
