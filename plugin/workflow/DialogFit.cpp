/*
 * Grows a word-wrapped label to the height its longest text needs, moving the dialog's other
 * direct children and its fixed height with it, and widens push buttons about their centre; both
 * return the pixels added so callers can tell whether the layout changed.
 */
#include "plugin/workflow/DialogFit.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quendel {

int GrowLabelToFit(QDialog& dialog, QLabel& label, const QStringList& texts)
{
    label.setWordWrap(true);
    const QString shown = label.text();
    int needed = 0;
    // Each candidate text is set on the label only to measure its wrapped height at the current
    // width; the label's own text is put back afterwards.
    for (const QString& text : texts.isEmpty() ? QStringList{shown} : texts) {
        label.setText(text);
        needed = std::max(needed, label.heightForWidth(label.width()));
    }
    label.setText(shown);
    const int added = needed - label.height();
    if (added <= 0)
        return 0;
    const int oldBottom = label.geometry().bottom();
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == &label)
            continue;
        // A sibling whose top lies below the label's old bottom moves down; one that starts at or
        // above the label's top and reaches its bottom encloses it, so it is stretched instead.
        if (child->y() > oldBottom)
            child->move(child->x(), child->y() + added);
        else if (child->y() <= label.y() && child->geometry().bottom() >= oldBottom)
            child->resize(child->width(), child->height() + added); // a frame around the label
    }
    label.resize(label.width(), needed);
    dialog.setFixedSize(dialog.width(), dialog.height() + added);
    return added;
}

int WidenButtonToFit(QPushButton& button)
{
    const int added = button.sizeHint().width() - button.width();
    if (added <= 0)
        return 0;
    // Half the extra width goes to the left, e.g. 10 pixels added moves x left by 5, so the centre
    // stays put.
    button.setGeometry(button.x() - added / 2, button.y(), button.width() + added, button.height());
    return added;
}

} // namespace quendel
