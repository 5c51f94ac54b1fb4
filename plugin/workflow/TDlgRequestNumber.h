// The request-number dialog of the reactivation (template 3004): the operator types the number
// of the service request that the MSS operator opened for the client.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quendel {

class TDlgRequestNumber : public QDialog
{
    Q_OBJECT

public:
    /// Control identifiers of template 3004 (also the controls' object names).
    static constexpr int IDC_PROMPT = 3023;
    static constexpr int IDC_REQUEST_NUMBER = 3020;
    static constexpr int IDC_OK = 1;
    static constexpr int IDC_CANCEL = 2;

    explicit TDlgRequestNumber(QWidget* parent = nullptr);
    ~TDlgRequestNumber() override;

    /// The text entered when the dialog ended with OK, without leading and trailing white space.
    const std::string& RequestNumber() const { return m_requestNumber; }

    /// OK: takes the entered text without surrounding white space; an empty rest keeps the
    /// dialog open without a message.
    void accept() override;

private:
    std::string m_requestNumber;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quendel
