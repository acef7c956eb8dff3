#pragma once

// The please-wait box: a turning ball and a text, shown over a window while
// the GUI thread does a long piece of work. A thread of its own steps the
// ball's frames; the GUI thread paints them whenever it handles its events, as
// the device waits do between their slices (all drawing into the program's
// windows is the GUI thread's). The owner window is disabled while the box is
// shown.
//
//     TBusyBox box(this);
//     box.Create();
//     box.Show("Ucitavanje postavki ...");
//     ... long work on the GUI thread ...
//     box.Destroy();

#include <QFrame>
#include <QImage>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;

namespace kelvora::gui {

class BusyBall;

class TBusyBox : public QFrame
{
public:
    static constexpr QSize BoxSize{340, 140};
    static constexpr int FrameCount = 10;

    // New: a top-level box (parent the desktop) kept above `owner`. Without an
    // owner the box stands for itself over the screen and disables nothing.
    explicit TBusyBox(QWidget *owner = nullptr);
    ~TBusyBox() override;

    // Decodes the ten frames of the ball.
    void Create();

    // Shows the text (kept when none is given). When hidden: disables the
    // owner, centres the box over it, shows and focuses it, and starts the
    // animation thread. Returns at once; a second Show only changes the text.
    TBusyBox &Show(const std::optional<std::string> &text = std::nullopt);
    // Stops the animation (waking its thread from the pause between frames),
    // waits for the thread, enables the owner and hides the box. Nothing when
    // hidden.
    void Hide();
    // Hides the box when shown, then frees the frames.
    void Destroy();

    bool Busy() const { return m_busy.load(); }
    QWidget *owner() const { return m_owner; }

    // Frames the animation thread has stepped to since the box was made.
    int framesDrawn() const { return m_framesDrawn.load(); }

    QLabel *Info = nullptr;
    // The animation frames, composed on the box's background.
    std::vector<QImage> Bmp;
    // The pause between two frames.
    std::chrono::milliseconds FramePause{100};

private:
    // The animation loop, on the box's own thread.
    void Execute();
    void centreOverOwner();
    void setOwnerEnabled(bool enabled);

    QPointer<QWidget> m_owner;
    BusyBall *m_ball = nullptr;
    bool m_created = false;
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_framesDrawn{0};
    std::thread m_thread;
    // Wakes the animation thread from its pause when the box hides.
    std::mutex m_pauseLock;
    std::condition_variable m_pauseEnd;
};

} // namespace kelvora::gui
