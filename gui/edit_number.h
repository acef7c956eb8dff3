#pragma once

// TEditNumber: the program's entry field for a number. A right-aligned
// single-line edit that shows its value through a numeric picture while it
// does not have the focus (number_picture.h), the plain number while it is
// edited, and takes only the keys that can form a signed decimal number. It
// follows the entry-control protocol as TEditString does; Enter is turned
// into Tab before anything sees it.

// moc cannot read the C++20 library headers these bring in.
#ifndef Q_MOC_RUN
#include "dravlink/decimal.h"
#include "dravlink/value.h"
#endif
#include "gui/colors.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <functional>
#include <string>

namespace kelvora::gui {

class TEditNumber : public EntryEdit, public Control
{
    Q_OBJECT

public:
    explicit TEditNumber(QWidget *parent = nullptr);
    TEditNumber(QWidget *parent, QPoint pos, QSize size);

    std::function<void(TEditNumber &)> OnFocusIn;
    std::function<void(TEditNumber &)> OnFocusOut;
    // The display picture; its length is also the most characters typed.
    std::string Picture = "999,999,999.99";
    int ClrSelected = color::Focused;
    int ClrUnSelected = color::Unfocused;
    std::function<bool(const dravlink::Decimal &, TEditNumber &)> When;
    std::function<bool(const dravlink::Decimal &, TEditNumber &)> Valid;
    // The key callback, taken over by Create: one assigned later is not
    // used. It sees every key the field lets through, Enter as Tab.
    std::function<void(int key, TEditNumber &)> KeyBoard;

    // Right-aligned, installs KeyBoard, shows 0 through the picture.
    void Create() override;
    void SetPicture(const std::string &picture);
    // Shows the value (no value is 0, a text the number it begins with),
    // through Picture, or plain while the field has the focus. A picture
    // given becomes Picture.
    void SetData(const dravlink::Value &value = dravlink::Value(0));
    void SetData(const dravlink::Value &value, const std::string &picture);
    // The number the field shows (group separators ignored); 0 for a text
    // that begins with none.
    dravlink::Decimal GetData();

    void FocusIn() override;
    void FocusOut() override;
    void HandleKey(QKeyEvent *event) override;

protected:
    void showUnfocused() override;

    dravlink::Decimal Buffer;

private:
    void init();
    void showText(const std::string &text);
    int pictureLength() const;

    std::function<void(int key, TEditNumber &)> m_installedKeyBoard;
};

} // namespace kelvora::gui
