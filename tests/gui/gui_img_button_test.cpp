/*
 * Checks caption layout and picture placement as plain calculations, then the button, the icon and
 * the frames as widgets. The layout tests pass in a fixed character width, so their results do not
 * depend on installed fonts. The button tests draw the widget with grab() and look at single
 * pixels or count those of one colour, which shows what was painted without a stored reference
 * picture. Widgets are built first and then created, either by their own Create() or by one
 * createChildren() call for a whole tree.
 */
#include "gui_harness.h"

#include "core/codepage.h"
#include "gui/bitmap.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/icon.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "gui/resources.h"
#include "gui/scripted_prompt.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;

namespace {

using Lines = std::vector<std::string>;

// Six pixels a character, lines 13 high.
CaptionLayout layout(const std::string &caption, int hAlign, int vAlign = 4, QSize button = {80, 40})
{
    return layoutCaption(caption, hAlign, vAlign, button,
                         [](const std::string &text) { return 6.0 * static_cast<double>(text.size()); }, 13);
}

// Gives the bytes of a BMP file, the form SetImage() takes. QBuffer writes straight into the byte
// array, so the bytes are complete once write() returns.
std::string bmpFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "BMP").write(image);
    return bytes.toStdString();
}

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Counts exact matches. Blended pixels at the edges of smoothed letters are left out, so counts
// taken from a caption need loose bounds.
int countColour(const QImage &image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

// With wrap on and no break in the caption, words fill the lines. At 6 a character and a limit of
// 76, "Sopska " takes 42 and adding "salata " makes 84, so a new line starts; "salata sa " takes
// 60 and stays, while "sirom " would make it 96 and moves on.
TEST(GuiImgButton, CaptionLines)
{
    // Without wrap every break becomes a blank: one line.
    EXPECT_EQ(layout("Dva;Reci", 1).lines, Lines{"Dva Reci"});
    // A carriage return with a line feed is one break, so it leaves one blank and not two.
    EXPECT_EQ(layout("Dva\r\nReci", 1).lines, Lines{"Dva Reci"});
    // With wrap the breaks are the only ones, however wide the button.
    EXPECT_EQ(layout("Dva;Reci", 17, 4, {400, 40}).lines, (Lines{"Dva", "Reci"}));
    // A carriage return or a line feed alone is a break as well.
    EXPECT_EQ(layout("Dva\rReci\nTri", 17).lines, (Lines{"Dva", "Reci", "Tri"}));
    // Words move on once line + word + blank is wider than 80 - 4.
    EXPECT_EQ(layout("Sopska salata sa sirom", 16).lines, (Lines{"Sopska", "salata sa", "sirom"}));
    // A first word wider than the button stands alone, after an empty line.
    EXPECT_EQ(layout("Supercalifragilisticno", 16).lines, (Lines{"", "Supercalifragilisticno"}));
    // A final break adds no line; two breaks in a row give an empty one.
    EXPECT_EQ(layout("a;b;", 16).lines, (Lines{"a", "b"}));
    EXPECT_EQ(layout("a;;b", 16).lines, (Lines{"a", "", "b"}));
    EXPECT_EQ(layout("123", 16).lines, Lines{"123"});
    EXPECT_EQ(layout("", 16).lines, Lines{""});

    // In 17, the 16 turns wrapping on and the 1 centres across. The align result drops the 16 and
    // adds the vertical value: 1 + 4 = 5. Three lines of 13 make 39, which leaves (40 - 39) / 2 =
    // 0.5 as the offset.
    const CaptionLayout centred = layout("a;b;c", 17, 4);
    EXPECT_EQ(centred.align, 5);
    EXPECT_DOUBLE_EQ(centred.lineHeight, 13);
    EXPECT_DOUBLE_EQ(centred.vertOffset, 0.5);
    EXPECT_DOUBLE_EQ(layout("a;b;c", 17, 8).vertOffset, 4);
    EXPECT_DOUBLE_EQ(layout("a", 16, 0).vertOffset, 4);
    EXPECT_EQ(layout("a", 16, 0).align, 0);
    EXPECT_DOUBLE_EQ(centred.fontScale, 1);

    // A table's two lines on the floor plan's default 80 x 24: a smaller font, not cut.
    const CaptionLayout low = layout("Sto:1 Por:1\r\n1,250.00", 17, 4, {80, 24});
    // Two lines of 13 need 26 and the button is 24 high, so the line height has to shrink together
    // with the font.
    EXPECT_EQ(low.lines.size(), 2u);
    EXPECT_LT(low.fontScale, 1);
    EXPECT_LE(2 * low.lineHeight, 24);
    EXPECT_GE(low.vertOffset, 0);
    // Six lines of 13 are 78 high and would need a scale of about 0.31 to fit into 24; the scale
    // stops at 0.6 instead.
    EXPECT_DOUBLE_EQ(layout("a;b;c;d;e;f", 17, 4, {80, 24}).fontScale, 0.6); // never below
}

TEST(GuiImgButton, PicturePlacement)
{
    const QSizeF button(80, 40);
    const QSizeF picture(20, 20);
    struct Case
    {
        int h;
        int v;
        QRectF expected;
    };
    // Positions keep a margin of 4 and count y from the bottom. Across, 0 is left, 1 the middle,
    // (80 - 20) / 2 = 30, and 2 right, 80 - 4 - 20 = 56. Vertically, 8 is the lower edge, 4 the
    // middle, (40 - 20) / 2 = 10, and 0 the upper edge, 40 - 4 - 20 = 16.
    const Case cases[] = {
        {2, 8, {56, 4, 20, 20}}, {0, 0, {4, 16, 20, 20}}, {1, 4, {30, 10, 20, 20}},
        {0, 8, {4, 4, 20, 20}},  {2, 0, {56, 16, 20, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imagePlacement(button, picture, c.h, c.v), c.expected) << c.h << "/" << c.v;
    // An alignment value that is not known gives no rectangle at all rather than a default place.
    EXPECT_FALSE(imagePlacement(button, picture, 3, 8).has_value());
    EXPECT_FALSE(imagePlacement(button, picture, 2, 5).has_value());
    // (81 - 20) / 2 = 30.5: the position is not rounded to whole pixels.
    EXPECT_EQ(imagePlacement(QSizeF(81, 40), picture, 1, 4), QRectF(30.5, 10, 20, 20));
}

TEST(GuiImgButton, PaintsFramePictureAndCaption)
{
    QWidget parent;
    parent.resize(200, 100);
    auto *button = new TImgButton(&parent, QPoint(10, 10), QSize(80, 40));
    button->setFont(fontFromName("8.Times New Roman Bold CE"));
    button->Create();
    EXPECT_FALSE(button->autoDefault());

    // Frame only: the outline and the fill.
    QImage shot = button->grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 20), toQColor(color::Background));
    EXPECT_EQ(shot.pixelColor(0, 20), QColor(0, 60, 116));

    // The picture in the lower right corner: (56, 4) to (76, 24).
    button->SetImage(bmpFile(solid(QSize(10, 10), Qt::green)));
    EXPECT_FALSE(button->Image.empty());
    shot = button->grab().toImage();
    // 40 - 14 turns a height of 14 above the bottom into a row of the image. Column 66 is the
    // middle of the picture, and column 52 lies just left of its edge at 56.
    EXPECT_EQ(shot.pixelColor(66, 40 - 14), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(52, 40 - 14), toQColor(color::Background));
    // 400 is 20 * 20: the 10 by 10 picture is drawn at twice its size, with no blended pixels at
    // its border.
    EXPECT_EQ(countColour(shot, QColor(Qt::green)), 400);
    button->SetImage("");
    EXPECT_TRUE(button->Image.empty());
    EXPECT_EQ(button->grab().toImage().pixelColor(66, 40 - 14), toQColor(color::Background));

    // The caption in its colour; pressed, in the pressed colour.
    button->CaptionColor = color::Blue;
    button->SetCaption(cp852("Ćevapi"));
    EXPECT_EQ(button->caption().lines, Lines{cp852("Ćevapi")});
    shot = button->grab().toImage();
    const int blue = countColour(shot, toQColor(color::Blue));
    EXPECT_GT(blue, 10);
    EXPECT_EQ(countColour(shot, toQColor(color::DarkGray)), 0);
    button->setDown(true);
    shot = button->grab().toImage();
    EXPECT_EQ(countColour(shot, toQColor(color::Blue)), 0);
    // Half the blue count is enough, so the pressed caption need not cover exactly as many pixels
    // as the released one.
    EXPECT_GT(countColour(shot, toQColor(color::DarkGray)), blue / 2);
    EXPECT_EQ(shot.pixelColor(0, 20), QColor(0, 60, 116));
    button->setDown(false);

    button->SetColorBg(color::Cyan);
    EXPECT_EQ(button->grab().toImage().pixelColor(40, 3), toQColor(color::Cyan));

    // The caption font member is kept but not drawn with: the button's own font is.
    EXPECT_TRUE(button->CaptionFont.isNil());
    shot = button->grab().toImage();
    button->CaptionFont = dravlink::Value("20.Arial Bold");
    button->ReDraw();
    EXPECT_EQ(button->grab().toImage(), shot);
    EXPECT_EQ(button->CaptionFont, dravlink::Value("20.Arial Bold"));
}

// The button's own focus state shows the focus rectangle, also after a repaint.
TEST(GuiImgButton, FocusRectangleFollowsTheFocus)
{
    QWidget window;
    window.resize(200, 100);
    auto *button = new TImgButton(&window, QPoint(10, 10), QSize(80, 40));
    auto *other = new TImgButton(&window, QPoint(100, 10), QSize(80, 40));
    button->Create();
    other->Create();
    window.show();
    window.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the test cannot go on without
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 15000));
    // The focus starts on the other button. With no caption or picture set, the first count shows
    // that an unfocused button has no black at all, so black found later belongs to the focus
    // rectangle.
    other->setFocus();
    EXPECT_EQ(countColour(button->grab().toImage(), Qt::black), 0);
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    button->ReDraw();
    const QImage focused = button->grab().toImage();
    // The dotted rectangle from (4, 4) to (75, 33): its upper left corner.
    EXPECT_EQ(focused.pixelColor(4, 7), QColor(Qt::black));
    // The outline is 2 * (71 + 29) = 200 pixels round; a bound of 40 leaves room for the gaps
    // between the dots.
    EXPECT_GT(countColour(focused, Qt::black), 40);
    button->setDown(true);
    EXPECT_EQ(countColour(button->grab().toImage(), Qt::black), countColour(focused, Qt::black));
}

TEST(GuiImgButton, LoadImageAsksForAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(solid(QSize(30, 30), Qt::red).save(path));

    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    // The answers are used up in the order given: the first LoadImage() is cancelled and leaves
    // Image empty, the second gets the file.
    answers.chooseFile(std::nullopt);
    answers.chooseFile(path.toStdString());

    TImgButton button;
    button.resize(80, 40);
    button.Create();
    button.LoadImage();
    EXPECT_TRUE(button.Image.empty());
    button.LoadImage();
    EXPECT_EQ(answers.last().title, "Ucitaj sliku");
    ASSERT_EQ(answers.last().filters.size(), 4u);
    EXPECT_EQ(answers.last().filters[1].pattern, "*.jpg");
    // A PNG was chosen, but Image holds BMP data, at the picture's own 30 by 30 and not at the
    // size it is drawn.
    const QImage back = imageFromBmpData(button.Image);
    EXPECT_EQ(back.size(), QSize(30, 30));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(Qt::red));
}

TEST(GuiIcon, ColoursClickAndKeys)
{
    QWidget window;
    window.resize(200, 100);
    auto *panel = new TBoxRecessed(&window, QPoint(0, 0), QSize(200, 100));
    // The group in between gets no colour of its own, so the icon has to look two levels up to
    // find this one.
    setBackgroundColor(panel, color::Cyan);
    auto *group = new TBoxGroup(panel, QPoint(5, 5), QSize(150, 80));
    auto *add = new TIcon(group, QPoint(10, 10), QSize(32, 32));
    add->setIconNumber(icon::Add);
    // Creation replaces this value, as the check for PaleGray below shows.
    add->ColorSelect = color::Red;
    std::vector<QPoint> clicks;
    add->Activate = [&clicks](QPoint pos, TIcon &) { clicks.push_back(pos); };
    // One call on the window creates the whole tree, down to the icon inside the group inside the
    // panel.
    Control::createChildren(&window);
    EXPECT_TRUE(panel->IsCreated() && group->IsCreated() && add->IsCreated());

    // The colour of the nearest ancestor that has one; the hover colour is 15.
    EXPECT_EQ(toQColor(add->ColorBg), toQColor(color::Cyan));
    EXPECT_EQ(add->ColorSelect, color::PaleGray);

    // Enter and leave are sent straight to the icon, so the hover check does not depend on where
    // the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(add, &enter);
    EXPECT_EQ(add->palette().color(QPalette::Window), toQColor(color::PaleGray));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(add, &leave);
    EXPECT_EQ(add->palette().color(QPalette::Window), toQColor(color::Cyan));

    window.show();
    QTest::mouseClick(add, Qt::LeftButton, Qt::NoModifier, QPoint(4, 30));
    ASSERT_EQ(clicks.size(), 1u);
    // Row 30 of an icon 32 high is 32 - 1 - 30 = 1 from the bottom.
    EXPECT_EQ(clicks[0], QPoint(4, 1));
    kelvora::test::pressKey(add, key::Enter);
    kelvora::test::pressKey(add, key::Space);
    // The count is still that of the mouse click: Enter and Space do not activate an icon,
    // although Tab can give it the focus.
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(add->focusPolicy(), Qt::TabFocus);
}

TEST(GuiFrames, Kinds)
{
    QWidget window;
    auto *recessed = new TBoxRecessed(&window);
    auto *raised = new TBoxRaised(&window);
    EXPECT_EQ(recessed->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(raised->frameShadow(), QFrame::Raised);
    EXPECT_EQ(recessed->palette().color(QPalette::Window), toQColor(color::White));
    // isVisibleTo() asks whether the frame would show if the window did, so the window can stay
    // hidden. A frame is hidden until its Create().
    EXPECT_FALSE(recessed->isVisibleTo(&window));
    recessed->Create();
    EXPECT_TRUE(recessed->isVisibleTo(&window));
}
