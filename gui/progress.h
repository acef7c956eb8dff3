#pragma once

// The small progress window of long loops: a description line, a bar and the
// percentage done. It is not modal: the caller opens it, works on the GUI
// thread and reports each step, then closes it.
//
//     auto win = PROGBARINIT(this, "Ucitavanje artikala", count);
//     for (int i = 1; i <= count; ++i)
//         PROGBARINCR(*win, i, name);
//     PROGBARCLOSE(win);

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;

namespace kelvora::gui {

class TProgBar;

class TProgress : public QWidget
{
public:
    static constexpr QPoint DefaultPos{285, 446};
    static constexpr QSize DefaultSize{330, 128};

    // New: a top-level window (parent the desktop) at the bottom-left screen
    // position pos, kept above `owner`, invisible until shown.
    explicit TProgress(QWidget *owner = nullptr, QPoint pos = DefaultPos, QSize size = DefaultSize);
    ~TProgress() override;

    // Sets the bar's range to 1 .. nMax and its look, and shows cText.
    void Create();

    // Shows the description (cText when none is given), moves the bar to the
    // step and shows the percentage of the step in nMax. cText is kept.
    void SetData(int step = 1, const std::optional<std::string> &description = std::nullopt);

    // The window title (CP852).
    std::string Title() const;
    void SetTitle(const std::string &title);

    QWidget *owner() const { return m_owner; }

    // Number of steps, the bar's maximum and the divisor of the percentage.
    int nMax = 1;
    // The description shown at Create and by a step without one.
    std::string cText;

    QLabel *Opis = nullptr;
    TProgBar *Bar = nullptr;
    QLabel *Procenat = nullptr;

private:
    QPointer<QWidget> m_owner;
};

// The percentage of `step` in `max` as the window shows it: the picture
// "999.99" (six characters, right-aligned, two decimals) and " %", so step 1
// of 4 gives " 25.00 %". A maximum below 1 counts as 1; a value the picture
// cannot hold shows as asterisks.
std::string progressPercentText(int step, int max);

// Opens the window: titled `title`, with `maximum` steps (below 1 counts as
// 1), centred on the screen, shown and focused. Without an owner, the active
// window owns it.
std::unique_ptr<TProgress> PROGBARINIT(QWidget *owner = nullptr, const std::string &title = {},
                                       int maximum = 1);

// Reports a step: the window's SetData.
void PROGBARINCR(TProgress &window, int step = 1, const std::optional<std::string> &description = std::nullopt);

// Gives the focus back to the window's owner, then destroys the window.
void PROGBARCLOSE(std::unique_ptr<TProgress> &window);

} // namespace kelvora::gui
