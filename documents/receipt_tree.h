#pragma once

// The administrator's tree of issued receipts (TAdmRacuni): days of a period,
// their cashiers, the cashiers' receipts and the orders each receipt settled,
// with the items of a chosen receipt or order beside it. The statements, node
// texts and the tree itself are built by plain functions below.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"
#endif
#include "gui/modal_form.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvora {
class TQuery;
}
namespace dravlink {
class TPgTable;
}
namespace kelvora::grid {
class TDsBrowse;
}
namespace kelvora::gui {
class TDate;
class TTime;
class TIcon;
class TBoxRecessed;
}
namespace kelvora::gui {
class Label;
}

namespace kelvora {

// The statements, each line followed by CR LF.
std::string treeDayStatement();
std::string treeCashierStatement();
std::string treeReceiptStatement();
std::string treeOrderStatement();
std::string treeItemStatement();

// Node texts; amounts through "9,999,999.99".
std::string dayNodeText(const dravlink::Date &date, const dravlink::Decimal &amount);
std::string cashierNodeText(const std::string &username, const std::string &ime, const std::string &prezime,
                            const dravlink::Decimal &amount);
// "R-" or "P-", the number, the time's first eight characters, the amount.
std::string documentNodeText(const std::string &prefix, const std::string &broj, const std::string &vreme,
                             const dravlink::Decimal &amount);

// A document key through "@R XXX.XXX.XXXXXX": 001255000001 -> 001.255.000001.
std::string dottedKey(const std::string &key);

// The title of the item list for a node's kind and key: "R-001.255.000001";
// empty for a day or cashier node.
std::string documentTitle(const std::string &kind, const std::string &key);

// One node: its text, kind ("D", "K", "R", "P") and, for documents, the key.
struct ReceiptNode
{
    std::string text;
    std::string kind;
    std::string key;
    std::vector<ReceiptNode> children;
};

// The whole tree of a period given as "YYYY-MM-DD HH:MM:SS" texts, both ends
// included, read eagerly from the program's connection. A refused statement
// leaves its level empty (the library has shown why).
std::vector<ReceiptNode> loadReceiptTree(const std::string &stampOd, const std::string &stampDo);

class TAdmRacuni : public gui::TDialog
{
    Q_OBJECT

public:
    explicit TAdmRacuni(QWidget *owner = nullptr);
    ~TAdmRacuni() override;

    void Create() override;

    void Primeni();
    void Odaberi();

    gui::Label *LblOd = nullptr;
    gui::TDate *EdtDateOd = nullptr;
    gui::TTime *EdtTimeOd = nullptr;
    gui::Label *LblDo = nullptr;
    gui::TDate *EdtDateDo = nullptr;
    gui::TTime *EdtTimeDo = nullptr;
    gui::TIcon *IcoSearch = nullptr;
    QTreeWidget *Tree = nullptr;
    gui::TBoxRecessed *Panel = nullptr;
    gui::Label *LblNaslov = nullptr;
    gui::TIcon *Ico1 = nullptr;
    gui::TIcon *Ico2 = nullptr;
    std::shared_ptr<TQuery> Qry;
    std::shared_ptr<dravlink::TPgTable> Ds;
    grid::TDsBrowse *Brw = nullptr;

protected:
    void OnFormLoad() override;

private:
    void addNodes(QTreeWidgetItem *parent, const std::vector<ReceiptNode> &nodes);
};

// Opens the tree over the owner window and returns when it is closed.
void openAdmRacuni(QWidget *owner);

} // namespace kelvora
