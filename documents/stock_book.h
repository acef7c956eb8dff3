#pragma once

// The stock book "LDPU - Knjiga" (TLdpu): per article of food and drink, the
// quantity brought forward, received, available, in stock and sold for one
// day or a period, with the sales values of drinks and food and the value of
// what was received; movements chosen by their fiscal flag (Alt+F fiscal,
// Alt+N non-fiscal, Alt+S all). It writes nothing.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "core/tquery.h"
#include "documents/report_call.h"
#include "dravlink/date.h"
#endif
#include "gui/modal_form.h"

#include <memory>
#include <string>

class QFrame;

namespace dravlink {
class TPgTable;
}
namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class TArListBox;
class TDatePicker;
class TIcon;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

// The stock book's statement (parameters Klijent, DatumOd, DatumDo, Fp,
// Period), each line followed by CR LF.
std::string stockBookStatement();

// The print of the stock book: ("LDPU", "1") with the searched dates, the
// fiscal filter and 1 for a period, 0 for a day.
ReportCall stockBookReport(const dravlink::Date &datumOd, const dravlink::Date &datumDo, int fp, bool period);

class TLdpu : public gui::TDialog
{
    Q_OBJECT

public:
    explicit TLdpu(QWidget *owner = nullptr);
    ~TLdpu() override;

    gui::Label *LblTip = nullptr;
    gui::TArListBox *LstTip = nullptr;
    gui::Label *LblDatum = nullptr;
    gui::TDatePicker *EdtDatumOd = nullptr;
    gui::TDatePicker *EdtDatumDo = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    gui::TIcon *IcoPrint = nullptr;
    QFrame *StatLine = nullptr;
    TQueryPtr Qry;
    std::shared_ptr<dravlink::TPgTable> Ds;
    grid::TDsBrowse *Brw = nullptr;

    // The dates and the kind into the query, the rows again, the footers.
    void Search();
    // Prints with the values of the last search, not what the controls show.
    void Report();
    // Esc and the fiscal filter keys.
    void Key(int key);

protected:
    void OnFormLoad() override;
    void keyPressEvent(QKeyEvent *event) override;
};

// The administrator menu's "LDPU": the stock book over the owner.
void openLdpu(QWidget *owner);

} // namespace kelvora
