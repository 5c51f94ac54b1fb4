// Test helper: collects the plug-in's log lines while it exists.
#pragma once

#include "plugin/common/Log.h"
#include "quendel/ra_plugin.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace quendel;

class TLogCapture : public IHostWindow
{
public:
    // Makes this object the log's target, so each logged line reaches SendMessage; the destructor
    // sets the target back to nullptr.
    TLogCapture() { TheLog().Configure(this, WM_HOST_LOG, 1, 0); }
    ~TLogCapture() override { TheLog().Configure(nullptr, WM_HOST_LOG, 0, 0); }

    std::intptr_t SendMessage(unsigned message, std::uintptr_t, std::intptr_t lParam) override
    {
        // Other messages and a null lParam are dropped; the text at lParam is copied into a
        // string, so it need not outlive the call.
        if (message == WM_HOST_LOG && lParam) {
            m_lines.emplace_back(reinterpret_cast<const char*>(lParam));
        }
        return 0;
    }

    const std::vector<std::string>& Lines() const { return m_lines; }
    // Substring match over all captured lines, not whole-line equality.
    bool Contains(const std::string& text) const
    {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};
