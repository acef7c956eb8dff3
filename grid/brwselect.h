#pragma once

// TBrwSelect: the window of the pick-one-row list (PSELECT): a window without
// title bar that holds one grid over a result set. Enter or a double click on
// a row ends it with 1, Esc or closing with 2; the result set's cursor is left
// on the chosen row.

#include "dravlink/tresult.h"
#include "dravlink/value.h"
#include "gui/modal_form.h"

#include <vector>

class QTableView;

namespace kelvora::grid {

class ResultModel;

class TBrwSelect : public gui::ModalForm
{
public:
    // New: a top-level window at the bottom-left screen position pos, of
    // `size` (its drawing area), with the list's font.
    TBrwSelect(QWidget *owner, QPoint pos, QSize size, const QFont &font);
    ~TBrwSelect() override;

    // Set before Create: the rows to pick from, and per column of the result
    // a width in characters (a number) or a display picture (a text, whose
    // length is also the width); empty entries set nothing.
    dravlink::TResultPtr Ds;
    std::vector<dravlink::Value> Picture;

    // Makes the columns over Ds, the cursor on its current row.
    void Create() override;

    QTableView *Brw = nullptr;
    QSize CurrentSize() const { return size(); }

    // For the browse: a row was chosen.
    void rowChosen();

protected:
    // The window becoming the active one gives the focus to the list.
    bool event(QEvent *event) override;

private:
    ResultModel *m_model = nullptr;
};

} // namespace kelvora::grid
