// The form program's message boxes as Qt message boxes: owned by the main window when there is
// one (repainted after the box closes), captioned with the program's file name.
#pragma once

#include "form/data/MessageBoxes.h"

namespace ostrel {

class CQtMessageBoxes : public IMessageBoxes
{
public:
    void Warning(const QString& text) override;
    void Error(const QString& text) override;
    MessageBoxAnswer YesNoCancel(const QString& text) override;
};

} // namespace ostrel
