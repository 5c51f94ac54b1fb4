/*
 * Builds the connection check's report and renders it. The caller appends steps in run order
 * through Add and fills them in; Count and ExitCode derive the outcome from their statuses. Text
 * and Json render the same steps, with titles from CheckText in the report's language. The JSON is
 * assembled by hand, with JsonString escaping every string value.
 */
#include "check/CheckReport.h"

#include <algorithm>
#include <cstdio>

#include "check/CheckTexts.h"

namespace quendel::check {

namespace {

// Maps a step to its title text; the last case and any value outside the enum both fall to the
// clock title, so every path returns.
TCheckText TitleOf(TCheckStepId id)
{
    switch (id) {
    case TCheckStepId::Configuration:
        return TCheckText::StepConfiguration;
    case TCheckStepId::Resolve:
        return TCheckText::StepResolve;
    case TCheckStepId::Proxy:
        return TCheckText::StepProxy;
    case TCheckStepId::Tcp:
        return TCheckText::StepTcp;
    case TCheckStepId::Tls:
        return TCheckText::StepTls;
    case TCheckStepId::ClientCertificate:
        return TCheckText::StepClientCertificate;
    case TCheckStepId::Http:
        return TCheckText::StepHttp;
    case TCheckStepId::Application:
        return TCheckText::StepApplication;
    case TCheckStepId::Clock:
        break;
    }
    return TCheckText::StepClock;
}

/// A JSON string literal: quotes, backslash and control characters escaped; UTF-8 kept.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// No items gives "[]"; otherwise items are joined by a comma and a space.
std::string JsonArray(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + JsonString(items[i]);
    return out + "]";
}

} // namespace

// Gives the fixed key used as the JSON id; as in TitleOf, the last case and anything outside the
// enum yield "clock".
const char* StepKey(TCheckStepId id)
{
    switch (id) {
    case TCheckStepId::Configuration:
        return "configuration";
    case TCheckStepId::Resolve:
        return "resolve";
    case TCheckStepId::Proxy:
        return "proxy";
    case TCheckStepId::Tcp:
        return "tcp";
    case TCheckStepId::Tls:
        return "tls";
    case TCheckStepId::ClientCertificate:
        return "client-certificate";
    case TCheckStepId::Http:
        return "http";
    case TCheckStepId::Application:
        return "application";
    case TCheckStepId::Clock:
        break;
    }
    return "clock";
}

// Skipped and any value outside the enum yield "SKIPPED".
const char* StatusWord(TCheckStatus status)
{
    switch (status) {
    case TCheckStatus::Ok:
        return "OK";
    case TCheckStatus::Warning:
        return "WARNING";
    case TCheckStatus::Failed:
        return "FAILED";
    case TCheckStatus::Skipped:
        break;
    }
    return "SKIPPED";
}

TCheckReport::TCheckReport(int language, std::string configPath)
    : m_language(language), m_configPath(std::move(configPath))
{
}

// The returned reference points into m_steps and may dangle after the next Add, since emplace_back
// can reallocate the vector.
TCheckStep& TCheckReport::Add(TCheckStepId id)
{
    TCheckStep& step = m_steps.emplace_back();
    step.id = id;
    return step;
}

// Returns the first step added with this id.
const TCheckStep* TCheckReport::Find(TCheckStepId id) const
{
    for (const TCheckStep& step : m_steps) {
        if (step.id == id)
            return &step;
    }
    return nullptr;
}

int TCheckReport::Count(TCheckStatus status) const
{
    return static_cast<int>(std::count_if(m_steps.begin(), m_steps.end(),
                                          [&](const TCheckStep& s) { return s.status == status; }));
}

// Only failures count: warnings and skipped steps still give CHECK_EXIT_OK.
int TCheckReport::ExitCode() const
{
    return Count(TCheckStatus::Failed) > 0 ? CHECK_EXIT_FAILED : CHECK_EXIT_OK;
}

std::string TCheckReport::Text() const
{
    std::string text = std::string(CheckText(TCheckText::ReportTitle, m_language)) + ": " +
                       m_configPath + "\n\n";
    for (const TCheckStep& step : m_steps) {
        char word[16];
        // Pads the status word to eight columns, e.g. "OK" plus six spaces; with the following
        // space the titles start at column nine, where the nine-space indent of details and
        // settings lines up.
        std::snprintf(word, sizeof word, "%-8s", StatusWord(step.status));
        text += std::string(word) + " " + CheckText(TitleOf(step.id), m_language) + ": " +
                step.cause + "\n";
        for (const std::string& line : step.details)
            text += "         " + line + "\n";
        if (!step.settings.empty()) {
            std::string list;
            for (const std::string& setting : step.settings)
                list += (list.empty() ? "" : ", ") + setting;
            text += "         " + std::string(CheckText(TCheckText::SettingToChange, m_language)) +
                    ": " + list + "\n";
        }
    }
    text += "\n";
    const int failed = Count(TCheckStatus::Failed);
    const int warnings = Count(TCheckStatus::Warning);
    // Failures decide the summary before warnings, and warnings before the passed line: 2 failed
    // and 1 warning fill {1} and {2} of SummaryFailed with "2" and "1".
    if (failed > 0)
        text += FormatCheckText(TCheckText::SummaryFailed, m_language,
                                {std::to_string(failed), std::to_string(warnings)});
    else if (warnings > 0)
        text += FormatCheckText(TCheckText::SummaryWarnings, m_language, {std::to_string(warnings)});
    else
        text += CheckText(TCheckText::SummaryPassed, m_language);
    return text + "\n";
}

std::string TCheckReport::Json() const
{
    std::string json = "{\n  \"language\": ";
    // Any language other than English is reported as "cs".
    json += m_language == CHECK_LANG_ENGLISH ? "\"en\"" : "\"cs\"";
    json += ",\n  \"config\": " + JsonString(m_configPath);
    json += ",\n  \"result\": ";
    json += ExitCode() == CHECK_EXIT_OK ? "\"passed\"" : "\"failed\"";
    json += ",\n  \"steps\": [";
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const TCheckStep& step = m_steps[i];
        std::string status = StatusWord(step.status);
        // Lowercases by shifting each character from 'A' to 'a', which works because every status
        // word consists of upper-case letters only: "WARNING" becomes "warning".
        std::transform(status.begin(), status.end(), status.begin(),
                       [](char c) { return static_cast<char>(c - 'A' + 'a'); });
        // The separator goes before every step but the first, so no trailing comma is written.
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"id\": " + JsonString(StepKey(step.id));
        json += ", \"status\": " + JsonString(status);
        json += ", \"title\": " + JsonString(CheckText(TitleOf(step.id), m_language));
        json += ", \"cause\": " + JsonString(step.cause);
        json += ", \"details\": " + JsonArray(step.details);
        json += ", \"settings\": " + JsonArray(step.settings) + "}";
    }
    json += "\n  ]\n}\n";
    return json;
}

} // namespace quendel::check
