#pragma once

// TEditString: the program's text entry field. A single-line edit with a
// maximum length, picture functions that filter typed keys ("@N", "@A",
// "@!", see text_picture.h), the focus colours, an entry test (When), a
// leave test (Valid) and a callback for each accepted key (KeyBoard).
//
// Screens set the public members between construction and Create(); texts
// are program text (CP852).

#include "gui/colors.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <functional>
#include <string>

namespace kelvora::gui {

class TEditString : public EntryEdit, public Control
{
    Q_OBJECT

public:
    explicit TEditString(QWidget *parent = nullptr);
    TEditString(QWidget *parent, QPoint pos, QSize size);

    // Run on entering after When allowed it, and on leaving with a valid value.
    std::function<void(TEditString &)> OnFocusIn;
    std::function<void(TEditString &)> OnFocusOut;
    std::string Picture;
    // The most characters the field takes, and the width GetData pads to.
    int Length = 30;
    int ClrSelected = color::Focused;
    int ClrUnSelected = color::Unfocused;
    // Entry and leave tests, given GetData() and the field. A When that says
    // no leaves the field unmarked; a Valid that says no keeps the focus here.
    std::function<bool(const std::string &, TEditString &)> When;
    std::function<bool(const std::string &, TEditString &)> Valid;
    // Called with every key the picture lets through (converted by "@!"),
    // Enter included, before the field handles it.
    std::function<void(int key, TEditString &)> KeyBoard;

    // Left-aligned, at most Length characters, empty.
    void Create() override;
    void SetPicture(const std::string &picture);
    // Shows the text as it is (no picture), without trailing blanks, from its
    // start. A length other than Length becomes the new Length and maximum.
    void SetData(const std::string &text = {});
    void SetData(const std::string &text, int length);
    // The text without blanks around it, padded with blanks (or cut) to Length.
    std::string GetData();

    // The focus handlers, run when the user enters and leaves the field.
    void FocusIn() override;
    void FocusOut() override;
    // The key handler: filters the key by the picture, calls KeyBoard, then
    // lets the edit handle it; Enter first moves the focus on like Tab.
    void HandleKey(QKeyEvent *event) override;

protected:
    void showUnfocused() override;

    // The value last set or read.
    std::string Buffer;

private:
    void init();
    void showFromStart(const std::string &text);
};

} // namespace kelvora::gui
