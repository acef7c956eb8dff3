#pragma once

// TPartneri: "Sifarnik partnera", the business-partner catalogue. A search line
// (exact code or tax number, or any part of the name), a grid, and icons to add,
// change and delete a partner; the forms are TDialogEdit, each change is written at
// once. The grid opens empty until the first search.

#include "core/tquery.h"
#include "dravlink/tpgtable.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class QFrame;

namespace kelvora::gui {
class TEditString;
class TIcon;
}
namespace kelvora::grid {
class TDialogEdit;
class TDsBrowse;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

// The catalogue's query, both search parameters at "*".
TQueryPtr partnerQuery();

// The partner form's fields, columns and lengths for a new partner.
struct PartnerField
{
    const char *declaration;
    const char *column;
    int length;
    const char *picture;
};
const std::vector<PartnerField> &partnerFields();

// The seven fields: blank for a new partner, the row's values for a change.
void addPartnerFields(grid::TDialogEdit &form, const dravlink::TPgTable *row);

class TPartneri : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{305, 118};
    static constexpr QSize DefaultSize{640, 480};

    explicit TPartneri(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::Label *LblPretraga = nullptr;
    gui::TEditString *EdtPretraga = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    gui::TIcon *IcoAdd = nullptr;
    gui::TIcon *IcoUpd = nullptr;
    gui::TIcon *IcoDel = nullptr;
    QFrame *StatLine = nullptr;
    TQueryPtr Qry;
    dravlink::TPgTablePtr Ds;
    grid::TDsBrowse *Brw = nullptr;

    void ParAdd();
    void ParUpd();
    void ParDel();
    // Searches with the field's text; always true.
    bool Search();
};

} // namespace kelvora
