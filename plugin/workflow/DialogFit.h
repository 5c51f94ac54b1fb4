// Fitting a dialog template's fixed layout to the texts it shows. The templates place controls
// in dialog units for texts of one length; translated texts may be longer. A label that needs
// more room wraps its words and grows downwards, and everything below it moves down with the
// dialog's lower edge, so nothing is cut off and the template's order stays.
#pragma once

#include <QStringList>

class QDialog;
class QLabel;
class QPushButton;

namespace quendel {

/// Lets `label` wrap and gives it the height that the longest of `texts` (or, when none are
/// given, its own text) needs at its width; the widgets of `dialog` below the label and the
/// dialog's fixed height move by the same amount. Returns the pixels added (0 when it fits).
int GrowLabelToFit(QDialog& dialog, QLabel& label, const QStringList& texts = {});

/// Widens `button` about its centre to the width its text needs; returns the pixels added.
int WidenButtonToFit(QPushButton& button);

} // namespace quendel
