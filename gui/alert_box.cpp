/*
 * Builds a modal question box sized from its text and captions and turns the answer into a button
 * number. showAlertBox fills the public members before Create; the layout in OnFormLoad then
 * measures buttons and text, fixes the window size, and only then places the parts. Vertical
 * positions are reckoned from the bottom edge and flipped for Qt on use. A click stores its number
 * in nSelect and ends the modal run; Enter becomes such a click, Esc a close that leaves 0.
 */
#include "gui/alert_box.h"

#include "core/codepage.h"

#include "gui/colors.h"
#include "gui/geometry.h"
#include "gui/fonts.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "gui/text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kelvora::gui {

namespace {

constexpr const char *kCaptionFont = "8.MS Sans Serif Bold";
constexpr const char *kTextFont = "10.MS Sans Serif Bold";
constexpr int kTextColour = color::Red;
// Size of the system icon, and what the layout keeps free for it.
constexpr double kIcon = 30.0;

} // namespace

int ALERTBOX(QWidget *owner, const std::string &title, const std::string &text,
             const std::vector<std::string> &buttons, int sysIcon)
{
    return prompt().question(owner, title, text, buttons, sysIcon);
}

int MOJ_ALER(const std::string &cTitle, const dravlink::Value &, const std::vector<std::string> &aLines,
             std::vector<std::string> &aButtons, QWidget *oOwner)
{
    // A line that itself holds a semicolon breaks further, since the joined text is cut at every
    // one.
    std::string text;
    for (std::size_t i = 0; i < aLines.size(); ++i) {
        if (i > 0)
            text += ';';
        text += ansiToCp852(aLines[i]);
    }
    // Converted in place, so afterwards the caller's list holds program text; a list passed a
    // second time would be converted twice.
    for (std::string &caption : aButtons)
        caption = ansiToCp852(caption);
    return ALERTBOX(oOwner, ansiToCp852(cTitle), text, aButtons, sysicon::Question);
}

int showAlertBox(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon)
{
    QPointer<QWidget> previousFocus = QApplication::focusWidget();
    TAlert box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(cp852ToQString(title));
    box.cText = text;
    box.aCaption = buttons;
    box.nSysIcon = sysIcon;
    box.Create();
    // The first button has the focus from the start, not only once the
    // window system has made the box active.
    box.ShowModal(box.aPushBtn().front());
    const int selected = box.nSelect;
    box.Destroy();
    // The guarded pointer is null if that widget was destroyed while the box ran.
    if (previousFocus) {
        previousFocus->window()->activateWindow();
        previousFocus->setFocus(Qt::OtherFocusReason);
    }
    return selected;
}

TAlert::TAlert(QWidget *owner)
    : ModalForm(owner), m_captionFont(fontFromName(kCaptionFont)), m_textFont(fontFromName(kTextFont))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(m_captionFont);
}

std::string TAlert::CutStr(std::string_view delim, std::string &text)
{
    // An empty delimiter would be found at 0 and remove nothing, so a caller looping until text is
    // empty would never finish.
    const std::size_t at = delim.empty() ? std::string::npos : text.find(delim);
    if (at == std::string::npos) {
        // A moved-from string has no guaranteed content, so clear() makes sure PrepareText's loop
        // sees the end.
        std::string whole = std::move(text);
        text.clear();
        return whole;
    }
    std::string before = text.substr(0, at);
    text.erase(0, at + delim.size());
    return before;
}

// Eats cText from the front, so a second call would find no text and return an empty size. "A;;B"
// gives "A", a blank line and "B", while a semicolon at the very end adds no line.
QSizeF TAlert::PrepareText()
{
    const QFontMetricsF metrics(m_textFont);
    m_lines.clear();
    double width = 0;
    double height = 0;
    while (!cText.empty()) {
        std::string line = CutStr(";", cText);
        if (line.empty())
            line.push_back(' ');
        const double w = metrics.horizontalAdvance(cp852ToQString(line));
        const double h = metrics.height();
        width = std::max(width, w);
        height += h + 2;
        m_lines.push_back(Line{QPointF(0, 0), line, w, h});
    }
    return QSizeF(width, height);
}

void TAlert::AdjustPos(QPointF pos, QSizeF textSize)
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        Line &line = m_lines[i];
        // Counted up from the bottom: for three lines of height 16, a block of 54 and pos.y 80,
        // the lines get 116, 98 and 80, so the last one rests at pos.y.
        line.pos = QPointF(pos.x(), pos.y() + textSize.height() - static_cast<double>(i + 1) * (line.height + 2));
    }
}

void TAlert::OnFormLoad()
{
    // The layout divides by the length of the longest caption.
    const bool anyCaption = std::any_of(aCaption.begin(), aCaption.end(),
                                        [](const std::string &c) { return !c.empty(); });
    if (!anyCaption)
        aCaption = {"~Ok"};
    const std::size_t count = aCaption.size();

    m_icon = new QLabel(this);
    m_icon->setPixmap(systemIcon(nSysIcon, static_cast<int>(kIcon)));
    m_icon->resize(static_cast<int>(kIcon), static_cast<int>(kIcon));

    // Button size from the first of the longest captions, "~" counted.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (aCaption[i].size() > aCaption[longest].size())
            longest = i;
    }
    const QFontMetricsF captionMetrics(m_captionFont);
    const double bw = 1.5 * captionMetrics.horizontalAdvance(cp852ToQString(aCaption[longest]));
    const double bh = 2.0 * captionMetrics.height();
    // One caption character's share of the button width. With a longest caption of 7 bytes and a
    // button 84 wide the gap is 12, and two buttons take 192.
    const double gap = bw / static_cast<double>(aCaption[longest].size());
    const double rowWidth = static_cast<double>(count) * (bw + gap);
    m_buttonSize = QSizeF(bw, bh);
    m_gap = gap;

    const QSizeF text = PrepareText();

    // No minimum, no maximum and no wrapping: a long line makes a wide box.
    const double clientWidth = std::max(rowWidth + 20, text.width() + 20) + 1.5 * kIcon;
    const double clientHeight = text.height() + 2 * bh + 10;
    setFixedSize(static_cast<int>(std::ceil(clientWidth)), static_cast<int>(std::ceil(clientHeight)));
    // Over the window it belongs to; on the screen's middle without one.
    const QWidget *over = owner();
    centerOver(over && over->isVisible() ? over : nullptr);
    const int ch = height();

    AdjustPos(QPointF(1.75 * kIcon, 2.25 * bh), text);
    setBottomLeftGeometry(m_icon, QPoint(static_cast<int>(kIcon / 3), static_cast<int>(ch - 1.5 * kIcon)),
                          QSize(static_cast<int>(kIcon), static_cast<int>(kIcon)));

    // Where the text is wider, the row is centred on it, with half a gap in front because rowWidth
    // counts one gap per button: text 300, row 200 and gap 20 give 50 + 45 + 10 = 105.
    double x = rowWidth < text.width()
                   ? std::trunc((text.width() - rowWidth) / 2) + 1.5 * kIcon + gap / 2
                   : 1.75 * kIcon;
    const double y = bh / 2;
    m_buttons.clear();
    for (std::size_t i = 0; i < count; ++i) {
        auto *button = new QPushButton(cp852ToQString(captionMnemonic(aCaption[i])), this);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setGeometry(QRectF(x, ch - y - bh, bw, bh).toRect());
        const int number = static_cast<int>(i) + 1;
        // The modal result is 1 for whichever button; only nSelect tells them apart, so it is set
        // first.
        connect(button, &QPushButton::clicked, this, [this, number] {
            nSelect = number;
            setModalResult(1);
        });
        button->installEventFilter(this);
        button->show();
        m_buttons.push_back(button);
        x += bw + gap;
    }
}

bool TAlert::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_buttons.empty())
        m_buttons.front()->setFocus(Qt::ActiveWindowFocusReason);
    return ModalForm::event(event);
}

bool TAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *button = qobject_cast<QPushButton *>(watched);
        const int key = keyCode(*static_cast<QKeyEvent *>(event));
        // Swallowed here so that the button does not handle the key as well; other keys, such as
        // Space, take the normal way.
        if (button && (key == key::Esc || key == key::Enter)) {
            KeyHandler(key, button);
            return true;
        }
    }
    return ModalForm::eventFilter(watched, event);
}

// Both answers are queued rather than run at once, so the box closes only after the filter has
// returned from the key event. A queued click is dropped if its button is gone by then.
void TAlert::KeyHandler(int key, QPushButton *button)
{
    if (key == key::Esc)
        QCoreApplication::postEvent(this, new QCloseEvent);
    else if (key == key::Enter)
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

void TAlert::paintEvent(QPaintEvent *event)
{
    ModalForm::paintEvent(event);
    QPainter painter(this);
    painter.setFont(m_textFont);
    painter.setPen(toQColor(kTextColour));
    const int ch = height();
    for (const Line &line : m_lines)
        painter.drawText(QPointF(line.pos.x(), ch - line.pos.y()), cp852ToQString(line.text));
}

} // namespace kelvora::gui
