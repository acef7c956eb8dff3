#pragma once

// TTime: the entry control for a time of day, "HH:MM:SS", in the box of the
// date entry (date_edit.h) with hours, minutes and seconds in place of day,
// month and year and ":" between them. Every combination the fields can hold
// is a time: "00:00:00" is midnight, and Enter always takes the value.
//
//     auto *from = new TTime(form, {220, 40});
//     from->Create();                    // shows the time of day
//     from->SetData("00:00:00");
//     ... std::string t = from->GetData(); ...

#include "gui/date_edit.h"

#include "dravlink/value.h"

#include <functional>
#include <string>

namespace kelvora::gui {

class TTime : public SpinEntry
{
    Q_OBJECT

public:
    using ValidBlock = std::function<bool(TTime &, QWidget *parent)>;
    using FocusBlock = std::function<void(TTime &, QWidget *parent)>;

    // New: a box at the bottom-left position pos in parent, 84 x 20 unless
    // another size is given (never narrower than 84). Hidden until Create.
    explicit TTime(QWidget *parent, QPoint pos = {}, QSize size = {84, 20});

    ValidBlock DoValid;
    // Held for the protocol; the time entry never evaluates it.
    FocusBlock OnFocusIn;
    // Evaluated when the user takes the time with Enter.
    FocusBlock OnFocusOut;

    SpinPart *Sat() const { return part(0); }
    SpinPart *Min() const { return part(1); }
    SpinPart *Sek() const { return part(2); }

    // An empty value (no value, blank text, 0) stands for the time of day
    // now. A text becomes the value, and the fields show the numbers of its
    // characters 1-2, 4-5 and 7-8 (0 where a piece holds none, within each
    // field's range); a value of another type shows the previous value again.
    void SetData(const dravlink::Value &time = {});
    // The time the fields hold, "HH:MM:SS"; Valid becomes true.
    std::string GetData();
    // Reads the fields (GetData), then Valid := DoValid.
    bool IsValid();

    void KeySat(int key);
    void KeyMin(int key);
    void KeySek(int key);

    // The text last shown by SetData or read by GetData.
    const std::string &buffer() const { return Buffer; }

protected:
    void OnLoad() override;
    void partKey(int index, int key) override;

    std::string Buffer;

private:
    std::string fieldsTime() const;
};

// The time of day now as "HH:MM:SS", from the program's clock.
std::string currentTimeText();

} // namespace kelvora::gui
