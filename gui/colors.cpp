#include "gui/colors.h"

#include <QPalette>
#include <QWidget>

#include <array>

namespace kelvora::gui {

namespace {

// Marks a number as RGB; palette indexes and system colours stay below it.
constexpr int kRgbFlag = 0x1000000;

struct NamedColour
{
    int number;
    QRgb rgb;
};

// Palette 0 (background) is the windows' white. 7 (neutral) is used as the
// focus background under blue text and as light text on dark grey and blue,
// so it is a pale yellow that reads well in both roles and differs from the
// entry fields' white, cyan, pink and blue.
constexpr std::array<NamedColour, 21> kColours = {{
    {color::White, qRgb(255, 255, 255)},
    {color::Black, qRgb(0, 0, 0)},
    {color::Background, qRgb(255, 255, 255)},
    {color::Blue, qRgb(0, 0, 255)},
    {color::Red, qRgb(255, 0, 0)},
    {color::Pink, qRgb(255, 0, 255)},
    {color::Green, qRgb(0, 255, 0)},
    {color::Cyan, qRgb(0, 255, 255)},
    {color::Yellow, qRgb(255, 255, 0)},
    {color::Neutral, qRgb(255, 255, 204)},
    {color::DarkGray, qRgb(128, 128, 128)},
    {color::DarkBlue, qRgb(0, 0, 128)},
    {color::DarkRed, qRgb(128, 0, 0)},
    {color::DarkPink, qRgb(128, 0, 128)},
    {color::DarkGreen, qRgb(0, 128, 0)},
    {color::DarkCyan, qRgb(0, 128, 128)},
    {color::Brown, qRgb(128, 128, 0)},
    {color::PaleGray, qRgb(192, 192, 192)},
    {color::ButtonFace, qRgb(224, 224, 224)},
    {color::EntryBackground, qRgb(255, 255, 255)},
    {color::ButtonText, qRgb(0, 0, 0)},
}};

} // namespace

int rgbColor(int red, int green, int blue)
{
    const auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return kRgbFlag | clamp(red) | (clamp(green) << 8) | (clamp(blue) << 16);
}

bool isRgbColor(int colour)
{
    return (colour & ~0xFFFFFF) == kRgbFlag;
}

QColor toQColor(int colour)
{
    if (isRgbColor(colour))
        return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    for (const NamedColour &c : kColours) {
        if (c.number == colour)
            return QColor(c.rgb);
    }
    return QColor();
}

int fromQColor(const QColor &colour)
{
    return rgbColor(colour.red(), colour.green(), colour.blue());
}

int toAutomationColor(int colour)
{
    const QColor c = toQColor(colour);
    if (!c.isValid())
        return 0;
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

int fromAutomationColor(int automationColour)
{
    return rgbColor(automationColour & 0xFF, (automationColour >> 8) & 0xFF,
                    (automationColour >> 16) & 0xFF);
}

bool setBackgroundColor(QWidget *widget, int colour)
{
    const QColor c = toQColor(colour);
    if (!c.isValid())
        return false;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, c);
    palette.setColor(QPalette::Base, c);
    palette.setColor(QPalette::Button, c);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return true;
}

bool setForegroundColor(QWidget *widget, int colour)
{
    const QColor c = toQColor(colour);
    if (!c.isValid())
        return false;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::Text, c);
    palette.setColor(QPalette::ButtonText, c);
    widget->setPalette(palette);
    return true;
}

} // namespace kelvora::gui
