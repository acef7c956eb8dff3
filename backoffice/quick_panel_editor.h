#pragma once

// TPanelEdt: "Brzi panel", the quick panels of the order screen as the
// administrator keeps them. The drinks ("PICE") and food ("HRANA") tabs show
// all 6 x 3 group slots of each, filled or empty, where the order screen puts
// them; a left click on a group button shows that group's 6 x 6 speed buttons
// below the tabs. A right click on any button offers "Modifikuj" (the
// group-button or speed-button dialog writes the row) and "Oslobodi" (after a
// question the slot's row is deleted). Only the button worked on is redrawn;
// nothing else is read again. Left with the close box; gives nothing back.

#include "dravlink/value.h"
#include "gui/modal_form.h"
#include "gui/tab_page.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <string>

class QMenu;

namespace kelvora::gui {
class TImgButton;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

// A tab page of the quick-panel editor, open at first.
class TQuickTab : public gui::TTabPage
{
public:
    TQuickTab(QWidget *parent, QPoint pos, QSize size);

    int BackgroundClr = 7;
    std::function<void(TQuickTab &)> TabActivate;

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
};

class TPanelEdt : public gui::TDialog
{
public:
    static constexpr QPoint DefaultPos{407, 158};
    static constexpr QSize DefaultSize{543, 546};

    explicit TPanelEdt(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);

    TQuickTab *TabPice = nullptr;
    TQuickTab *TabHrana = nullptr;
    gui::Label *SpeedGrp = nullptr;
    QWidget *SpeedPan = nullptr;
    QMenu *Opcije = nullptr;
    gui::TImgButton *oOper = nullptr;
    std::string cOper;

    // Opens one tab, closes the other, hides the speed panel.
    void SetTab(TQuickTab *tab);
    // Shows the speed buttons of group cGrupa (caption cNaziv); Nil hides them.
    void SetSp(const dravlink::Value &cGrupa, const dravlink::Value &cNaziv);
    // Remembers the right-clicked button and pops the menu up at pos (bottom-left
    // in the button).
    void SetOper(const std::string &kind, gui::TImgButton *button, QPoint pos);
    // "M" modify or "O" free the remembered button.
    void Operacije(const std::string &item);

    // The group button of a slot key, or none.
    gui::TImgButton *groupButton(const std::string &key) const;
    // The speed button of a speed slot key, or none.
    gui::TImgButton *speedButton(const std::string &key) const;

protected:
    // Creates the 36 group buttons filled from podgrupa and the 36 empty speed
    // buttons, then opens the drinks tab.
    void OnFormLoad() override;

private:
    void modifyGroup(gui::TImgButton *button);
    void modifySpeed(gui::TImgButton *button);
    void freeSlot(gui::TImgButton *button, bool group);
};

} // namespace kelvora
