#pragma once

// TAdminLozinka: "Izmena lozinke", the change of the administrator's log-in code.
// The current code, the new code and the new code once more, all digits only and
// masked; "Ok" writes the new code into the administrator's row only when the
// current one matches there (the database compares and writes in one statement),
// and ends with 1. "Odustani" and the close box end with 2 and write nothing.

#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string_view>

class QFrame;
class QPushButton;

namespace kelvora::gui {
class TEditString;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

enum class AdminCodeChange {
    Changed,
    BadConfirmation, // new code and confirmation differ; nothing was sent
    Refused,         // the current code did not match, or the statement failed
};

// The change as "Ok" makes it. The confirmation compares the typed texts (trimmed);
// the codes go to the database as numbers, bound as parameters.
AdminCodeChange changeAdminCode(std::string_view stari, std::string_view novi, std::string_view potvrda);

class TAdminLozinka : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{476, 434};
    static constexpr QSize DefaultSize{181, 167};

    explicit TAdminLozinka(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::Label *LblStari = nullptr;
    gui::TEditString *EdtStari = nullptr;
    gui::Label *LblNovi = nullptr;
    gui::TEditString *EdtNovi = nullptr;
    gui::Label *LblPotvrda = nullptr;
    gui::TEditString *EdtPotvrdi = nullptr;
    QFrame *StatLine = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Checks the confirmation and writes the new code; 1 when changed, otherwise
    // a message and the fields stay as typed.
    void Upisi();

    // No action of its own for Esc.
    void reject() override {}
};

} // namespace kelvora
