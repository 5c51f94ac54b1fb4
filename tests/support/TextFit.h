// Whether the texts of a window fit the controls that show them, measured with the controls' own
// fonts: a label's text within its width (a wrapping label: its lines within its height, each
// word within its width), a button's text within the button, a group box's title within the box,
// every shown control within the window. Returns one line per control that does not fit.
#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

inline QStringList TextFitProblems(QWidget& window)
{
    QStringList problems;
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->metaObject()->className());
    };
    const auto shown = [&window](const QWidget* w) { return w->isVisibleTo(&window); };
    const QRect area = window.rect();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!shown(w) || w->parentWidget() != &window)
            continue;
        if (!area.contains(w->geometry()))
            problems << QStringLiteral("%1 lies outside the window").arg(name(w));
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (!shown(label) || text.isEmpty())
            continue;
        const QFontMetrics metrics(label->font());
        const QRect inside = label->contentsRect();
        const QString plain = QString(text).remove(u'&');
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                problems << QStringLiteral("%1: \"%2\" needs more lines").arg(name(label), text);
            for (const QString& word :
                 plain.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (metrics.horizontalAdvance(word) > inside.width())
                    problems
                        << QStringLiteral("%1: the word \"%2\" is wider").arg(name(label), word);
        } else {
            for (const QString& line : plain.split(u'\n'))
                if (metrics.horizontalAdvance(line) > inside.width())
                    problems << QStringLiteral("%1: \"%2\" is %3 px wide in %4 px")
                                    .arg(name(label), line)
                                    .arg(metrics.horizontalAdvance(line))
                                    .arg(inside.width());
            if (metrics.height() * int(plain.count(u'\n') + 1) > label->height())
                problems << QStringLiteral("%1: \"%2\" is taller").arg(name(label), text);
        }
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (shown(button) && !button->text().isEmpty() &&
            button->sizeHint().width() > button->width())
            problems << QStringLiteral("%1: \"%2\" needs %3 px, has %4 px")
                            .arg(name(button), button->text())
                            .arg(button->sizeHint().width())
                            .arg(button->width());
    }
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        const QFontMetrics metrics(box->font());
        if (shown(box) && metrics.horizontalAdvance(box->title()) > box->contentsRect().width())
            problems << QStringLiteral("%1: title \"%2\" is wider").arg(name(box), box->title());
    }
    return problems;
}
