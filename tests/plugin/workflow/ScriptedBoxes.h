// A scripted stand-in for the plug-in's message boxes and dialogs: records every box, answers
// questions from a queue, and runs the plug-in's dialogs through a function of the test.
#pragma once

#include "plugin/common/MessageBoxes.h"
#include "plugin/ui/DialogRunner.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace quendel;

struct TShownBox
{
    std::string text;
    unsigned style = 0;

    bool IsQuestion() const { return (style & MB_BUTTONS_MASK) == MB_YESNOCANCEL; }
    bool IsInformation() const { return (style & MB_ICON_MASK) == MB_ICONINFORMATION; }
    bool IsError() const { return (style & MB_ICON_MASK) == MB_ICONERROR; }
    bool IsCertificateWarning() const { return (style & MB_BUTTONS_MASK) == MB_OKCANCEL; }
};

class TScriptedBoxes : public IMessageBoxes, public IDialogRunner
{
public:
    TScriptedBoxes()
    {
        m_previous = SetMessageBoxes(this);
        m_previousRunner = SetDialogRunner(this);
    }
    ~TScriptedBoxes() override
    {
        SetDialogRunner(m_previousRunner);
        SetMessageBoxes(m_previous);
    }
    TScriptedBoxes(const TScriptedBoxes&) = delete;
    TScriptedBoxes& operator=(const TScriptedBoxes&) = delete;

    /// Answers for the coming questions, in order. A question without a scripted answer is
    /// answered Cancel and counted in UnexpectedQuestions().
    void Answer(std::initializer_list<int> answers)
    {
        m_answers.insert(m_answers.end(), answers.begin(), answers.end());
    }
    /// Answers for the coming certificate warnings, in order (IDOK accepts); Cancel when none is
    /// left.
    void AnswerCertificates(std::initializer_list<int> answers)
    {
        m_certificateAnswers.insert(m_certificateAnswers.end(), answers.begin(), answers.end());
    }
    /// Runs while a box is open (before it is answered), e.g. to let a timer tick arrive.
    std::function<void(const TShownBox&)> onShow;
    /// Runs the plug-in's dialogs; by default they run modally as in production.
    std::function<int(QDialog&)> onDialog;

    const std::vector<TShownBox>& Boxes() const { return m_boxes; }
    std::vector<TShownBox> Questions() const { return Filter(&TShownBox::IsQuestion); }
    std::vector<TShownBox> InformationBoxes() const { return Filter(&TShownBox::IsInformation); }
    std::vector<TShownBox> ErrorBoxes() const { return Filter(&TShownBox::IsError); }
    std::vector<TShownBox> CertificateWarnings() const
    {
        return Filter(&TShownBox::IsCertificateWarning);
    }
    int UnexpectedQuestions() const { return m_unexpected; }
    std::size_t UnusedAnswers() const { return m_answers.size(); }

    int Show(const std::string& text, unsigned style) override
    {
        m_boxes.push_back({text, style});
        if (onShow)
            onShow(m_boxes.back());
        if ((style & MB_BUTTONS_MASK) == MB_OK)
            return IDOK;
        if (m_answers.empty()) {
            ++m_unexpected;
            return IDCANCEL;
        }
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    bool AskCredentials(TCredentialKind, const std::string&, std::string&, std::string&) override
    {
        return false;
    }

    int AskCertificateWarning(const std::string& text) override
    {
        m_boxes.push_back({text, MB_ICONEXCLAMATION | MB_OKCANCEL});
        if (m_certificateAnswers.empty())
            return IDCANCEL;
        const int answer = m_certificateAnswers.front();
        m_certificateAnswers.pop_front();
        return answer;
    }

    int RunDialog(QDialog& dialog) override { return onDialog ? onDialog(dialog) : dialog.exec(); }

private:
    std::vector<TShownBox> Filter(bool (TShownBox::*predicate)() const) const
    {
        std::vector<TShownBox> result;
        for (const TShownBox& box : m_boxes)
            if ((box.*predicate)())
                result.push_back(box);
        return result;
    }

    IMessageBoxes* m_previous = nullptr;
    IDialogRunner* m_previousRunner = nullptr;
    std::deque<int> m_answers;
    std::deque<int> m_certificateAnswers;
    std::vector<TShownBox> m_boxes;
    int m_unexpected = 0;
};
