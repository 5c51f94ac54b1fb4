// The connection check's report: one entry per step with its outcome, the cause, what was seen
// and the setting to change, written as text for a person or as JSON for tools.
#pragma once

#include <string>
#include <vector>

namespace quendel::check {

/// The steps, in the order they run and are reported.
enum class TCheckStepId
{
    Configuration,
    Resolve,
    Proxy,
    Tcp,
    Tls,
    ClientCertificate,
    Http,
    Application,
    Clock,
};

enum class TCheckStatus
{
    Ok,
    Warning,
    Failed,
    Skipped, ///< not run: not needed here, or an earlier step failed
};

struct TCheckStep
{
    TCheckStepId id = TCheckStepId::Configuration;
    TCheckStatus status = TCheckStatus::Skipped;
    std::string cause;                ///< one sentence: what was found
    std::vector<std::string> details; ///< further lines: values, addresses, certificate
    /// The settings to change ("HTTP/CAFILE", ...); empty when there is nothing to change.
    std::vector<std::string> settings;
};

/// Exit codes of quendel-check.
constexpr int CHECK_EXIT_OK = 0;     ///< no step failed (warnings allowed)
constexpr int CHECK_EXIT_FAILED = 1; ///< a step failed
constexpr int CHECK_EXIT_USAGE = 64; ///< a command line it does not understand

class TCheckReport
{
public:
    TCheckReport(int language, std::string configPath);

    TCheckStep& Add(TCheckStepId id);
    const std::vector<TCheckStep>& Steps() const { return m_steps; }
    /// The step with `id`; null when it was not added.
    const TCheckStep* Find(TCheckStepId id) const;
    int Language() const { return m_language; }

    int Count(TCheckStatus status) const;
    /// CHECK_EXIT_FAILED when a step failed, else CHECK_EXIT_OK.
    int ExitCode() const;

    /// The report for a person, in the report's language: a title line, one line per step
    /// ("OK", "WARNING", "FAILED" or "SKIPPED", the step and the cause) with its details and
    /// settings indented below, and a summary line.
    std::string Text() const;
    /// The report as one JSON object: language, configuration path, result and the steps with
    /// stable keys (id, status) and the texts.
    std::string Json() const;

private:
    int m_language;
    std::string m_configPath;
    std::vector<TCheckStep> m_steps;
};

/// The stable key of a step ("configuration", "resolve", "proxy", "tcp", "tls",
/// "client-certificate", "http", "application", "clock").
const char* StepKey(TCheckStepId id);
/// "OK", "WARNING", "FAILED", "SKIPPED".
const char* StatusWord(TCheckStatus status);

} // namespace quendel::check
