#pragma once

// TArtikli: "Sifarnik artikala", the article catalogue. A search line ("Pretraga":
// leaving the field or the search icon searches by exact code or any part of the
// name), a grid, and icons to add, change, delete an article and to open its
// barcodes. Adding and changing go through a TDialogEdit; each change is written at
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
TQueryPtr articleQuery();

// The kinds of article as the form lists them: {"Hrana","H"}, {"Pice","P"},
// {"Usluga","U"}.
dravlink::Value articleKinds();

// The six fields of the article form, with the values of a new article or of
// `row` (the current row of the catalogue).
void addArticleFields(grid::TDialogEdit &form, const dravlink::TPgTable *row);

// The columns and values an accepted form writes: with the new code first (sifra,
// orgsifra) when adding, without it when changing.
struct ArticleWrite
{
    std::vector<std::string> fields;
    std::vector<dravlink::Value> values;
};
ArticleWrite articleWrite(const grid::TDialogEdit &form, const std::string &newCode);

class TArtikli : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{305, 118};
    static constexpr QSize DefaultSize{640, 480};

    explicit TArtikli(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    gui::Label *LblPretraga = nullptr;
    gui::TEditString *EdtPretraga = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    gui::TIcon *IcoAdd = nullptr;
    gui::TIcon *IcoUpd = nullptr;
    gui::TIcon *IcoBcd = nullptr;
    gui::TIcon *IcoDel = nullptr;
    gui::TIcon *IcoExport = nullptr; // never made
    gui::TIcon *IcoImport = nullptr; // shown, without an action
    QFrame *StatLine = nullptr;
    TQueryPtr Qry;
    dravlink::TPgTablePtr Ds;
    grid::TDsBrowse *Brw = nullptr;

    void ArtAdd();
    void ArtUpd();
    void ArtBcd();
    void ArtDel();
    // Searches with the field's text; always true, so the field lets the focus go.
    bool Search();
    // The window's keys: Esc closes, Enter adds, Insert changes, Delete deletes.
    void KeyBoard(int nKey);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kelvora
