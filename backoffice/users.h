#pragma once

// TKorisnik: "Korisnici", the users who log in at the waiter station (every row of
// korisnik but the administrator's '000000'). A grid and three icons: add and change
// open TKorEdit, which writes the row itself; delete asks "Obrisati Korisnika ?".
// Left with the close box; it gives its opener nothing.

#include "core/tquery.h"
#include "dravlink/tpgtable.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

namespace kelvora::gui {
class TIcon;
}
namespace kelvora::grid {
class TDsBrowse;
}

namespace kelvora {

// The list's query: the users but the administrator, by code, with "#OID".
TQueryPtr userListQuery();

class TKorisnik : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{323, 335};
    static constexpr QSize DefaultSize{433, 254};

    explicit TKorisnik(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    TQueryPtr Qry;
    dravlink::TPgTablePtr Ds;
    grid::TDsBrowse *Brw = nullptr;
    gui::TIcon *IcoAdd = nullptr;
    gui::TIcon *IcoUpd = nullptr;
    gui::TIcon *IcoDel = nullptr;

    void KorAdd();
    void KorUpd();
    void KorDel();
};

} // namespace kelvora
