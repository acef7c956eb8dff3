#pragma once

// TReonEdt: "Reoni", the areas of the restaurant and their tables. One tab page
// per area (reoni, in the order of sifra) shows the area's 512 x 384 picture
// with a push button per table (stolovi) at its stored place and size. Areas
// are added, renamed, deleted and given or relieved of a picture; tables are
// added and deleted. Pressing a table wraps it in the move-and-resize frame
// (TTracker): dragging the table moves the frame in steps of 8 pixels, the
// frame's handles resize it. Its place and size are written when the selection
// ends: another table pressed, a tab clicked, the picture clicked. Every change
// is written at once; the window is left with its close box.

#include "core/tquery.h"
#include "dravlink/value.h"
#include "gui/modal_form.h"

#include <QPoint>
#include <QPushButton>
#include <QSize>

#include <optional>
#include <vector>

namespace kelvora::gui {
class TEditString;
class TImage;
}
namespace kelvora::gui {
class PushButton;
}

namespace kelvora {

class TAreaPage;
class TTracker;
class TReonEdt;

// The tab spans of n areas, in per cent of the row: {before, after} for each
// tab, from the left in the order of the areas.
std::vector<std::pair<double, double>> areaTabOffsets(int count);

// A table's button on the area picture. Cargo is {reon, sifra}; the mouse
// goes to the editor with positions from the button's lower-left corner.
class TTableButton : public QPushButton
{
public:
    TTableButton(QWidget *parent, TReonEdt *editor, QPoint pos, QSize size, const std::string &caption);

    dravlink::Value Cargo;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPoint localPos(const QMouseEvent *event) const;
    TReonEdt *m_editor;
};

class TReonEdt : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{283, 137};
    static constexpr QSize DefaultSize{640, 480};

    explicit TReonEdt(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    // The frame around the selected table, or none.
    TTracker *Track = nullptr;
    // Where in the table button the current drag started.
    std::optional<QPoint> RefPos;
    std::vector<TAreaPage *> aTab;
    gui::TEditString *EdtReon = nullptr;
    // The number of the area whose tab was opened last; Nil until then.
    dravlink::Value EdtReonCargo;
    gui::PushButton *BtnReonAdd = nullptr;
    gui::PushButton *BtnReonUpd = nullptr;
    gui::PushButton *BtnReonDel = nullptr;
    gui::PushButton *BtnReonPozadina = nullptr;
    gui::PushButton *BtnReonBez = nullptr;
    gui::PushButton *BtnStoAdd = nullptr;
    gui::PushButton *BtnStoDel = nullptr;

    void TabSelect(TAreaPage *tab);
    void OnLbDown(TTableButton *button, QPoint pos);
    void OnLbUp(TTableButton *button, QPoint pos);
    void OnMotion(TTableButton *button, QPoint pos);
    void Select(TTableButton *button);
    void DeSelect();
    // Builds all tab pages, pictures and table buttons from the database.
    void ReonDisp();
    void ReonAdd();
    void ReonUpd();
    void ReonDel();
    void ReonLoad();
    void ReonUnLoad();
    void TblAdd();
    void TblDel();

    // The first open page, or none.
    TAreaPage *openPage() const;
    // The table buttons of a page's picture, a selected one included.
    std::vector<TTableButton *> tables(const TAreaPage *page) const;

protected:
    void OnFormLoad() override;

private:
    TTableButton *makeTable(gui::TImage *picture, const dravlink::Value &reon, const dravlink::Value &sifra,
                            const std::string &caption, QPoint pos, QSize size);
};

} // namespace kelvora
