/*
 * Stands in for a fiscal device at a till that has none: each operation that would talk to one
 * runs a short simulated exchange, and many then describe the outcome in a message box. Message is
 * the shared step, calling Send and then Receive, which light an indicator and pause. Racun does
 * the most: it syncs the article mirror, checks the sale lines, claims the receipt through the
 * fiscal state functions and marks it printed or failed. Database effects are real even though the
 * device is not, so receipt states and fp_artikli change as they would with hardware.
 */
#include "fiscal/fptest.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "fiscal/fp_state.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "platform/device_wait.h"
#include "app/appsys.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;

// Question box icon: the question mark.
constexpr int QuestionIcon = 12;

Value doNothing(const std::vector<Value> &)
{
    return Value();
}

void say(const std::string &text, const std::string &title = "")
{
    platform::prompt().message(nullptr, title, text);
}

} // namespace

TFpDriver &TFpTest::Init(const FpArgs &)
{
    return *this;
}

TFpDriver &TFpTest::Create(const FpArgs &)
{
    SetRx = doNothing;
    SetTx = doNothing;
    return *this;
}

bool TFpTest::Open()
{
    lConnected = true;
    return true;
}

bool TFpTest::Close()
{
    lConnected = false;
    return true;
}

std::optional<FpClock> TFpTest::Vreme(const dravlink::Date &dDate, const std::string &cTime)
{
    const ComputerTime now = computerTime();
    // Date and time fall back separately, both from one reading of the clock. KASAINIT passes the
    // computer's own date and time, gets them back unchanged and so finds a difference of 0
    // seconds.
    FpClock clock{dDate.isEmpty() ? now.date : dDate, cTime.empty() ? now.time : cTime};
    Message();
    return clock;
}

Value TFpTest::Papir(int)
{
    Message();
    return true;
}

Value TFpTest::Poruka(const std::string &, const std::string &)
{
    Message();
    return true;
}

Value TFpTest::Depozit(const Decimal &nAmount)
{
    Message();
    // Only amounts above zero are worded as a pay-in; zero and negative amounts take the pay-out
    // text.
    const char *kind = nAmount > 0 ? "Sluzbena uplata od " : "Sluzbena isplata od ";
    say(kind + NTRIM(nAmount) + " dinara.", "Info");
    return true;
}

Value TFpTest::Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom,
                        const dravlink::Date &dTo)
{
    Message();
    if (cType == "D") {
        say("Dnevni izvestaj.");
        // Answers count from 1 in button order, so 2 is "Da"; any other answer leaves the articles
        // alone.
        if (platform::prompt().question(oWin, "Paznja", "Obrisati artikle iz FP-a ?", {"Ne", "Da"}, QuestionIcon) == 2)
            ArtikleBrisi();
    } else if (cType == "P") {
        say("Presek stanja.");
    } else if (cType == "R") {
        say("Periodicni izvestaj od " + dFrom.toString() + " do " + dTo.toString());
    } else if (cType == "A") {
        say("Izvestaj artikala.");
    }
    return true;
}

Value TFpTest::Letnje()
{
    Message();
    say("Setovano letnje vreme.");
    return true;
}

Value TFpTest::Zimsko()
{
    Message();
    say("Setovano zimsko vreme.");
    return true;
}

Value TFpTest::Fioka()
{
    Message();
    say("Fioka otvorena.");
    return true;
}

Value TFpTest::Status(const std::vector<Value> &)
{
    Message();
    say("Prikaz statusnih registara.");
    return true;
}

bool TFpTest::ArtikalTest()
{
    Message();
    return true;
}

Value TFpTest::ArtikleCitaj(FpArticleWindow *)
{
    return Value();
}

Value TFpTest::ArtikleBrisi()
{
    Message();
    dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return true;
}

Value TFpTest::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    // Right after the payment dialog has closed nothing may hold the focus yet:
    // the receipt's owner gets it back then.
    const QPointer<QWidget> focus = QApplication::focusWidget() ? QApplication::focusWidget() : oWin;
    std::unique_ptr<SaleProgress> window = showSaleProgress(oWin);

    // The mirror as a device's receipt leaves it; the simulated device takes every article.
    auto take = [this](auto &&...) {
        Message();
        return true;
    };
    FpArticleCommands device{take, take, false};
    // From here each step runs only while problem is empty, so the first failure is the one
    // reported and the receipt is not claimed after it.
    std::string problem = FpArtSync(*window, cDokId, device);
    std::vector<FpSaleLine> lines;
    if (problem.empty() && !fpSaleLines(cDokId, lines))
        problem = cp852("Stavke računa se ne mogu pročitati.");
    if (problem.empty())
        problem = fpSaleLineProblem(lines, TaxGroups, true);
    // There is no device turnover to record, hence nullopt. When the claim is refused, problem
    // stays empty: no lines are walked, no state is changed and no box appears, so the caller
    // learns the outcome from fpStanje.
    if (problem.empty() && fpBeginReceipt(cDokId, std::nullopt)) {
        if (!lines.empty()) {
            window->setRange(SaleProgress::Lines, static_cast<int>(lines.size()));
        }
        for (size_t row = 0; row < lines.size(); ++row) {
            // Steps count from 1: three lines give 1, 2, 3 against a range of 3.
            window->step(SaleProgress::Lines, static_cast<int>(row + 1));
            Message();
        }
        fpMarkPrinted(cDokId);
    }
    // A lost session has said all there is in its own box.
    const bool lost = !problem.empty() && fpSessionLost();
    // A problem can only arise before the claim, so nothing has been sent. The session check comes
    // before this call because fpMarkFailed runs a statement of its own, which could change what
    // fpSessionLost reports.
    if (!problem.empty() && !lost)
        fpMarkFailed(cDokId);

    // Closes the progress window before the box is shown and the focus is handed back.
    window.reset();
    if (!problem.empty() && !lost)
        say(problem + CrLf + cp852("Fiskalni račun ") + cDokId + " nije izdat.", "Paznja !");
    // QPointer turns null if the widget was destroyed in the meantime, so a dead widget is never
    // touched.
    if (focus) {
        focus->window()->activateWindow();
        focus->setFocus(Qt::OtherFocusReason);
    }
    return oPay ? pairsToArray(oPay->GetData()) : Value();
}

std::optional<FpReceiptState> TFpTest::RacunInfo()
{
    Message();
    return FpReceiptState{false, Decimal(0), std::nullopt};
}

Value TFpTest::RacunPlati(const Decimal &)
{
    Message();
    return true;
}

Value TFpTest::Tekst(const std::vector<std::string> &aLines)
{
    if (aLines.empty())
        return Value();
    std::string text;
    for (const std::string &line : aLines)
        text += line + CrLf;
    say(text);
    return Value();
}

// One exchange pauses for 2 x 30 = 60 ms, so walking five sale lines adds about 300 ms to a
// receipt.
void TFpTest::Message()
{
    Send();
    Receive();
}

void TFpTest::Send()
{
    LedSend(true);
    platform::pauseForDevice(PauseMs);
    LedSend(false);
}

void TFpTest::Receive()
{
    LedReceive(true);
    platform::pauseForDevice(PauseMs);
    LedReceive(false);
}

} // namespace kelvora::fiscal
