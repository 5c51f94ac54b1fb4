#include "form/data/MessageBoxes.h"

#include <QtDebug>

namespace ostrel {

namespace {

// Used until the program installs its boxes: nothing must be lost silently, and a question that
// nobody can answer is taken as cancelled.
class TFallbackBoxes : public IMessageBoxes
{
public:
    void Warning(const QString& text) override { qWarning().noquote() << text; }
    void Error(const QString& text) override { qCritical().noquote() << text; }
    MessageBoxAnswer YesNoCancel(const QString& text) override
    {
        qWarning().noquote() << text;
        return kAnswerCancel;
    }
};

TFallbackBoxes g_fallback;
IMessageBoxes* g_boxes = nullptr;

IMessageBoxes& Boxes()
{
    return g_boxes ? *g_boxes : g_fallback;
}

} // namespace

IMessageBoxes* SetMessageBoxes(IMessageBoxes* boxes)
{
    IMessageBoxes* previous = g_boxes;
    g_boxes = boxes;
    return previous;
}

void ShowWarning(const QString& text)
{
    Boxes().Warning(text);
}

void ShowError(const QString& text)
{
    Boxes().Error(text);
}

MessageBoxAnswer AskYesNoCancel(const QString& text)
{
    return Boxes().YesNoCancel(text);
}

} // namespace ostrel
