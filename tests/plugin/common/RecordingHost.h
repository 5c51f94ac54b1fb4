// A host window for unit tests: records every message and, for the message boxes, the host
// status clears that preceded them.
#pragma once

#include "plugin/common/MessageBoxes.h"
#include "quendel/ra_plugin.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace quendel;

struct TRecordedEvent
{
    std::string kind; ///< "log", "status", "clear", "box", "credentials", "certificate"
    std::string text;
    unsigned style = 0;
};

class TRecordingHost : public IHostWindow
{
public:
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override
    {
        const char* text = reinterpret_cast<const char*>(lParam);
        if (message == WM_HOST_LOG)
            events.push_back({"log", text ? text : "<null>"});
        else if (message == WM_HOST_STATUS && wParam == HOST_STATUS_CLEAR)
            events.push_back({"clear", ""});
        else if (message == WM_HOST_STATUS)
            events.push_back({"status", text ? text : "<null>"});
        if (onMessage)
            onMessage(message);
        return 0;
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (const TRecordedEvent& e : events)
            if (e.kind == "log")
                lines.push_back(e.text);
        return lines;
    }

    std::vector<TRecordedEvent> events;
    std::function<void(unsigned)> onMessage;
};

/// Answers every box from a queue of answers (IDOK when the queue is empty) and records it in
/// the host's event list.
class TRecordingBoxes : public IMessageBoxes
{
public:
    explicit TRecordingBoxes(std::vector<TRecordedEvent>& events) : m_events(events)
    {
        m_previous = SetMessageBoxes(this);
    }
    ~TRecordingBoxes() override { SetMessageBoxes(m_previous); }

    int Show(const std::string& text, unsigned style) override
    {
        m_events.push_back({"box", text, style});
        return Next(IDOK);
    }
    bool AskCredentials(TCredentialKind, const std::string& target, std::string&,
                        std::string&) override
    {
        m_events.push_back({"credentials", target});
        return Next(IDOK) == IDOK;
    }
    int AskCertificateWarning(const std::string& text) override
    {
        m_events.push_back({"certificate", text});
        return Next(IDCANCEL);
    }

    std::deque<int> answers;

private:
    int Next(int fallback)
    {
        if (answers.empty())
            return fallback;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<TRecordedEvent>& m_events;
    IMessageBoxes* m_previous = nullptr;
};
