/*
 * Builds the modal request-number dialog, fills its texts from the plug-in catalogue and, on OK,
 * keeps the entered number without surrounding white space. The constructor places the controls at
 * fixed template positions, sets the base size, then lets GrowLabelToFit enlarge the prompt and
 * the dialog for a longer text. accept is the only method that sets the stored number, and it
 * refuses a blank entry.
 */
#include "plugin/workflow/TDlgRequestNumber.h"

#include "plugin/common/Catalogue.h"
#include "plugin/workflow/DialogFit.h"
#include "plugin/workflow/DialogUnits.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quendel {

namespace {

// Trims the characters in blanks from both ends; an empty or all-blank text gives an empty string.
// Example: "  A12 \n" has first 2 and last 4, so substr(2, 3) gives "A12".
std::string StripWhiteSpace(const std::string& text)
{
    constexpr const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

QString Text(unsigned id)
{
    return QString::fromStdString(LoadPluginString(id));
}

} // namespace

TDlgRequestNumber::TDlgRequestNumber(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("3004"));
    setModal(true);
    // Title bar with the window menu (close box), no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Positions below are given in the template's units and converted through du for the dialog's
    // current font.
    const TDialogUnits du(font());

    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QString::number(IDC_PROMPT));
    m_prompt->setGeometry(du.Rect(7, 7, 172, 8));
    m_prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_REQUEST_NUMBER));
    m_edit->setGeometry(du.Rect(37, 23, 120, 14));
    // The buddy lets a mnemonic in the prompt's text move the focus to the edit.
    m_prompt->setBuddy(m_edit);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QString::number(IDC_OK));
    m_ok->setGeometry(du.Rect(38, 46, 50, 14));
    // As the default button, OK also reacts to Enter in the edit, so that path runs through accept
    // as well.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &TDlgRequestNumber::accept);

    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QString::number(IDC_CANCEL));
    m_cancel->setGeometry(du.Rect(107, 46, 50, 14));
    connect(m_cancel, &QPushButton::clicked, this, &TDlgRequestNumber::reject);

    setFixedSize(du.X(186), du.Y(67));

    // Texts from the catalogue in the plug-in language; the OK button keeps the template's text.
    setWindowTitle(Text(IDS_REQUEST_NUMBER_TITLE));
    m_cancel->setText(Text(IDS_CANCEL_BUTTON));
    m_prompt->setText(Text(IDS_REQUEST_NUMBER_PROMPT));
    // A prompt longer than the template's line wraps, and the dialog grows below it.
    GrowLabelToFit(*this, *m_prompt);
    m_edit->setAccessibleName(m_prompt->text());
    m_edit->setFocus();
}

TDlgRequestNumber::~TDlgRequestNumber() = default;

void TDlgRequestNumber::accept()
{
    std::string entered = StripWhiteSpace(m_edit->text().toStdString());
    // A blank entry returns without QDialog::accept, so the dialog stays open and m_requestNumber
    // keeps its earlier value.
    if (entered.empty())
        return;
    m_requestNumber = std::move(entered);
    QDialog::accept();
}

} // namespace quendel
