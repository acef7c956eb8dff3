#pragma once

// "NfDokument": the ticket printer on the screen. Shows a document text in a
// fixed dialog with an "Ok" button, for tills without a ticket printer at hand.

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kelvora {

class NfTestWindow : public QDialog
{
    Q_OBJECT

public:
    // A top-level window owned by owner (which may be nullptr), 284 x 480, not resizable.
    explicit NfTestWindow(QWidget *owner = nullptr);

    // The document text (CP852, lines separated by CR LF).
    void setText(const std::string &cp852);
    // The text as the edit holds it now, CP852 with lines separated by CR LF.
    std::string text() const;

    // Centres the window on its screen and runs it modally, the focus on "Ok",
    // until "Ok" or the close box. Returns modalResult().
    int showModal();
    // 2 after "Ok", 0 when closed otherwise.
    int modalResult() const { return m_modalResult; }

    QPlainTextEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }

private:
    void centreOnScreen();

    QPlainTextEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    int m_modalResult = 0;
};

} // namespace kelvora
