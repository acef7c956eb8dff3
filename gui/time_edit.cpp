/*
 * Joins three number fields and one text, Buffer, into a time entry. SetData cuts the text into
 * the fields, and GetData builds the text again from what the fields hold. Enter runs the fields
 * through SetData, calls OnFocusOut and then leaves the control; a separator key moves on to the
 * next field. The time of day comes from the program's clock, so an installed test clock decides
 * it too.
 */
#include "gui/time_edit.h"

#include "core/number_utils.h"
#include "core/text_utils.h"
#include "gui/keys.h"
#include "platform/clock.h"

#include <QPointer>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kelvora::gui {

namespace {

// A value that counts as not given: no value, blank text, 0, false, the
// empty date.
bool isEmptyValue(const dravlink::Value &value)
{
    switch (value.type()) {
    case dravlink::Value::Type::Nil:
        return true;
    case dravlink::Value::Type::Text:
        return isBlankText(value.toText());
    case dravlink::Value::Type::Number:
        return value.toNumber() == dravlink::Decimal(0);
    case dravlink::Value::Type::Logical:
        return !value.toBool();
    case dravlink::Value::Type::Date:
        return value.toDate().isEmpty();
    default:
        return false;
    }
}

// The number of the two characters of text from position `from` (0-based);
// 0 when they hold none or lie beyond the end.
int piece(const std::string &text, std::size_t from)
{
    // substr throws for a start beyond the end. For "12:30" the pieces at 0 and 3 are "12" and
    // "30", and the one at 6 gives 0.
    if (from >= text.size())
        return 0;
    return static_cast<int>(STRTONUM(text.substr(from, 2)).toInt64());
}

std::string twoDigits(int n)
{
    // Room for the longest int, sign and terminator included.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

} // namespace

std::string currentTimeText()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::currentClock().wallNow());
    std::tm local{};
    // The _r form fills the caller's own structure instead of one shared by the whole process.
    localtime_r(&now, &local);
    return twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + ":" + twoDigits(local.tm_sec);
}

TTime::TTime(QWidget *parent, QPoint pos, QSize size)
    : SpinEntry(parent, pos, size, 84, {{{2, 20, 2, 23}, {26, 20, 2, 59}, {50, 34, 2, 59}}}, ":")
{
    DoValid = [](TTime &, QWidget *) { return true; };
    OnFocusIn = [](TTime &, QWidget *) {};
    OnFocusOut = [](TTime &, QWidget *) {};
}

void TTime::OnLoad()
{
    SetData();
}

void TTime::SetData(const dravlink::Value &time)
{
    // The text "00:00:00" is not blank, so midnight stays midnight, while the number 0 becomes the
    // present time.
    const dravlink::Value value = isEmptyValue(time) ? dravlink::Value(currentTimeText()) : time;
    // Other types leave Buffer alone, so the fields go back to the text it held before.
    if (value.isText())
        Buffer = value.toText();
    Sat()->setValue(piece(Buffer, 0));
    Min()->setValue(piece(Buffer, 3));
    Sek()->setValue(piece(Buffer, 6));
}

std::string TTime::fieldsTime() const
{
    return twoDigits(Sat()->value()) + ":" + twoDigits(Min()->value()) + ":" + twoDigits(Sek()->value());
}

std::string TTime::GetData()
{
    Buffer = fieldsTime();
    Valid = !Buffer.empty();
    return Buffer;
}

bool TTime::IsValid()
{
    GetData();
    // Replaces the Valid that GetData has just set. DoValid can read the fresh text in Buffer;
    // without a DoValid the time counts as valid.
    Valid = DoValid ? DoValid(*this, Parent) : true;
    return Valid;
}

void TTime::partKey(int index, int key)
{
    if (key == key::Enter) {
        // OnFocusOut may delete this control, for instance by closing its form. The guard then
        // turns null, and no member may be touched any more.
        QPointer<TTime> self(this);
        // Brings Buffer up to date before OnFocusOut runs, so the handler sees the time just
        // entered.
        SetData(fieldsTime());
        if (OnFocusOut)
            OnFocusOut(*this, Parent);
        if (self)
            leaveByEnter();
        return;
    }
    if (key == ',' || key == '.' || key == ':')
        focusNextPart(index);
}

void TTime::KeySat(int key)
{
    partKey(0, key);
}

void TTime::KeyMin(int key)
{
    partKey(1, key);
}

void TTime::KeySek(int key)
{
    partKey(2, key);
}

} // namespace kelvora::gui
