/*
 * Shows a query result as a modal list beside a control and returns the picked row as a record.
 * PSELECT takes the list's size from the registry value named by the control's tag, or else
 * computes it, holds it within limits, places the window and runs it. The list and the caller
 * share one result set, so the picked row is read from wherever its cursor stands when the list
 * closes. The size is written back after a cancel as well. The registry key is put together on
 * each use, so setPselectIdentity has to run before the first list for sizes to be kept under the
 * application's own names.
 */
#include "grid/pselect.h"

#include "core/number_utils.h"
#include "core/registry.h"
#include "grid/brwselect.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/text.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace kelvora::grid {

using dravlink::Value;

namespace {

constexpr int kListHeight = 208;
constexpr int kMaxWidth = 640;

struct Identity
{
    std::string maker = "KVX";
    std::string product = "PosKelvora";
};

Identity &identity()
{
    static Identity id;
    return id;
}

// A tag that is neither QString nor QByteArray, a number for instance, counts as none. Controls
// with the same tag, or with none, share one saved size.
std::string anchorCargo(const QWidget *anchor)
{
    if (!anchor)
        return std::string();
    const QVariant cargo = anchor->property("Cargo");
    if (cargo.typeId() == QMetaType::QString)
        return gui::qStringToCp852(cargo.toString());
    if (cargo.typeId() == QMetaType::QByteArray)
        return cargo.toByteArray().toStdString();
    return std::string();
}

QRect screenOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// Puts the list with its top edge on the anchor's bottom edge, 4 pixels to
// the right of its left edge; above the anchor when it does not fit below,
// and never outside the screen.
void placeUnder(TBrwSelect &window, const QWidget *anchor)
{
    const QRect screen = screenOf(anchor);
    const QSize frame = window.frameGeometry().size();
    // Positions here count upwards from the bottom of the screen, so without an anchor this is the
    // top left corner and the list hangs down from there.
    QPoint anchorPos(0, screen.height());
    int anchorHeight = 0;
    if (anchor) {
        const QPoint global = anchor->mapToGlobal(QPoint(0, 0));
        anchorHeight = anchor->height();
        anchorPos = gui::bottomLeftPos(QRect(global, anchor->size()), screen.height());
    }
    // On a screen 600 high, an anchor 20 high with its bottom edge at 100 and a list 230 high give
    // 100 - 230 = -130. That is below the screen, so the list's bottom edge goes to 100 + 20 =
    // 120, the anchor's top edge.
    QPoint pos(anchorPos.x() + 4, anchorPos.y() - frame.height());
    if (pos.y() < 0)
        pos.setY(anchorPos.y() + anchorHeight);
    // The inner max keeps the upper bound from dropping below 0 when the list is larger than the
    // screen; std::clamp requires ordered bounds.
    pos.setY(std::clamp(pos.y(), 0, std::max(0, screen.height() - frame.height())));
    pos.setX(std::clamp(pos.x(), 0, std::max(0, screen.width() - frame.width())));
    gui::moveBottomLeft(&window, pos);
}

} // namespace

std::string pselectRegistryKey()
{
    return "HKEY_CURRENT_USER\\Software\\" + identity().maker + "\\" + identity().product + "\\Forms\\pSelect";
}

void setPselectIdentity(const std::string &maker, const std::string &product)
{
    identity().maker = maker;
    identity().product = product;
}

std::string sizeText(QSize size)
{
    return "{" + std::to_string(size.width()) + ", " + std::to_string(size.height()) + "}";
}

std::optional<QSize> parseSizeText(const std::string &text)
{
    // At most five digits each, so toInt cannot overflow. "{420,208}" reads as well as "{420,
    // 208}", while "{0, 208}" matches the form and is refused by the check below.
    static const QRegularExpression form(QStringLiteral("^\\s*\\{\\s*(\\d{1,5})\\s*,\\s*(\\d{1,5})\\s*\\}\\s*$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    if (!m.hasMatch())
        return std::nullopt;
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

QSize pselectComputedSize(const dravlink::TResultPtr &result, int fontSize, int width)
{
    int computed = 0;
    if (result && result->exist()) {
        // Columns count from 1. Two texts of 5 and 20 characters at fontSize 10 give 250 pixels;
        // numbers and dates add nothing, so a row without texts gives 0.
        for (int i = 1; i <= result->cols(); ++i) {
            const Value v = result->Get(Value(i));
            if (v.isText())
                computed += static_cast<int>(v.toText().size()) * fontSize;
        }
    }
    if (width != 0)
        computed = width;
    return QSize(computed, kListHeight);
}

TTypePtr PSELECT(QWidget *owner, QWidget *anchor, const dravlink::TResultPtr &result, int fontSize, int width,
                 const std::vector<Value> &pictures)
{
    const std::string valueName = anchorCargo(anchor);
    TTypePtr record = TType::New();
    if (!result || !result->exist()) {
        gui::prompt().message(owner, std::string(), "Nema rezultata pretrage !");
        record->SetNoIVar("Ok", false);
        return record;
    }

    // A missing or unreadable entry parses to nothing, and the computed size is used.
    const std::optional<QSize> saved = parseSizeText(REGREADENTRY(pselectRegistryKey(), valueName).toText());
    const QSize computed = pselectComputedSize(result, fontSize, width);
    const QFont font = gui::fontFromName(NTRIM(fontSize) + ".Courier New CE");

    TBrwSelect window(owner, QPoint(0, 0), saved.value_or(computed), font);
    // The user may only widen the list, up to 640 pixels (or not at all when
    // the computed width is already more).
    window.setMinimumSize(computed);
    // Both limits have the height 208, which leaves only the width free to change.
    window.setMaximumSize(std::max(kMaxWidth, computed.width()), kListHeight);
    window.Picture = pictures;
    window.Ds = result;
    window.Create();
    if (!saved && computed.width() == 0) {
        // Nothing to compute the width from: as wide as the columns.
        const QTableView *brw = window.Brw;
        // The columns, the vertical scroll bar and the frame on both sides, so that the columns
        // fit without scrolling sideways, up to 640.
        const int natural = brw->horizontalHeader()->length() + brw->verticalScrollBar()->sizeHint().width()
                            + 2 * brw->frameWidth();
        window.resize(std::min(natural, kMaxWidth), kListHeight);
    }
    // A saved size may lie outside today's limits: with a computed width of 440, a saved 300
    // becomes 440 and a saved 900 becomes 640.
    window.resize(window.size().expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
    // Asking for the id creates the native window, which placeUnder needs before it measures the
    // frame.
    window.winId();
    placeUnder(window, anchor);

    if (window.ShowModal(window.Brw) == 1) {
        record->SetData(result->GetData());
        record->SetNoIVar("Ok", true);
    } else {
        record->SetNoIVar("Ok", false);
    }
    // Has to come before Destroy, as the size is read from the window.
    REGWRITEENTRY(pselectRegistryKey(), valueName, Value(sizeText(window.CurrentSize())));
    window.Destroy();
    return record;
}

TTypePtr PBRWSELECT(QWidget *owner, QWidget *anchor, const dravlink::TResultPtr &result, int fontSize, int width)
{
    return PSELECT(owner, anchor, result, fontSize, width);
}

} // namespace kelvora::grid
