// Fixtures shared by the form core tests: scripted message boxes, language and settings scopes,
// a temporary directory.
#pragma once

#include "form/data/AppSettings.h"
#include "form/data/MessageBoxes.h"
#include "form/res/LangString.h"

#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <vector>

/// Records every box and answers questions from a script (Cancel when the script is empty).
class TScriptedFormBoxes : public ostrel::IMessageBoxes
{
public:
    enum Kind
    {
        kWarning,
        kError,
        kQuestion
    };
    struct Box
    {
        Kind kind;
        QString text;
    };

    TScriptedFormBoxes() { m_previous = ostrel::SetMessageBoxes(this); }
    ~TScriptedFormBoxes() override { ostrel::SetMessageBoxes(m_previous); }
    TScriptedFormBoxes(const TScriptedFormBoxes&) = delete;
    TScriptedFormBoxes& operator=(const TScriptedFormBoxes&) = delete;

    void Warning(const QString& text) override { m_boxes.push_back({kWarning, text}); }
    void Error(const QString& text) override { m_boxes.push_back({kError, text}); }
    ostrel::MessageBoxAnswer YesNoCancel(const QString& text) override
    {
        m_boxes.push_back({kQuestion, text});
        if (m_answers.empty()) {
            return ostrel::kAnswerCancel;
        }
        const ostrel::MessageBoxAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void Answer(ostrel::MessageBoxAnswer answer) { m_answers.push_back(answer); }
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    ostrel::IMessageBoxes* m_previous = nullptr;
    std::vector<Box> m_boxes;
    std::deque<ostrel::MessageBoxAnswer> m_answers;
};

/// Sets the GUI language for one test and restores the previous one.
class TLanguageScope
{
public:
    explicit TLanguageScope(int language) : m_previous(ostrel::GuiLanguage())
    {
        ostrel::SetGuiLanguage(language);
    }
    ~TLanguageScope() { ostrel::SetGuiLanguage(m_previous); }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    int m_previous;
};

/// Gives the test fresh process settings and deletes them afterwards.
class TSettingsScope
{
public:
    TSettingsScope() { ostrel::DeleteAppSettings(); }
    ~TSettingsScope() { ostrel::DeleteAppSettings(); }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;
    ostrel::TAppSettings& Settings() { return ostrel::AppSettings(); }
};

inline QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}
