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
class TScriptedBoxes : public IMessageBoxes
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

    TScriptedBoxes() { m_previous = SetMessageBoxes(this); }
    ~TScriptedBoxes() override { SetMessageBoxes(m_previous); }
    TScriptedBoxes(const TScriptedBoxes&) = delete;
    TScriptedBoxes& operator=(const TScriptedBoxes&) = delete;

    void Warning(const QString& text) override { m_boxes.push_back({kWarning, text}); }
    void Error(const QString& text) override { m_boxes.push_back({kError, text}); }
    MessageBoxAnswer YesNoCancel(const QString& text) override
    {
        m_boxes.push_back({kQuestion, text});
        if (m_answers.empty()) {
            return kAnswerCancel;
        }
        const MessageBoxAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    void Answer(MessageBoxAnswer answer) { m_answers.push_back(answer); }
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    IMessageBoxes* m_previous = nullptr;
    std::vector<Box> m_boxes;
    std::deque<MessageBoxAnswer> m_answers;
};

/// Sets the GUI language for one test and restores the previous one.
class TLanguageScope
{
public:
    explicit TLanguageScope(int language) : m_previous(GuiLanguage()) { SetGuiLanguage(language); }
    ~TLanguageScope() { SetGuiLanguage(m_previous); }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    int m_previous;
};

/// Gives the test fresh process settings and deletes them afterwards.
class TSettingsScope
{
public:
    TSettingsScope() { DeleteAppSettings(); }
    ~TSettingsScope() { DeleteAppSettings(); }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;
    TAppSettings& Settings() { return AppSettings(); }
};

inline QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}
